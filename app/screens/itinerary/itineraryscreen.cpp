/*
 * Turns the trip graph into a list of cards and keeps that list in step with the graph. rebuild()
 * describes the cards as pieces of a few rows each, holding closures instead of widgets, and gives
 * the model one row a piece. The list then comes back by index for a piece's kind, for a new card
 * or to refill an old one, and all three go through boundOf(). The closures point into the graph
 * held in m_graph, so pieces, cached looks and graph have to be replaced together. Taps start
 * coroutines that open a sheet or dialog.
 */
#include "app/screens/itinerary/itineraryscreen.h"

#include "app/core/apiclient.h"
#include "app/core/dates.h"
#include "app/core/labels.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/onlymechip.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/itinerary/activitysheet.h"
#include "app/screens/itinerary/entryrow.h"
#include "app/screens/lodging/lodgingsheet.h"
#include "app/screens/shared/sectionheading.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/travel/travelsheet.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/longlist.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/textfield.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QSet>
#include <QStringBuilder>
#include <QVBoxLayout>

namespace {

// Row markers by kind of entry.
constexpr QRgb kActivityColor = 0xFF0EA5E9;
constexpr QRgb kStayColor = 0xFF65A30D;
constexpr QRgb kLegColor = 0xFF0EA5E9;
constexpr QRgb kIdeaColor = 0xFF8B5CF6;

constexpr int kMaxContentWidth = 720;
// A long card is cut into pieces of this many rows, each made only when it comes into view; the
// pieces of a card join into one.
constexpr int kRowsPerPiece = 6;
// Room under the last card for the floating button.
constexpr int kFloatingButtonClearance = 96;
// The gap between cards, and between the rows of a card.
constexpr int kCardSpacing = 12;
constexpr int kRowSpacing = 8;

// pickStr gives an optional, and an empty one equals no string, so a record without the field
// counts as shared.
bool onlyMe(const Json &record)
{
    return pickStr(record, {"share_override", "shareOverride"}) == QStringLiteral("dont_share");
}

// The id may belong to a stop that is not listed, so buildItinerary checks it before filing a
// record under it.
std::optional<qint64> stopIdOf(const Json &record)
{
    return pickInt(record, {"location_id", "locationId"});
}

// Callers add just the parts they have: an empty string in the list would still get its separator.
QString joined(const QStringList &parts, const QString &separator)
{
    return parts.join(separator);
}

QLabel *greyText(const QString &text)
{
    auto *label = helpLine(text);
    // QLabel guesses the format by default and would render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The label takes all the stretch, which pushes the trailing widget to the right edge. The row
// comes back without a parent and owns `trailing` once it is in the layout; the card that the row
// is added to then owns the row.
QWidget *cardHeading(const QString &text, QWidget *trailing = nullptr)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = sectionHeading(text);
    label->setObjectName(QStringLiteral("cardHeading"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// The date comes before the place, and a missing part leaves no stray bullet: an activity with
// only a place shows just that place.
QString activitySubtitleUnderStop(const Json &activity)
{
    QStringList parts;
    // pickStr only answers whether there is a date; parseDate takes the raw value, so that is
    // looked up again. A null "act_date" counts as missing, and "actDate" is read instead.
    if (pickStr(activity, {"act_date", "actDate"})) {
        const auto it = activity.find("act_date");
        const Json value = it != activity.end() && !it->is_null() ? *it : activity.value("actDate", Json());
        parts.append(fmtDate(parseDate(value)));
    }
    if (const auto place = pickStr(activity, {"place"}))
        parts.append(*place);
    return joined(parts, QStringLiteral(" \u2022 "));
}

// The match is exact and case-sensitive: "train" gets its own icon, while "Train", an unknown mode
// or none at all gets the dots. The name is never empty, so leg rows always have an icon and can
// be reused for one another.
QString legIcon(const Json &leg)
{
    const QString mode = pickStr(leg, {"mode", "kind"}).value_or(QString());
    if (mode == u"flight")
        return QStringLiteral("flight");
    if (mode == u"train")
        return QStringLiteral("train");
    if (mode == u"bus")
        return QStringLiteral("directions_bus");
    return QStringLiteral("more_horiz");
}

} // namespace

ItineraryScreen::ItineraryScreen(TripContext ctx, bool showIdeas, QWidget *parent)
    : ui::Page(parent)
    , m_ctx(std::move(ctx))
    , m_showIdeas(showIdeas)
{
    setObjectName(showIdeas ? QStringLiteral("ideaBoardScreen") : QStringLiteral("itineraryScreen"));
    setTitle(showIdeas ? QStringLiteral("Idea Board") : QStringLiteral("Itinerary"));
    setTitleBottom(tripHomeBarBottom());

    auto *fab = new QPushButton(ui::icon(QStringLiteral("add")), showIdeas ? QStringLiteral("Idea") : QStringLiteral("Activity"));
    fab->setObjectName(showIdeas ? QStringLiteral("addIdeaButton") : QStringLiteral("addActivityButton"));
    // The returned task is dropped here and in the row handlers: a QCoro task starts at once and
    // runs on without its handle.
    connect(fab, &QPushButton::clicked, this, [this] {
        if (m_showIdeas)
            addIdea();
        else
            editActivity(std::nullopt);
    });
    setFloatingButton(fab);

    m_model = new ui::RecordListModel(this);
    m_list = new ui::LongList;
    m_list->setObjectName(QStringLiteral("itineraryList"));
    m_list->setMaximumContentWidth(kMaxContentWidth);
    // Pieces of one card touch; cards keep the column's gap.
    m_list->setSpacing(0);
    m_list->setSectionSpacing(kCardSpacing);
    // The last card's own gap comes on top of the button's room: 12 + 96 = 108 pixels.
    m_list->setFooterSpace(kCardSpacing + kFloatingButtonClearance);
    // The list asks by row number, which is also the index in m_pieces. A number past the end gets
    // no widget.
    m_list->setRowFactory([this](const QModelIndex &index) -> QWidget * {
        return size_t(index.row()) < m_pieces.size() ? makePiece(m_pieces[size_t(index.row())], boundOf(index.row()).looks)
                                                     : nullptr;
    });
    // A card shows another piece with rows of the same kinds.
    m_list->setRowKind([this](const QModelIndex &index) {
        return size_t(index.row()) < m_pieces.size() ? QVariant(boundOf(index.row()).shape) : QVariant();
    });
    // Only a card of the same kind is handed over for another piece, so filling in its entry rows
    // is enough; the fixed rows already match.
    m_list->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        showRows(row, boundOf(index.row()).looks);
        return true;
    });
    m_list->setModel(m_model);
    // An empty idea board says so in the middle of the page instead.
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_list);
    setBody(m_stack);

    // Without a source the screen shows the graph it was built with and never redraws.
    if (auto *source = m_ctx.source())
        connect(source, &TripGraphSource::graphReplaced, this, [this] { rebuild(); });
    // This comes last because rebuild() uses the list, the model and the stack set up above.
    rebuild();
}

void ItineraryScreen::rebuild()
{
    // The old closures point into the graph that m_graph is about to let go of, so they are
    // dropped first. The cached looks go too: index 0 would otherwise still answer with the former
    // first piece.
    m_pieces.clear();
    m_bound = {};
    m_cardCount = 0;
    // Page 0 is the list and stays. Any page after it is the empty note of an earlier run;
    // removeWidget only takes it out of the stack, so it has to be deleted as well.
    while (m_stack->count() > 1) {
        QWidget *empty = m_stack->widget(1);
        m_stack->removeWidget(empty);
        empty->deleteLater();
    }
    m_stack->setCurrentWidget(m_list);
    m_graph = m_ctx.graph();
    if (m_showIdeas)
        buildIdeas();
    else
        buildItinerary();
    // The graph changed: every piece is made again.
    ++m_rebuilds;
    // The rows are handed over only when m_pieces is complete, because the list's callbacks look
    // pieces up there. Pieces of one card share its card index: a first card of 14 rows gives
    // pieces of 6, 6 and 2 rows with keys 1, 2 and 3, each with card index "0". The rebuild count
    // makes a row differ from its predecessor even where key and card are the same.
    QList<ui::RecordListModel::Row> rows;
    for (size_t i = 0; i < m_pieces.size(); ++i)
        rows.append({qint64(i) + 1, QString::number(m_pieces[i].cardIndex), QByteArray::number(m_rebuilds)});
    m_model->setRows(std::move(rows));
}

// Has to come before the card's first addRow or addEntry, which append to the last piece. The
// index is counted per card, not per piece, so that two neighbouring cards with the same object
// name stay apart.
void ItineraryScreen::startCard(const QString &objectName)
{
    Piece piece;
    piece.card = objectName;
    piece.cardIndex = m_cardCount++;
    m_pieces.push_back(std::move(piece));
}

// Adds a row to the card started last and cuts the card when its piece is full. The cut waits for
// the row that needs it: 12 rows make two full pieces, and the 13th opens a third, so no piece is
// left empty. `make` runs only when the piece is made into a card.
void ItineraryScreen::addRow(const QString &kind, std::function<QWidget *()> make)
{
    if (int(m_pieces.back().rows.size()) == kRowsPerPiece) {
        Piece next;
        next.card = m_pieces.back().card;
        next.cardIndex = m_pieces.back().cardIndex;
        next.continuesAbove = true;
        // The flag is set before the push, after which back() is the new piece.
        m_pieces.back().continuesBelow = true;
        m_pieces.push_back(std::move(next));
    }
    m_pieces.back().rows.push_back(PieceRow{kind, std::move(make), {}});
}

// Goes through addRow so that entries count towards the cut like other rows. A row with a look is
// an entry; its kind and make stay empty and are not used.
void ItineraryScreen::addEntry(std::function<EntryLook()> look)
{
    addRow(QString(), {});
    m_pieces.back().rows.back().look = std::move(look);
}

// Builds the key by which cards are reused: equal shapes mean the same card name, the same joins
// and the same kinds of row in the same order. A heading and one activity in a card that goes on
// below give "stopCard|2|stopHeading:1|activityRow:1". `looks` needs one element a row, empty for
// a row that is no entry.
QString ItineraryScreen::shapeOf(const Piece &piece, const std::vector<std::optional<EntryLook>> &looks)
{
    QString shape = piece.card % u'|' % QString::number(int(piece.continuesAbove) + 2 * int(piece.continuesBelow));
    for (size_t i = 0; i < piece.rows.size(); ++i) {
        if (!looks[i]) {
            shape += u'|' % piece.rows[i].kind;
            continue;
        }
        // Entries of one kind differ only in parts a row adds or drops as it shows them.
        shape += u'|' % looks[i]->objectName % u':' % QString::number(int(!looks[i]->iconName.isEmpty()));
    }
    return shape;
}

// Remembers one piece, so asking for its kind and then making or filling its card reads the
// records once. The reference holds until another index is asked for or the screen is rebuilt. The
// index must be within m_pieces.
const ItineraryScreen::Bound &ItineraryScreen::boundOf(int index)
{
    if (m_bound.index != index) {
        const Piece &piece = m_pieces[size_t(index)];
        m_bound.index = index;
        m_bound.looks.clear();
        for (const PieceRow &row : piece.rows)
            m_bound.looks.push_back(row.look ? std::optional<EntryLook>(row.look()) : std::nullopt);
        m_bound.shape = shapeOf(piece, m_bound.looks);
    }
    return m_bound;
}

// Adds exactly one widget for each row, in row order, because showRows finds the rows again by
// their place in the layout.
QWidget *ItineraryScreen::makePiece(const Piece &piece, const std::vector<std::optional<EntryLook>> &looks) const
{
    // Made inside the list, so that the filled card is not moved and styled again whole.
    auto *card = new ui::Card(m_list->widget());
    card->setObjectName(piece.card);
    if (piece.continuesAbove || piece.continuesBelow) {
        // The theme drops the rounded corners and the border where pieces meet; half the row
        // spacing on each side keeps the rows evenly apart across the join.
        card->setProperty("continuesAbove", piece.continuesAbove);
        card->setProperty("continuesBelow", piece.continuesBelow);
        // At a join each side keeps 4 pixels, which together make the usual row gap of 8; an outer
        // edge keeps 16.
        card->column()->setContentsMargins(16, piece.continuesAbove ? kRowSpacing / 2 : 16, 16,
                                           piece.continuesBelow ? kRowSpacing / 2 : 16);
    }
    for (size_t i = 0; i < piece.rows.size(); ++i) {
        if (!looks[i]) {
            card->addWidget(piece.rows[i].make());
            continue;
        }
        // Made inside the card: a row added from outside would be styled again with its icon.
        auto *row = new EntryRow(!looks[i]->iconName.isEmpty(), card);
        row->setObjectName(looks[i]->objectName);
        card->addWidget(row);
    }
    // Entry rows are created blank and filled here, by the same code that refills a reused card,
    // so both end up alike.
    showRows(card, looks);
    return card;
}

// Fills the entry rows of a new or reused card. The card must have the shape these looks were read
// for.
void ItineraryScreen::showRows(QWidget *card, const std::vector<std::optional<EntryLook>> &looks)
{
    QLayout *column = card->layout();
    for (size_t i = 0; i < looks.size() && int(i) < column->count(); ++i) {
        if (!looks[i])
            continue;
        // The cast is unchecked and relies on the shape: where there is a look, makePiece put an
        // EntryRow at that position.
        auto *row = static_cast<EntryRow *>(column->itemAt(int(i))->widget());
        row->setEntry(looks[i]->iconName, looks[i]->iconColor, looks[i]->title, looks[i]->subtitle);
        // The chip is touched only when it has to appear or go, so a refill that changes nothing
        // here makes no widget.
        if (looks[i]->onlyMe != (row->trailing() != nullptr))
            row->setTrailing(looks[i]->onlyMe ? new OnlyMeChip(row) : nullptr);
        // Set every time, even when empty: a reused row would otherwise still open the record it
        // showed before.
        row->setOnClicked(looks[i]->onClicked);
    }
}

// Shared by stays under a stop and loose ones, so both look and open alike. Unit 12 at "Harbour
// Road" reads "Unit 12 · Harbour Road". The click handler holds its own copy of the record, so it
// still works after the graph is replaced.
ItineraryScreen::EntryLook ItineraryScreen::stayLook(const Json &stay)
{
    QStringList parts;
    if (const auto unit = pickStr(stay, {"unit_number", "unitNumber"}))
        parts.append(QStringLiteral("Unit ") % *unit);
    if (const auto place = pickStr(stay, {"place", "address"}))
        parts.append(*place);
    return EntryLook{QStringLiteral("stayRow"), QStringLiteral("hotel"), QColor::fromRgba(kStayColor),
                     pickStr(stay, {"name"}).value_or(QStringLiteral("Stay")), joined(parts, QStringLiteral(" \u00B7 ")),
                     false, [this, stay] { openLodging(stay); }};
}

// Lists the cards in the order they appear: the stops or a note that there are none, loose stays,
// travel, then loose activities. Nothing is drawn here; the closures run when a piece comes into
// view, so they must not refer to this method's locals.
void ItineraryScreen::buildItinerary()
{
    const std::vector<TripLocation> stops = m_ctx.derivedLocations();
    // The rows read their records from the graph they were listed from, which the screen keeps.
    const std::vector<const Json *> activities = TripContext::recordsIn(*m_graph, "activities");
    const std::vector<const Json *> stays = TripContext::recordsIn(*m_graph, "stays");
    const std::vector<const Json *> legs = TripContext::recordsIn(*m_graph, "legs");

    QSet<qint64> stopIds;
    for (const TripLocation &stop : stops)
        stopIds.insert(stop.id());
    // The listed stop a record is under, if any.
    const auto stopOf = [&stopIds](const Json &record) -> std::optional<qint64> {
        const auto id = stopIdOf(record);
        // An id that is not among the listed stops counts as none, so the record lands in a card
        // for loose entries instead of vanishing.
        return id && stopIds.contains(*id) ? id : std::nullopt;
    };

    // Entries of listed stops by stop id, each list in graph order; the rest in graph order.
    QHash<qint64, QList<const Json *>> activitiesByStop;
    QHash<qint64, QList<const Json *>> staysByStop;
    std::vector<const Json *> looseActivities;
    std::vector<const Json *> looseStays;
    for (const Json *activity : activities) {
        if (const auto stop = stopOf(*activity))
            activitiesByStop[*stop].append(activity);
        else
            looseActivities.push_back(activity);
    }
    for (const Json *stay : stays) {
        if (const auto stop = stopOf(*stay))
            staysByStop[*stop].append(stay);
        else
            looseStays.push_back(stay);
    }

    if (stops.empty()) {
        startCard(QStringLiteral("noStopsCard"));
        addRow(QStringLiteral("noStops"), [] {
            return greyText(QStringLiteral(
                "No stops yet. Stops (locations) come from the trip graph; add activities below once a stop exists."));
        });
    }

    for (const TripLocation &stop : stops) {
        startCard(QStringLiteral("stopCard"));
        // The stop is captured by value because `stops` ends with this method. The nights come
        // from the raw record, 0 when missing, and the empty handler leaves the heading without a
        // reaction to taps.
        addEntry([stop] {
            return EntryLook{QStringLiteral("stopHeading"), QStringLiteral("place"), QColor::fromRgba(theme::primary),
                             stop.name(),
                             fmtDate(stop.start()) % QStringLiteral(" \u2192 ") % fmtDate(stop.end())
                                 % QStringLiteral("  \u2022  ")
                                 % QString::number(pickInt(stop.raw(), {"nights"}).value_or(0))
                                 % QStringLiteral(" night(s)"),
                             stop.shareOverride() == QStringLiteral("dont_share"), {}};
        });

        // For a stop without activities value() gives an empty list and adds no key to the hash.
        for (const Json *activity : activitiesByStop.value(stop.id())) {
            // Two lifetimes meet here: the look reads through a pointer that m_graph keeps valid,
            // while the click handler copies the record, since an open sheet or a visible row can
            // outlast that graph.
            addEntry([this, activity] {
                return EntryLook{QStringLiteral("activityRow"), QStringLiteral("event_note"),
                                 QColor::fromRgba(kActivityColor),
                                 pickStr(*activity, {"name"}).value_or(QStringLiteral("Activity")),
                                 activitySubtitleUnderStop(*activity), onlyMe(*activity),
                                 [this, activity = *activity] { editActivity(activity); }};
            });
        }
        for (const Json *stay : staysByStop.value(stop.id()))
            addEntry([this, stay] { return stayLook(*stay); });
    }

    // Stays of no listed stop.
    bool lodging = false;
    for (const Json *stay : looseStays) {
        // The card starts with the first loose stay, so without one there is no bare "Lodging"
        // heading.
        if (!lodging) {
            lodging = true;
            startCard(QStringLiteral("lodgingCard"));
            addRow(QStringLiteral("lodgingHeading"), [] { return cardHeading(QStringLiteral("Lodging")); });
        }
        addEntry([this, stay] { return stayLook(*stay); });
    }

    // This card is there even without legs, because its heading carries the button that adds the
    // first flight.
    startCard(QStringLiteral("travelCard"));
    addRow(QStringLiteral("travelHeading"), [this] {
        auto *addFlight = ui::textButton(QStringLiteral("Add flight"));
        addFlight->setIcon(ui::icon(QStringLiteral("flight"), QColor::fromRgba(theme::primary)));
        addFlight->setObjectName(QStringLiteral("addFlightButton"));
        connect(addFlight, &QPushButton::clicked, this, [this] { openTravel(std::nullopt); });
        return cardHeading(QStringLiteral("Travel"), addFlight);
    });
    if (legs.empty()) {
        addRow(QStringLiteral("noTravel"), [] {
            auto *none = greyText(QStringLiteral("No flights or other travel yet."));
            none->setObjectName(QStringLiteral("noTravelText"));
            return none;
        });
    }
    for (const Json *record : legs) {
        addEntry([this, record] {
        const Json &leg = *record;
        QString title = travelKindLabel(leg);
        if (const auto identifier = pickStr(leg, {"identifier"}))
            title += QStringLiteral(" ") % *identifier;
        QStringList lines;
        const auto from = pickStr(leg, {"from_place", "fromPlace"});
        const auto to = pickStr(leg, {"to_place", "toPlace"});
        // One known end is enough for the route line, with a dash for the other: only a
        // destination "Oslo" gives "— → Oslo".
        if (from || to)
            lines.append(from.value_or(QStringLiteral("\u2014")) % QStringLiteral(" \u2192 ") % to.value_or(QStringLiteral("\u2014")));
        const auto departRaw = leg.contains("depart_at") && !leg.at("depart_at").is_null() ? leg.at("depart_at")
                                                                                            : leg.value("departAt", Json());
        // A departure that is missing or cannot be parsed adds no line.
        if (const auto depart = parseDate(departRaw))
            lines.append(fmtDateTime(depart));
        if (const auto addedBy = m_ctx.addedByLabel(leg))
            lines.append(*addedBy);
        // Each line break starts a subtitle line of its own in EntryRow. `leg` is a reference, but
        // capturing it by value copies the record itself.
        return EntryLook{QStringLiteral("legRow"), legIcon(leg), QColor::fromRgba(kLegColor), title,
                         lines.join(QLatin1Char('\n')), onlyMe(leg), [this, leg] { openTravel(leg); }};
        });
    }

    bool other = false;
    for (const Json *activity : looseActivities) {
        if (!other) {
            other = true;
            startCard(QStringLiteral("otherPlansCard"));
            addRow(QStringLiteral("otherPlansHeading"), [] { return cardHeading(QStringLiteral("Other plans")); });
        }
        addEntry([this, activity] {
            // The empty icon name gives these rows the ":0" shape and an EntryRow made without an
            // icon. The subtitle is the date as the record has it, or the place when there is no
            // date.
            return EntryLook{QStringLiteral("otherPlanRow"), QString(), QColor(),
                             pickStr(*activity, {"name"}).value_or(QStringLiteral("Activity")),
                             pickStr(*activity, {"act_date", "actDate"}).value_or(pickStr(*activity, {"place"}).value_or(QString())),
                             false, [this, activity = *activity] { editActivity(activity); }};
        });
    }
}

// Every idea is a card of its own with a single row, and the empty handler means a tap on it does
// nothing.
void ItineraryScreen::buildIdeas()
{
    const std::vector<const Json *> ideas = TripContext::recordsIn(*m_graph, "ideas");
    if (ideas.empty()) {
        auto *empty = new QLabel(QStringLiteral("No ideas yet \u2014 add one!"));
        empty->setObjectName(QStringLiteral("noIdeasText"));
        empty->setAlignment(Qt::AlignCenter);
        // The note becomes page 1 of the stack, and the next rebuild() takes it away. Returning
        // without pieces leaves the model with no rows.
        m_stack->addWidget(empty);
        m_stack->setCurrentWidget(empty);
        return;
    }
    for (const Json *idea : ideas) {
        startCard(QStringLiteral("ideaCard"));
        addEntry([idea] {
            return EntryLook{QStringLiteral("ideaRow"), QStringLiteral("lightbulb"), QColor::fromRgba(kIdeaColor),
                             pickStr(*idea, {"name"}).value_or(QStringLiteral("Idea")),
                             pickStr(*idea, {"note", "place"}).value_or(QString()), onlyMe(*idea), {}};
        });
    }
}

// `existing` is taken by value so that it lives in the coroutine while the sheet is open, even if
// the graph is replaced meanwhile. No record means a new activity.
QCoro::Task<> ItineraryScreen::editActivity(std::optional<Json> existing)
{
    co_await showActivitySheet(this, m_ctx, std::move(existing));
}

// The opener is looked up at the moment of the tap, so it may be set after the rows were made.
QCoro::Task<> ItineraryScreen::openTravel(std::optional<Json> existing)
{
    if (m_openTravelSheet)
        co_await m_openTravelSheet(this, m_ctx, std::move(existing));
}

QCoro::Task<> ItineraryScreen::openLodging(Json existing)
{
    if (m_openLodgingSheet)
        co_await m_openLodgingSheet(this, m_ctx, std::move(existing));
}

// Asks for a name, creates the idea and reloads the trip. The page can go away at either wait, so
// what is needed afterwards is guarded or copied beforehand.
QCoro::Task<> ItineraryScreen::addIdea()
{
    QPointer<ItineraryScreen> self(this);
    auto *modal = new ui::Modal(this, ui::Modal::Kind::Dialog);
    modal->setObjectName(QStringLiteral("newIdeaDialog"));
    modal->setTitle(QStringLiteral("New idea"));
    auto *field = new ui::TextField(QStringLiteral("Idea"));
    field->setObjectName(QStringLiteral("ideaField"));
    modal->setContent(field);
    modal->addAction(QStringLiteral("Cancel"), false)->setObjectName(QStringLiteral("cancelButton"));
    modal->addAction(QStringLiteral("Add"), true, ui::Modal::ActionStyle::Filled)->setObjectName(QStringLiteral("addButton"));

    QPointer<ui::TextField> typed(field);
    const auto answer = co_await modal->run();
    // The dialog goes with its page: when the page went first, there is nothing left to add.
    if (!answer || !answer->toBool() || !typed)
        co_return;
    const QString text = typed->text().trimmed();
    // A name of nothing but spaces is dropped without a message.
    if (text.isEmpty())
        co_return;

    // The request and the reload use this copy, since m_ctx goes with the page: an idea already
    // sent is still followed by a reload after the user has left.
    const TripContext ctx = m_ctx;
    Json body = Json::object();
    body["name"] = text.toStdString();
    try {
        co_await ctx.api().createItem(ctx.tripId(), QStringLiteral("ideas"), body);
    } catch (const std::exception &failure) {
        // The error needs a page to appear on; if this one is gone or no longer mounted, the
        // failure passes silently.
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
        co_return;
    }
    // The idea is not put into the list here; it appears when the source announces the new graph
    // and rebuild() runs.
    co_await ctx.reload();
}

// Setting the openers after construction is early enough, as they are read only on a tap. The
// screen has no parent yet, so the caller has to give it one or delete it.
QWidget *createItineraryScreen(const TripContext &context, bool ideas)
{
    auto *screen = new ItineraryScreen(context, ideas);
    screen->setTravelSheetOpener(showTravelSheet);
    screen->setLodgingSheetOpener(showLodgingSheet);
    return screen;
}
