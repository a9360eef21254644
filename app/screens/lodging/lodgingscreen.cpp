/*
 * Shows the trip's stays as a list of cards and opens the stay sheet for adding or editing one.
 * The list is rebuilt from the trip context at construction and again on each graphReplaced
 * signal, so the screen never patches single cards. A save or delete in the sheet reloads the
 * trip, and that signal brings the result back here.
 */
#include "app/screens/lodging/lodgingscreen.h"

#include "app/core/dates.h"
#include "app/core/labels.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/legsstays/entrycard.h"
#include "app/screens/legsstays/entrydraft.h"
#include "app/screens/lodging/lodgingsheet.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "platform/ui/scrollcolumn.h"

#include <QLabel>

QWidget *createLodgingScreen(const TripContext &context)
{
    return new LodgingScreen(context);
}

LodgingScreen::LodgingScreen(const TripContext &trip, QWidget *parent)
    : ui::Page(parent)
    , m_trip(trip)
{
    setObjectName(QStringLiteral("lodgingScreen"));
    setTitle(QStringLiteral("Lodging"));
    setTitleBottom(tripHomeBarBottom());
    m_list = new ui::ScrollColumn;
    m_list->setObjectName(QStringLiteral("lodgingList"));
    setBody(m_list);
    // No record means a new stay; a card's handler passes its record to the same openSheet.
    setFloatingButton(addEntryButton(QStringLiteral("Add lodging"), this, [this] { openSheet(std::nullopt); }));
    connect(m_trip.source(), &TripGraphSource::graphReplaced, this, &LodgingScreen::rebuild);
    rebuild();
}

std::vector<Json> LodgingScreen::sorted(std::vector<Json> stays)
{
    return sortedByMoment(std::move(stays), {"check_in", "checkIn", "start_date"});
}

QStringList LodgingScreen::cardLines(const TripContext &trip, const Json &stay)
{
    QStringList lines;
    lines << lodgingTypeLabel(stay);
    if (const auto address = pickStr(stay, {"address"}))
        lines << *address;
    // The check-out appears only as the second half of this line, so a stay without a readable
    // check-in shows neither date.
    if (const auto checkIn = parseDate(firstPresent(stay, {"check_in", "checkIn"})))
        lines << fmtDateTime(checkIn) + u" → " + fmtDateTime(parseDate(firstPresent(stay, {"check_out", "checkOut"})));
    if (const auto confirmation = pickStr(stay, {"confirmation"}))
        lines << u"Conf # " + *confirmation;
    if (const auto addedBy = trip.addedByLabel(stay))
        lines << *addedBy;
    return lines;
}

// The password depends on the name: with a password alone the line stays empty. "Lake" and "abc"
// give "Wi-Fi: Lake  ·  Password: abc".
QString LodgingScreen::wifiLine(const Json &stay)
{
    const auto name = pickStr(stay, {"wifi_name", "wifiName"});
    if (!name)
        return QString();
    QString line = u"Wi-Fi: " + *name;
    if (const auto password = pickStr(stay, {"wifi_password", "wifiPassword"}))
        line += u"  ·  Password: " + *password;
    return line;
}

void LodgingScreen::rebuild()
{
    // The old cards go first; otherwise each reload would add a second set below them.
    m_list->clear();
    const std::vector<Json> stays = sorted(m_trip.stays());
    if (stays.empty()) {
        m_list->addWidget(emptyListText(QStringLiteral("No lodging yet — add where you're staying.")));
        return;
    }
    for (const Json &stay : stays)
        m_list->addWidget(card(stay));
    // The extra space lets the last card scroll clear of the floating add button, and the stretch
    // keeps a short list at the top.
    m_list->addSpacing(80);
    m_list->addStretch();
}

QWidget *LodgingScreen::card(const Json &stay)
{
    EntryCardSpec spec;
    spec.iconName = QStringLiteral("bed");
    spec.iconColor = 0xFF65A30D;
    spec.title = pickStr(stay, {"name"}).value_or(QStringLiteral("Lodging"));
    if (const auto unit = pickStr(stay, {"unit_number", "unitNumber"}))
        spec.tag = u"Unit " + *unit;
    // An absent override compares unequal to the text, so such a stay is not marked as private.
    spec.onlyMe = pickStr(stay, {"share_override", "shareOverride"}) == QStringLiteral("dont_share");
    spec.lines = cardLines(m_trip, stay);
    spec.boldLine = wifiLine(stay);
    spec.notes = pickStr(stay, {"comment", "notes"}).value_or(QString());
    // The handler needs its own copy: `stay` refers to an element of a vector local to rebuild,
    // which is gone by the time the card is clicked.
    const Json record = stay;
    return entryCard(spec, [this, record] { openSheet(record); });
}

void LodgingScreen::openSheet(std::optional<Json> stay)
{
    // NOTE: the list follows the reload through graphReplaced; nothing waits on the sheet here.
    showLodgingSheet(this, m_trip, std::move(stay));
}
