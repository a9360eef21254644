/*
 * Sends search, geocoding and location requests to the host over one method channel and turns the
 * loosely typed replies into places, areas and positions. Each public call builds its arguments
 * and goes through callHost, which maps the expected failures to an empty optional and a text in
 * the shared lastError slot. Replies are read leniently: several key spellings are accepted, and
 * numbers may arrive as text. An empty list can therefore mean no matches or a failed call, and
 * lastError, read before another call changes it, tells them apart.
 */
#include "app/mapsearch.h"

#include "app/core/numbertext.h"
#include "engine/channelerrors.h"
#include "engine/methodchannel.h"
#include "engine/value.h"

#include <QLoggingCategory>
#include <QStringBuilder>

#include <initializer_list>

namespace {

Q_LOGGING_CATEGORY(lcMapSearch, "roamwell.mapsearch")

std::optional<QString> &lastErrorSlot()
{
    // One slot for the whole process, created empty on first use.
    static std::optional<QString> text;
    return text;
}

// Treats a null value like a missing key, so callers go on to their next key or default in both
// cases.
const engine::Value *entry(const engine::Value &map, const char *key)
{
    const engine::Value *value = map.find(engine::Value(key));
    return value && !value->isNull() ? value : nullptr;
}

// A value as text the way the record pickers read it: a number becomes its text; other
// non-text values count as absent.
std::optional<QString> valueText(const engine::Value &value)
{
    if (const auto text = value.asString())
        return QString::fromUtf8(*text);
    if (value.isInteger())
        return QString::number(*value.asInteger());
    if (value.isDouble())
        return formatNumber(*value.asDouble());
    if (value.isBool())
        return *value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Lists, maps and other kinds end here and count as absent.
    return std::nullopt;
}

// Keys are given in order of preference, and an empty text does not stop the search: with "url"
// empty and "website" filled, the website is returned.
std::optional<QString> firstText(const engine::Value &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const engine::Value *value = entry(map, key);
        if (!value)
            continue;
        auto text = valueText(*value);
        if (text && !text->isEmpty())
            return text;
    }
    return std::nullopt;
}

// A whole number such as 40 can arrive as an integer, which is widened here so that it is not lost
// as a coordinate.
std::optional<double> numberOf(const engine::Value *value)
{
    if (!value)
        return std::nullopt;
    if (value->isInteger())
        return double(*value->asInteger());
    return value->asDouble();
}

// The fallback key is read only when the first is missing or null. If "latitude" holds text that
// does not parse, the result is 0 even when "lat" holds a good number.
double coordinate(const engine::Value &map, const char *key, const char *fallbackKey)
{
    const engine::Value *value = entry(map, key);
    if (!value)
        value = entry(map, fallbackKey);
    if (!value)
        return 0;
    if (const auto number = numberOf(value))
        return *number;
    if (const auto text = value->asString())
        return parseDecimal(QString::fromUtf8(*text)).value_or(0);
    return 0;
}

// Which words the failure texts use for a call.
enum class Group { Search, Lookup, Location };

QString unavailableText(Group group, const QString &error)
{
    switch (group) {
    case Group::Search:
        return QStringLiteral("Map search is not available on this device (") % error % QStringLiteral(").");
    case Group::Lookup:
        return QStringLiteral("Map lookup is not available on this device (") % error % QStringLiteral(").");
    case Group::Location:
        // Location leaves the switch for the return below it, so the function also returns a text
        // for a value outside the enum.
        break;
    }
    return QStringLiteral("Location is not available on this device (") % error % QStringLiteral(").");
}

// Used only when the host's error carries a code but no message of its own.
QString failedText(Group group, const QString &code)
{
    switch (group) {
    case Group::Search:
        return QStringLiteral("Map search failed (") % code % QStringLiteral(").");
    case Group::Lookup:
        return QStringLiteral("Map lookup failed (") % code % QStringLiteral(").");
    case Group::Location:
        break;
    }
    return QStringLiteral("Location failed (") % code % QStringLiteral(").");
}

// Calls the host. Nothing when it answered with a coded error or nobody answered; lastError
// then says why. Any other failure propagates.
QCoro::Task<std::optional<engine::Value>> callHost(engine::BinaryMessenger *messenger, QString method,
                                                   engine::Value arguments, Group group)
{
    const QString channelName = QString::fromLatin1(MapSearch::channelName);
    if (!messenger) {
        // No engine at all is the same as no handler on the channel.
        MapSearch::setLastError(unavailableText(group, QStringLiteral("No implementation found for method ") % method
                                                           % QStringLiteral(" on channel ") % channelName));
        co_return std::nullopt;
    }
    // The channel lives in the coroutine frame, so it outlasts the suspension below. The method
    // and arguments are taken by value for the same reason.
    const engine::MethodChannel channel(channelName, *messenger);
    try {
        engine::Value reply = co_await channel.invoke(method, std::move(arguments));
        // Clears the text on any reply, even a null one. A caller that finds the reply unusable
        // has to set its own text afterwards.
        MapSearch::setLastError(std::nullopt);
        co_return reply;
    } catch (const engine::MissingPluginError &error) {
        qCInfo(lcMapSearch) << "no map search on this device:" << method;
        MapSearch::setLastError(unavailableText(group, error.text()));
    } catch (const engine::PlatformError &error) {
        qCInfo(lcMapSearch) << "map search" << method << "failed with" << error.code();
        // The host's own message is shown as it is; the generic text with the code is the second
        // choice.
        MapSearch::setLastError(error.message() ? *error.message() : failedText(group, error.code()));
    }
    co_return std::nullopt;
}

// Skips unusable elements instead of failing the whole reply, and keeps the order of the rest. A
// reply that is not a list gives no places.
QList<MapPlace> placesOf(const engine::Value &reply)
{
    QList<MapPlace> places;
    const auto *list = reply.asList();
    if (!list)
        return places;
    for (const engine::Value &element : *list) {
        if (!element.isMap())
            continue;
        MapPlace place = MapPlace::fromMap(element);
        // Unreadable coordinates come back as 0, so a pair of zeros is taken as no position. One
        // zero alone is kept: latitude 0 with longitude 10 is a valid point on the equator.
        if (place.latitude == 0 && place.longitude == 0)
            continue;
        places.append(std::move(place));
    }
    return places;
}

engine::Value key(const char *name)
{
    return engine::Value(name);
}

} // namespace

MapPlace MapPlace::fromMap(const engine::Value &map)
{
    MapPlace place;
    // The default is needed here because firstText also gives nothing for an empty name.
    place.name = firstText(map, {"name"}).value_or(QStringLiteral("Place"));
    place.latitude = coordinate(map, "latitude", "lat");
    place.longitude = coordinate(map, "longitude", "lng");
    place.phone = firstText(map, {"phone"});
    place.address = firstText(map, {"address"});
    place.url = firstText(map, {"url", "website"});
    place.category = firstText(map, {"category"});
    place.locality = firstText(map, {"locality", "city"});
    place.administrativeArea = firstText(map, {"administrativeArea", "administrative_area", "state"});
    return place;
}

QString MapPlace::toString() const
{
    return QStringLiteral("MapPlace(") % name % QStringLiteral(", ") % formatNumber(latitude) % QStringLiteral(", ")
        % formatNumber(longitude) % QStringLiteral(")");
}

// Uses the same keys in the same order as MapPlace::fromMap, so both read one host record alike;
// keep them in step.
PlaceArea PlaceArea::fromMap(const engine::Value &map)
{
    PlaceArea area;
    area.locality = firstText(map, {"locality", "city"});
    area.administrativeArea = firstText(map, {"administrativeArea", "administrative_area", "state"});
    return area;
}

QCoro::Task<QList<MapPlace>> MapSearch::localSearch(engine::BinaryMessenger *messenger, QString query, double latitude,
                                                    double longitude)
{
    engine::ValueMap args;
    // toStdString gives UTF-8, the encoding in which valueText reads reply texts.
    args.emplace_back(key("query"), engine::Value(query.toStdString()));
    args.emplace_back(key("latitude"), engine::Value(latitude));
    args.emplace_back(key("longitude"), engine::Value(longitude));
    // Written as 8000.0 so that the radius, in metres, goes out as a double like the coordinates.
    args.emplace_back(key("radiusMeters"), engine::Value(8000.0));
    const auto reply = co_await callHost(messenger, QStringLiteral("localSearch"), engine::Value(std::move(args)), Group::Search);
    co_return reply ? placesOf(*reply) : QList<MapPlace>();
}

QCoro::Task<QList<MapPlace>> MapSearch::geocode(engine::BinaryMessenger *messenger, QString query,
                                                std::optional<double> biasLatitude, std::optional<double> biasLongitude)
{
    engine::ValueMap args;
    args.emplace_back(key("query"), engine::Value(query.toStdString()));
    // Each bias value is sent only when given. An absent key leaves the host without a bias,
    // whereas sending 0 would name a real place.
    if (biasLatitude)
        args.emplace_back(key("latitude"), engine::Value(*biasLatitude));
    if (biasLongitude)
        args.emplace_back(key("longitude"), engine::Value(*biasLongitude));
    if (biasLatitude)
        args.emplace_back(key("radiusMeters"), engine::Value(150000.0));
    const auto reply = co_await callHost(messenger, QStringLiteral("geocode"), engine::Value(std::move(args)), Group::Search);
    co_return reply ? placesOf(*reply) : QList<MapPlace>();
}

QCoro::Task<std::optional<PlaceArea>> MapSearch::reverseGeocode(engine::BinaryMessenger *messenger, double latitude,
                                                                double longitude)
{
    engine::ValueMap args;
    args.emplace_back(key("latitude"), engine::Value(latitude));
    args.emplace_back(key("longitude"), engine::Value(longitude));
    const auto reply = co_await callHost(messenger, QStringLiteral("reverseGeocode"), engine::Value(std::move(args)), Group::Lookup);
    // A reply that is not a map leaves lastError empty, since callHost has already cleared it. A
    // map without known keys still gives an area, with both fields unset.
    if (!reply || !reply->isMap())
        co_return std::nullopt;
    co_return PlaceArea::fromMap(*reply);
}

QCoro::Task<std::optional<CurrentLocation>> MapSearch::currentLocation(engine::BinaryMessenger *messenger)
{
    const auto reply = co_await callHost(messenger, QStringLiteral("currentLocation"), engine::Value(), Group::Location);
    if (!reply)
        co_return std::nullopt;
    // The type is checked before the lookup, so a null or list reply ends as missing coordinates.
    const engine::Value *lat = reply->isMap() ? reply->find(key("latitude")) : nullptr;
    const engine::Value *lng = reply->isMap() ? reply->find(key("longitude")) : nullptr;
    const auto latitude = numberOf(lat);
    const auto longitude = numberOf(lng);
    // Presence decides, not the value: a position of 0, 0 is accepted here, unlike in placesOf.
    if (!latitude || !longitude) {
        // callHost succeeded and cleared the text, so without this the caller would get nothing
        // and have no reason to show.
        setLastError(QStringLiteral("Your location isn't available right now."));
        co_return std::nullopt;
    }
    co_return CurrentLocation{*latitude, *longitude};
}

std::optional<QString> MapSearch::lastError()
{
    return lastErrorSlot();
}

void MapSearch::setLastError(std::optional<QString> text)
{
    lastErrorSlot() = std::move(text);
}
