/*
 * Lists a trip's travel legs as cards and opens the editor for a new or a tapped leg. The
 * constructor builds the list once, then rebuilds it whenever the trip's source replaces its
 * graph, so a saved change reaches the cards through the source and not from the sheet. A rebuild
 * clears the list, sorts the legs and turns each into a card whose text comes from cardLines().
 */
#include "app/screens/travel/travelscreen.h"

#include "app/core/dates.h"
#include "app/core/labels.h"
#include "app/screens/common/onlymechip.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/legsstays/entrycard.h"
#include "app/screens/legsstays/entrydraft.h"
#include "app/screens/travel/travelsheet.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "platform/ui/scrollcolumn.h"

#include <QLabel>

QWidget *createTravelScreen(const TripContext &context)
{
    return new TravelScreen(context);
}

TravelScreen::TravelScreen(const TripContext &trip, QWidget *parent)
    : ui::Page(parent)
    , m_trip(trip)
{
    setObjectName(QStringLiteral("travelScreen"));
    setTitle(QStringLiteral("Travel"));
    setTitleBottom(tripHomeBarBottom());
    m_list = new ui::ScrollColumn;
    m_list->setObjectName(QStringLiteral("travelList"));
    setBody(m_list);
    setFloatingButton(addEntryButton(QStringLiteral("Add travel"), this, [this] { openSheet(std::nullopt); }));
    // This screen is the receiver, so Qt drops the connection when the screen is destroyed. m_list
    // must be set by now, because rebuild() fills it.
    connect(m_trip.source(), &TripGraphSource::graphReplaced, this, &TravelScreen::rebuild);
    rebuild();
}

std::vector<Json> TravelScreen::sorted(std::vector<Json> legs)
{
    return sortedByMoment(std::move(legs), {"depart_at", "departAt", "leg_date"});
}

QStringList TravelScreen::cardLines(const TripContext &trip, const Json &leg)
{
    QStringList lines;
    const QString carrier = pickStr(leg, {"carrier"}).value_or(QString());
    const QString number = pickStr(leg, {"identifier"}).value_or(QString());
    if (!carrier.isEmpty() || !number.isEmpty()) {
        QStringList parts;
        if (!carrier.isEmpty())
            parts << carrier;
        if (!number.isEmpty())
            parts << number;
        lines << parts.join(u' ');
    }
    // One known end is enough for a line: a leg that only has the departure place Porto reads
    // "Porto → —".
    const auto from = pickStr(leg, {"from_place", "fromPlace"});
    const auto to = pickStr(leg, {"to_place", "toPlace"});
    if (from || to)
        lines << from.value_or(QStringLiteral("—")) + u" → " + to.value_or(QStringLiteral("—"));
    // The departure decides whether there is a time line; an arrival without a readable departure
    // is not shown.
    if (const auto departs = parseDate(firstPresent(leg, {"depart_at", "departAt"})))
        lines << fmtDateTime(departs) + u" → " + fmtDateTime(parseDate(firstPresent(leg, {"arrive_at", "arriveAt"})));
    if (const auto confirmation = pickStr(leg, {"confirmation"}))
        lines << u"Conf # " + *confirmation;
    if (leg.is_object() && leg.contains("flight_snapshot") && leg["flight_snapshot"].is_object()) {
        const Json &snapshot = leg["flight_snapshot"];
        QStringList parts;
        const QString status = pickStr(snapshot, {"status"}).value_or(QString());
        if (!status.trimmed().isEmpty())
            parts << status;
        // A missing gate and an explicit null both come out as null here and add no part. Status
        // "Delayed" with gate "B4" gives "Tracked: Delayed · Gate B4".
        const Json gate = snapshot.value("gate_origin", Json());
        if (!gate.is_null()) {
            const QString gateText = u"Gate " + jsonText(gate).value_or(QString());
            parts << gateText;
        }
        lines << u"Tracked: " + parts.join(QStringLiteral(" · "));
    }
    if (const auto addedBy = trip.addedByLabel(leg))
        lines << *addedBy;
    return lines;
}

void TravelScreen::rebuild()
{
    m_list->clear();
    const std::vector<Json> legs = sorted(m_trip.legs());
    if (legs.empty()) {
        m_list->addWidget(emptyListText(QStringLiteral("No travel legs yet — add a flight, train, bus or anything else.")));
        return;
    }
    for (const Json &leg : legs)
        m_list->addWidget(card(leg));
    m_list->addSpacing(80);
    // The stretch takes up spare height, so a short list stays at the top.
    m_list->addStretch();
}

QWidget *TravelScreen::card(const Json &leg)
{
    const QString mode = pickStr(leg, {"mode", "kind"}).value_or(QString());
    // Custom, unknown and missing modes keep this icon.
    QString iconName = QStringLiteral("more_horiz");
    if (mode == QLatin1String("flight"))
        iconName = QStringLiteral("flight");
    else if (mode == QLatin1String("train"))
        iconName = QStringLiteral("train");
    else if (mode == QLatin1String("bus"))
        iconName = QStringLiteral("directions_bus");

    EntryCardSpec spec;
    spec.iconName = iconName;
    spec.iconColor = 0xFF0EA5E9;
    spec.title = travelKindLabel(leg);
    // A leg without an override holds no value, which compares unequal to the text, so it is not
    // marked.
    spec.onlyMe = pickStr(leg, {"share_override", "shareOverride"}) == QStringLiteral("dont_share");
    spec.lines = cardLines(m_trip, leg);
    // The click handler outlives the vector in which rebuild() holds the legs, so it needs its own
    // copy of the leg.
    const Json record = leg;
    return entryCard(spec, [this, record] { openSheet(record); });
}

// An empty `leg` opens the sheet for a new entry. A QCoro task starts at once and runs on even
// though its handle is dropped here.
void TravelScreen::openSheet(std::optional<Json> leg)
{
    // NOTE: the list follows the reload through graphReplaced; nothing waits on the sheet here.
    showTravelSheet(this, m_trip, std::move(leg));
}
