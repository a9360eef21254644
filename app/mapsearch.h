#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace engine {
class BinaryMessenger;
class Value;
} // namespace engine

// One place found by the host's map search.
class MapPlace
{
public:
    // Reads a reply record (a map with text keys); a missing name becomes "Place" and missing or
    // unreadable coordinates become 0.
    static MapPlace fromMap(const engine::Value &map);

    QString name = QStringLiteral("Place");
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> url;
    std::optional<QString> category;
    std::optional<QString> locality;
    std::optional<QString> administrativeArea;

    // "MapPlace(<name>, <latitude>, <longitude>)", for diagnostics.
    QString toString() const;
};

// The city and state of a point.
struct PlaceArea
{
    static PlaceArea fromMap(const engine::Value &map);

    std::optional<QString> locality;
    std::optional<QString> administrativeArea;
};

// The device's position.
struct CurrentLocation
{
    double lat = 0;
    double lng = 0;
};

// The client of the host's "travel/mapsearch" channel. The expected failures (no host service,
// a coded host error) never throw: the call returns an empty result and lastError() holds a text
// that screens show; any other failure reaches the caller.
// NOTE: lastError() is one text shared by every caller; each arriving reply clears it.
class MapSearch
{
public:
    MapSearch() = delete;

    static constexpr const char *channelName = "travel/mapsearch";

    // Places around the point within 8 km, in the host's order.
    static QCoro::Task<QList<MapPlace>> localSearch(engine::BinaryMessenger *messenger, QString query,
                                                    double latitude, double longitude);
    // Places that match the text; a bias latitude also asks for a 150 km radius around the bias.
    static QCoro::Task<QList<MapPlace>> geocode(engine::BinaryMessenger *messenger, QString query,
                                                std::optional<double> biasLatitude = std::nullopt,
                                                std::optional<double> biasLongitude = std::nullopt);
    // Nothing when the reply is not a map or the call failed.
    static QCoro::Task<std::optional<PlaceArea>> reverseGeocode(engine::BinaryMessenger *messenger,
                                                                double latitude, double longitude);
    static QCoro::Task<std::optional<CurrentLocation>> currentLocation(engine::BinaryMessenger *messenger);

    static std::optional<QString> lastError();
    static void setLastError(std::optional<QString> text);
};
