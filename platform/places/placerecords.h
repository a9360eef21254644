#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace places {

// A position in degrees.
struct Coordinate
{
    double latitude = 0;
    double longitude = 0;
};

// An area around a centre, given by its extent in metres from north to south and from east to
// west, the way a search region is asked for.
struct CoordinateRegion
{
    Coordinate center;
    double latitudinalMeters = 0;
    double longitudinalMeters = 0;

    // The extent in degrees (on a sphere; the east-west one grows towards the poles).
    double latitudeDelta() const;
    double longitudeDelta() const;
    bool contains(Coordinate point) const;
};

// What is known of the place at a position; an empty text means the value is not known.
struct Placemark
{
    Coordinate coordinate;
    QString name;
    QString subThoroughfare;
    QString thoroughfare;
    QString locality;
    QString administrativeArea;
    QString postalCode;
    QString country;
};

// One search result.
struct MapItem
{
    // Nothing when the source gave no name at all; an empty name stays empty.
    std::optional<QString> name;
    Placemark placemark;
    QString phone;
    QUrl url;
    // The point-of-interest category, when the place is one.
    std::optional<QString> category;
};

struct SearchRequest
{
    // Near a point (a region the results should lie in), or a place name or ZIP code to find
    // anywhere (a region only biases the order).
    enum class Purpose { Nearby, Geocode };

    QString query;
    std::optional<CoordinateRegion> region;
    Purpose purpose = Purpose::Geocode;
    // How many results the caller keeps; a source may return more.
    int resultLimit = 25;
};

// The outcome of a search: the items, or the description of the failure.
struct SearchResult
{
    std::vector<MapItem> items;
    std::optional<QString> error;
};

// The outcome of a reverse lookup: the placemarks (possibly none), or the failure.
struct ReverseResult
{
    std::vector<Placemark> placemarks;
    std::optional<QString> error;
};

// Great-circle distance in metres.
double distanceMeters(Coordinate a, Coordinate b);

} // namespace places
