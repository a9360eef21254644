/*
 * Shows one place in a sheet, links out to maps and adds the place to the trip. The constructor
 * first draws what the search already knew, then starts fetching details; when the answer or a
 * failure arrives, the fields and reviews are drawn again and the height is measured anew. Both
 * add buttons build a JSON entry and share addTo(), which creates the item, reloads the trip and
 * closes the surrounding modal. Work that waits on the network checks a guarded pointer before
 * touching the sheet again, since the sheet may be closed meanwhile.
 */
#include "app/screens/map/placesheet.h"

#include "app/screens/common/messages.h"
#include "app/screens/map/layoutitems.h"
#include "app/screens/map/maplabels.h"
#include "app/screens/map/placelinks.h"
#include "app/screens/map/ratingtext.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/urllauncher.h"
#include "platform/ui/buttons.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QCoreApplication>
#include <QTextLayout>
#include <QVBoxLayout>

using maplabels::boldLabel;
using maplabels::greyLabel;
using maplabels::textLabel;

namespace {

Q_LOGGING_CATEGORY(lcPlaceSheet, "roamwell.map")

constexpr int kShownReviews = 3;
constexpr int kReviewLines = 3;

// A row with a small icon before a wrapping text.
QWidget *iconRow(const QString &iconName, QLabel *text)
{
    auto *row = new QWidget;
    // The row's name derives from the label's, so "placePhone" sits in "placePhoneRow"; the label
    // must be named before it is passed in.
    row->setObjectName(text->objectName() + QStringLiteral("Row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(ui::iconPixmap(iconName, 20, QColor::fromRgba(theme::muted)));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// A review's text cut to a few lines, the last ending in "…" when it was cut.
class ClampedText final : public QLabel
{
public:
    explicit ClampedText(QString text) : m_full(std::move(text))
    {
        setObjectName(QStringLiteral("reviewText"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setText(m_full);
    }
    // The uncut text, whereas text() may return the shortened form.
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The cut starts from the full text and not from what is displayed, so widening the label
        // brings words back. Setting the text only when it differs avoids needless relayouts from
        // inside a resize.
        const QString cut = clamped(event->size().width());
        if (cut != text())
            setText(cut);
    }

private:
    // Lays the full text out at the given width and looks for a line beyond the limit. If the
    // lines start at 0, 40, 80 and 120, the fourth one sets more while lastStart is still 80:
    // characters 0 to 79 stay as they are, and everything from 80 on is squeezed into one elided
    // line.
    QString clamped(int width) const
    {
        if (width <= 0)
            return m_full;
        QTextLayout layout(m_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        int lastStart = 0;
        bool more = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // Reached only when a further line exists, so a text of exactly kReviewLines lines is
            // returned whole.
            if (lines == kReviewLines) {
                more = true;
                break;
            }
            lastStart = line.textStart();
            ++lines;
        }
        layout.endLayout();
        if (!more)
            return m_full;
        const QString head = m_full.left(lastStart);
        const QString last = m_full.mid(lastStart).simplified();
        // The appended ellipsis marks the cut even if the remainder happens to fit the width once
        // its spaces are collapsed.
        return head + fontMetrics().elidedText(last + QStringLiteral(" \u2026"), Qt::ElideRight, width);
    }

    QString m_full;
};

} // namespace

// m_webBase is worked out from the member m_ctx, as the parameter has been moved from by then;
// m_ctx must therefore be declared before m_webBase.
PlaceSheet::PlaceSheet(TripContext ctx, MapPlace place, std::optional<qint64> locationId, QWidget *parent)
    : QWidget(parent)
    , m_ctx(std::move(ctx))
    , m_place(std::move(place))
    , m_locationId(locationId)
    , m_webBase(placelinks::webBase(m_ctx.session().platform()))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *name = textLabel(m_place.name, "placeName");
    name->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
    column->addWidget(name);

    // A layout of its own lets renderFields() empty and refill the rows without disturbing the
    // name above or the buttons below.
    m_fields = new QVBoxLayout;
    m_fields->setSpacing(8);
    column->addLayout(m_fields);

    // A plain QBoxLayout rather than a QHBoxLayout because resizeEvent() changes its direction;
    // being in m_buttonRows is what makes it take part.
    auto *links = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttonRows.append(links);
    links->setSpacing(8);
    auto *openMaps = ui::filledButton(QStringLiteral("Open in Apple Maps"));
    openMaps->setObjectName(QStringLiteral("openMapsButton"));
    openMaps->setIcon(ui::icon(QStringLiteral("map"), Qt::white));
    connect(openMaps, &QPushButton::clicked, this, [this] { launch(mapsUrl()); });
    links->addWidget(openMaps);
    auto *directions = ui::outlinedButton(QStringLiteral("Directions"));
    directions->setObjectName(QStringLiteral("directionsButton"));
    connect(directions, &QPushButton::clicked, this, [this] { launch(directionsUrl()); });
    links->addWidget(directions);
    column->addLayout(links);

    auto *adds = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttonRows.append(adds);
    adds->setSpacing(8);
    m_addItinerary = ui::filledButton(QStringLiteral("Add to itinerary"));
    m_addItinerary->setObjectName(QStringLiteral("addToItineraryButton"));
    connect(m_addItinerary, &QPushButton::clicked, this, [this] { addToItinerary(); });
    adds->addWidget(m_addItinerary);
    m_addIdeas = ui::outlinedButton(QStringLiteral("Add to Idea Board"), QStringLiteral("lightbulb"));
    m_addIdeas->setObjectName(QStringLiteral("addToIdeasButton"));
    connect(m_addIdeas, &QPushButton::clicked, this, [this] { addToIdeas(); });
    adds->addWidget(m_addIdeas);
    column->addLayout(adds);

    auto *heading = textLabel(QStringLiteral("Reviews"), "reviewsHeading");
    heading->setProperty("role", QStringLiteral("heading"));
    column->addWidget(heading);
    m_reviews = new QVBoxLayout;
    m_reviews->setSpacing(6);
    column->addLayout(m_reviews);
    column->addStretch();

    renderFields();
    renderReviews();
    // Comes last, since the coroutine runs at once up to its first suspension and may redraw and
    // measure the finished layout. The returned task is dropped, which does not cancel the work.
    fetchDetails();
}

QUrl PlaceSheet::mapsUrl() const
{
    return placelinks::placeUrl(m_webBase, m_place);
}

QUrl PlaceSheet::directionsUrl() const
{
    return placelinks::directionsUrl(m_webBase, m_place);
}

QCoro::Task<> PlaceSheet::fetchDetails()
{
    QPointer<PlaceSheet> self(this);
    const std::optional<QString> address = m_place.address;
    try {
        PlaceDetails details = co_await m_ctx.api().placeDetails(m_place.name, m_place.latitude, m_place.longitude, address);
        if (!self)
            co_return;
        m_details = std::move(details);
    } catch (const std::exception &) {
        // The failure path needs the same check as the success path: the sheet can be gone by the
        // time an exception arrives.
        if (!self)
            co_return;
        qCInfo(lcPlaceSheet) << "place details could not be loaded";
        m_detailsFailed = true;
    }
    // Cleared after either outcome, so from here on m_details is set or m_detailsFailed is true.
    // renderReviews() relies on that.
    m_loadingDetails = false;
    renderFields();
    renderReviews();
    remeasure();
}

void PlaceSheet::remeasure()
{
    // The sheet's scroll area keeps it at least this tall, so rows added or stacked after it
    // opened are scrolled to rather than squeezed.
    QLayout *column = layout();
    const int width = qMax(this->width(), 1);
    // Wrapping labels make the height depend on the width, so the layout is asked for its height
    // at the current width when it supports that.
    setMinimumHeight(column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalMinimumSize().height());
}

void PlaceSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each pair of buttons sits side by side when both fit, one above the other otherwise.
    for (QBoxLayout *row : std::as_const(m_buttonRows)) {
        // Starts at minus one spacing because the loop adds a spacing for each button. Buttons of
        // 180 and 120 with spacing 8 give -8 + 188 + 128 = 308, so they sit side by side from a
        // width of 308 and are stacked at 307.
        int needed = -row->spacing();
        for (int i = 0; i < row->count(); ++i) {
            if (QWidget *button = row->itemAt(i)->widget())
                needed += button->sizeHint().width() + row->spacing();
        }
        const auto direction = needed <= event->size().width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (row->direction() != direction)
            row->setDirection(direction);
    }
    // Runs after the directions are settled, since stacking a pair makes the column taller.
    remeasure();
}

// Rebuilds all rows from scratch, so it can be called before and after the details arrive. Each
// field is chosen separately: the fetched value wins, and a field the server left out keeps the
// value the search gave.
void PlaceSheet::renderFields()
{
    removeLayoutItems(m_fields);
    const std::optional<BackendPlace> server = m_details ? m_details->place : std::nullopt;
    const auto pick = [&server](std::optional<QString> BackendPlace::*field, const std::optional<QString> &fallback) {
        return server && (*server).*field ? (*server).*field : fallback;
    };
    if (const auto category = pick(&BackendPlace::category, m_place.category))
        m_fields->addWidget(greyLabel(*category, "placeCategory"));
    if (const auto address = pick(&BackendPlace::address, m_place.address))
        m_fields->addWidget(iconRow(QStringLiteral("place"), textLabel(*address, "placeAddress")));
    if (const auto phone = pick(&BackendPlace::phone, m_place.phone))
        m_fields->addWidget(iconRow(QStringLiteral("phone"), textLabel(*phone, "placePhone")));
    if (const auto website = pick(&BackendPlace::website, m_place.url)) {
        // Shown as text in the link colour; it is not a link.
        QLabel *text = textLabel(*website, "placeWebsite");
        text->setStyleSheet(QStringLiteral("color: palette(link);"));
        m_fields->addWidget(iconRow(QStringLiteral("public"), text));
    }
    // The search result offers no fallback for hours, so this row can appear only once details
    // have been fetched.
    if (const auto hours = pick(&BackendPlace::hours, std::nullopt))
        m_fields->addWidget(iconRow(QStringLiteral("schedule"), textLabel(*hours, "placeHours")));
}

void PlaceSheet::renderReviews()
{
    removeLayoutItems(m_reviews);
    // Loading is tested first and failure second; past both tests m_details must hold a value,
    // because it is dereferenced below without a check.
    if (m_loadingDetails) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("reviewsLoading"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ui::Spinner(18, QColor()));
        layout->addWidget(greyLabel(QStringLiteral("Loading reviews\u2026"), "reviewsLoadingText"), 1);
        m_reviews->addWidget(row);
        return;
    }
    if (m_detailsFailed) {
        m_reviews->addWidget(greyLabel(QStringLiteral("Reviews couldn't be loaded right now."), "reviewsFailed"));
        return;
    }
    m_reviews->addWidget(reviewBlock(QStringLiteral("Google"), m_details->google));
    m_reviews->addWidget(reviewBlock(QStringLiteral("Yelp"), m_details->yelp));
}

QWidget *PlaceSheet::reviewBlock(const QString &label, const std::optional<SourceReviews> &reviews)
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("reviewBlock"));
    block->setProperty("source", label);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    // A source that is absent and one that reports a problem look the same to the user: its name
    // and one line of explanation, without rating or count.
    if (!reviews || !reviews->isOk()) {
        column->addWidget(boldLabel(label, "reviewSource"));
        column->addWidget(greyLabel(label + QStringLiteral(" reviews aren't available for this place yet."), "reviewsUnavailable"));
        return block;
    }

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(boldLabel(label, "reviewSource"));
    if (reviews->rating)
        header->addWidget(textLabel(QStringLiteral("\u2605 ") + roundedHalfUp(*reviews->rating, 1), "reviewRating"));
    if (reviews->reviewCount)
        header->addWidget(greyLabel(QStringLiteral("\u00b7 ") + QString::number(*reviews->reviewCount) + QStringLiteral(" reviews"),
                                    "reviewCount"));
    header->addStretch();
    column->addLayout(header);

    // A source can have a rating and a count but no texts, so the header above is kept and only
    // the list is replaced by a note.
    if (reviews->reviews.empty()) {
        column->addWidget(greyLabel(QStringLiteral("No written reviews to show."), "noWrittenReviews"));
        return block;
    }
    // Seven reviews show three and two show two; the minimum also keeps the index inside the list.
    const std::size_t shown = std::min<std::size_t>(reviews->reviews.size(), kShownReviews);
    for (std::size_t i = 0; i < shown; ++i) {
        const PlaceReview &review = reviews->reviews[i];
        // Collecting only the parts that exist and joining them afterwards leaves no stray
        // separators: a review without an author reads "★ 5 · a week ago".
        QStringList parts;
        if (review.author)
            parts.append(*review.author);
        if (review.rating)
            parts.append(QStringLiteral("\u2605 ") + roundedHalfUp(*review.rating, 0));
        if (review.relativeTime)
            parts.append(*review.relativeTime);
        column->addWidget(boldLabel(parts.join(QStringLiteral(" \u00b7 ")), "reviewLine"));
        if (review.text)
            column->addWidget(new ClampedText(*review.text));
    }
    return block;
}

// The flag and both buttons change together, so adding to the itinerary and adding to the Idea
// Board can't overlap.
void PlaceSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_addItinerary->setEnabled(!busy);
    m_addIdeas->setEnabled(!busy);
}

void PlaceSheet::addToItinerary()
{
    Json entry{{"name", m_place.name.toStdString()},
               {"place", m_place.address.value_or(m_place.name).toStdString()},
               {"lat", m_place.latitude},
               {"lng", m_place.longitude}};
    // The key is left out altogether when the sheet was opened without a stop, rather than sent as
    // null.
    if (m_locationId)
        entry["location_id"] = *m_locationId;
    addTo(QStringLiteral("activities"), std::move(entry), QStringLiteral("Added to your itinerary."));
}

void PlaceSheet::addToIdeas()
{
    // Prefers the place's own site and otherwise links to the maps page. FullyEncoded keeps the
    // escapes in the stored text; the default formatting would turn "%20" back into spaces.
    const QString link = m_place.url.value_or(mapsUrl().toString(QUrl::FullyEncoded));
    Json entry{{"name", m_place.name.toStdString()},
               {"place", m_place.address.value_or(m_place.name).toStdString()},
               {"link", link.toStdString()}};
    addTo(QStringLiteral("ideas"), std::move(entry), QStringLiteral("Added to your Idea Board."));
}

// Takes its arguments by value because they must outlive the suspensions below. The busy flag is
// tested and set before the first wait, so a second call returns without creating a duplicate.
QCoro::Task<> PlaceSheet::addTo(QString kind, Json entry, QString doneText)
{
    if (m_busy)
        co_return;
    QPointer<PlaceSheet> self(this);
    setBusy(true);
    // A copy in the coroutine's frame, so the trip can still be reached after the sheet has been
    // destroyed.
    const TripContext ctx = m_ctx;
    try {
        co_await ctx.api().createItem(ctx.tripId(), kind, std::move(entry));
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // Enabling the buttons again lets the user retry; the sheet stays open with the error
        // shown.
        setBusy(false);
        showError(this, failure);
        co_return;
    }
    // Runs before the check on the sheet: the item exists by now, so the trip has to be refreshed
    // even if the user has closed the sheet. The buttons stay disabled meanwhile.
    co_await ctx.reload();
    if (!self)
        co_return;
    // Uses the sheet as its context, so it has to come before the modal is finished.
    showInfo(this, doneText);
    if (auto *modal = ui::Modal::of(this))
        modal->finish(true);
}

void PlaceSheet::launch(const QUrl &url)
{
    const engine::AppContext *platform = m_ctx.session().platform();
    auto *launcher = platform && platform->services ? platform->services->find<platform::UrlLauncher>() : nullptr;
    // A missing launcher, an invalid address and a launch that reports failure all end in the same
    // message below.
    if (launcher && url.isValid() && launcher->launch(url))
        return;
    showError(this, QStringLiteral("Could not open that link."));
}

// Wraps a new sheet in a modal and finishes when the modal's run does. Loading of the details
// starts in the sheet's constructor, before the modal runs. The modal's result is not passed on,
// so a caller can't tell from this task whether something was added.
QCoro::Task<> PlaceSheet::show(QWidget *context, TripContext ctx, MapPlace place, std::optional<qint64> locationId)
{
    auto *modal = new ui::Modal(context, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("placeSheet"));
    auto *sheet = new PlaceSheet(std::move(ctx), std::move(place), locationId);
    sheet->setObjectName(QStringLiteral("placeSheetBody"));
    modal->setContent(sheet);
    co_await modal->run();
}
