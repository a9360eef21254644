/*
 * Turns a trip's stops, stays and activities into map pins and picks the point and label the map
 * starts with. Stops are placed first and one at a time, because the first one placed becomes the
 * centre and the search bias for those after it. A stop's stored coordinates win over geocoding
 * its text; stays and activities are placed only by coordinates of their own. A record without a
 * usable position gets no pin. Pin ids are made unique last, when the whole list is known.
 */
#include "app/screens/map/trippins.h"

#include "app/core/dates.h"
#include "app/core/labels.h"
#include "app/core/numbertext.h"
#include "app/core/triplocation.h"
#include "app/geobias.h"
#include "app/mapsearch.h"
#include "app/screens/trip/tripcontext.h"
#include "cartobridge/src/argumenterror.h"

#include <QSet>

#include <cmath>

namespace {

using cartobridge::CLLocationCoordinate2D;

// A geocoded spot and the label to show for it. The numbers come straight from the search result,
// so the caller passes them through mapCoordinate before use.
struct NamedPosition
{
    QString label;
    double lat = 0;
    double lng = 0;
};

// The first key with a present value decides, even if that value is no number: with "lat" set to
// "abc" the result is empty and "latitude" is not tried.
std::optional<double> coordOf(const Json &record, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (const Json *value = presentValue(record, key))
            return coordVal(*value);
    }
    return std::nullopt;
}

// The fallback is the number of pins of that kind placed so far, so a second placed stay without
// an id becomes "trip-stay-1". That can equal the id of a real stay 1, which makePinIdsUnique
// sorts out.
QString idText(std::optional<qint64> id, int fallback)
{
    return QString::number(id.value_or(fallback));
}

// The stop's position by its place text (else its name): the first geocoding result in the
// hinted state, else the first result at all.
QCoro::Task<std::optional<NamedPosition>> resolveByName(engine::BinaryMessenger *messenger, const TripLocation &stop,
                                                        std::optional<CLLocationCoordinate2D> bias,
                                                        std::optional<QString> hint)
{
    const QString query = pickStr(stop.raw(), {"place"}).value_or(stop.name()).trimmed();
    if (query.isEmpty())
        co_return std::nullopt;
    const QString qualified = qualifiedQuery(query, hint);
    const std::optional<double> biasLat = bias ? std::optional<double>(bias->latitude()) : std::nullopt;
    const std::optional<double> biasLng = bias ? std::optional<double>(bias->longitude()) : std::nullopt;
    QList<MapPlace> results = co_await MapSearch::geocode(messenger, qualified, biasLat, biasLng);
    // The hint may make the search too narrow, so an empty reply is followed by one more search
    // with the plain text. If the hint changed nothing, the same search is not repeated.
    if (results.isEmpty() && qualified != query)
        results = co_await MapSearch::geocode(messenger, query, biasLat, biasLng);
    if (results.isEmpty())
        co_return std::nullopt;

    const auto wantedState = normalizeState(hint);
    for (const MapPlace &result : std::as_const(results)) {
        const auto area = co_await MapSearch::reverseGeocode(messenger, result.latitude, result.longitude);
        const std::optional<QString> state =
            area && area->administrativeArea ? area->administrativeArea : result.administrativeArea;
        // Without a hint the first result is taken at once. A result whose state is unknown is
        // also accepted, since nothing speaks against it; only a known state that differs from the
        // hint moves the search on to the next result.
        bool take = !hint || !state;
        if (!take) {
            const auto resultState = normalizeState(state);
            take = resultState && wantedState && *resultState == *wantedState;
        }
        if (take) {
            const auto locality = area && area->locality ? area->locality : result.locality;
            co_return NamedPosition{resolvedLabel(stop.name(), locality, state), result.latitude, result.longitude};
        }
    }

    // Reached only with a hint, when each result has a known state and none of them matches. The
    // label then carries the state found for this result, not the hinted one.
    const MapPlace &first = results.constFirst();
    const auto area = co_await MapSearch::reverseGeocode(messenger, first.latitude, first.longitude);
    const auto locality = area && area->locality ? area->locality : first.locality;
    const auto state = area && area->administrativeArea ? area->administrativeArea : first.administrativeArea;
    co_return NamedPosition{resolvedLabel(stop.name(), locality, state), first.latitude, first.longitude};
}

// The older result of a lookup is not mixed: "actDate" is read only when "act_date" has no present
// value. An empty text, a value that is not text or an unreadable date gives nothing, so the pin
// stays without a subtitle.
std::optional<QString> activityDate(const Json &activity)
{
    const Json *value = presentValue(activity, "act_date");
    if (!value)
        value = presentValue(activity, "actDate");
    if (!value || !value->is_string() || value->get_ref<const std::string &>().empty())
        return std::nullopt;
    const auto date = parseDateText(QString::fromStdString(value->get<std::string>()));
    if (!date)
        return std::nullopt;
    return fmtDate(date);
}

} // namespace

// Turns the constructor's ArgumentError into an empty result, so one bad search reply drops a
// single stop instead of ending the whole resolve. Other exceptions still pass through.
std::optional<CLLocationCoordinate2D> mapCoordinate(double latitude, double longitude)
{
    try {
        return CLLocationCoordinate2D(latitude, longitude);
    } catch (const cartobridge::ArgumentError &) {
        return std::nullopt;
    }
}

std::optional<double> coordVal(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return parseDecimal(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

std::optional<std::pair<double, double>> coordsOf(const Json &record)
{
    const auto lat = coordOf(record, {"lat", "latitude"});
    const auto lng = coordOf(record, {"lng", "lon", "longitude"});
    if (!lat || !lng)
        return std::nullopt;
    // NaN fails both comparisons and so counts as out of range.
    if (!(*lat >= -90 && *lat <= 90) || !(*lng >= -180 && *lng <= 180))
        return std::nullopt;
    // Only the exact pair is refused; a record at latitude 0, longitude 12 keeps its position.
    if (*lat == 0 && *lng == 0)
        return std::nullopt;
    return std::make_pair(*lat, *lng);
}

// The first pass collects the ids as given, so that a new suffix cannot take an id a later pin
// already owns. The ids a, a, a#2 become a, a#3, a#2: the second pin skips "#2" because the third
// holds it, and the third stays as it is.
void makePinIdsUnique(std::vector<TripPin> &pins)
{
    QSet<QString> taken;
    for (const TripPin &pin : pins)
        taken.insert(pin.id);
    QSet<QString> seen;
    for (TripPin &pin : pins) {
        if (!seen.contains(pin.id)) {
            seen.insert(pin.id);
            continue;
        }
        // Skip suffixes that another pin already has as its own id.
        for (int n = 2;; ++n) {
            const QString candidate = pin.id + QStringLiteral("#") + QString::number(n);
            if (!seen.contains(candidate) && !taken.contains(candidate)) {
                pin.id = candidate;
                break;
            }
        }
        seen.insert(pin.id);
    }
}

// The context is not touched after the first wait, but the messenger is used for each stop's
// lookups and must stay valid until they are done.
QCoro::Task<TripPins> resolveTripPins(const TripContext &context, engine::BinaryMessenger *messenger)
{
    // Everything is read before the first wait, so the pins describe the graph of the moment the
    // map opened.
    const std::vector<TripLocation> stops = context.derivedLocations();
    const std::vector<Json> stays = context.listOf("stays");
    const std::vector<Json> activities = context.listOf("activities");
    // The state is looked for in one text made of the trip's name and each stop's name and place,
    // so a state named by one stop also guides the search for the others.
    QStringList hintParts{Trip(context.tripRaw()).name()};
    for (const TripLocation &stop : stops) {
        hintParts.append(stop.name());
        hintParts.append(pickStr(stop.raw(), {"place"}).value_or(QString()));
    }
    const auto hint = usStateHintIn(hintParts.join(QLatin1Char(' ')));

    TripPins out;
    std::optional<qint64> centerStopId;
    QString centerLabel = out.centerLabel;
    std::optional<CLLocationCoordinate2D> bias;
    for (const TripLocation &stop : stops) {
        // Stops without an id share 0: in the maps the later one replaces the earlier, and their
        // equal pin ids are told apart at the end.
        const qint64 stopId = pickInt(stop.raw(), {"id"}).value_or(0);
        std::optional<CLLocationCoordinate2D> coordinate;
        std::optional<QString> label;
        if (const auto position = coordsOf(stop.raw())) {
            // Built directly because coordsOf has already checked both ranges; a geocoded position
            // has had no such check and goes through mapCoordinate below.
            coordinate = CLLocationCoordinate2D(position->first, position->second);
            if (const auto area = co_await MapSearch::reverseGeocode(messenger, position->first, position->second))
                label = resolvedLabel(stop.name(), area->locality, area->administrativeArea);
        } else if (const auto found = co_await resolveByName(messenger, stop, bias, hint)) {
            coordinate = mapCoordinate(found->lat, found->lng);
            if (coordinate) {
                out.stopCoords.insert_or_assign(stopId, *coordinate);
                label = found->label;
            }
        }
        if (!coordinate)
            continue;
        if (label)
            out.stopLabels.insert_or_assign(stopId, *label);
        out.pins.push_back(TripPin{QStringLiteral("trip-location-") + QString::number(stopId), QStringLiteral("Stop"),
                                   stop.name(), fmtDate(stop.start()) + QStringLiteral(" \u2192 ") + fmtDate(stop.end()),
                                   coordinate->latitude(), coordinate->longitude()});
        if (!out.center) {
            out.center = coordinate;
            bias = coordinate;
        }
        // A later stop equal to the centre takes over the label and the selection. On a round trip
        // that starts and ends at the same coordinates, the last stop is the selected one.
        if (*coordinate == *out.center) {
            centerLabel = stop.name();
            centerStopId = stopId;
        }
    }

    int stayCount = 0;
    for (const Json &stay : stays) {
        const auto position = coordsOf(stay);
        if (!position)
            continue;
        out.pins.push_back(TripPin{QStringLiteral("trip-stay-") + idText(pickInt(stay, {"id"}), stayCount),
                                   QStringLiteral("Stay"), pickStr(stay, {"name"}).value_or(QStringLiteral("Stay")),
                                   pickStr(stay, {"address", "place"}).value_or(lodgingTypeLabel(stay)), position->first,
                                   position->second});
        ++stayCount;
    }

    int activityCount = 0;
    for (const Json &activity : activities) {
        const auto position = coordsOf(activity);
        if (!position)
            continue;
        auto subtitle = pickStr(activity, {"place"});
        if (!subtitle)
            subtitle = activityDate(activity);
        out.pins.push_back(TripPin{QStringLiteral("trip-activity-") + idText(pickInt(activity, {"id"}), activityCount),
                                   QStringLiteral("Activity"),
                                   pickStr(activity, {"name"}).value_or(QStringLiteral("Activity")), subtitle,
                                   position->first, position->second});
        ++activityCount;
    }

    // With no stop placed, the first pin is a stay, or an activity if no stay has a position. No
    // stop is selected then.
    if (!out.center && !out.pins.empty())
        out.center = CLLocationCoordinate2D(out.pins.front().lat, out.pins.front().lng);
    if (out.center && centerLabel == QStringLiteral("this area") && !out.pins.empty())
        centerLabel = out.pins.front().title;

    makePinIdsUnique(out.pins);
    out.selectedStopId = centerStopId;
    // The label found for the selected stop, with its locality and state, is preferred; if the
    // lookup gave none, the stop's plain name or the first pin's title stands.
    const auto stopLabel = centerStopId ? out.stopLabels.find(*centerStopId) : out.stopLabels.end();
    out.centerLabel = stopLabel != out.stopLabels.end() ? stopLabel->second : centerLabel;
    co_return out;
}
