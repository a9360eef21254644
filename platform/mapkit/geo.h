#pragma once

#include <vector>

// Coordinates, regions and spherical-Mercator map points: the geometry every map stand-in
// shares. Plain values and functions, no widgets.
namespace mapkit {

// The map-point world: 2^28 points wide and high, y growing southwards.
inline constexpr double kWorldSize = 268435456.0;
// Mercator cannot show the poles; latitudes are clamped to this.
inline constexpr double kMaxLatitude = 85.0511287798066;
// Mean earth radius in metres, for every distance on the map.
inline constexpr double kEarthRadius = 6371008.8;

struct Coordinate
{
    double latitude = 0.0;
    double longitude = 0.0;

    bool isValid() const;
    friend bool operator==(const Coordinate &, const Coordinate &) = default;
};

struct CoordinateSpan
{
    double latitudeDelta = 0.0;
    double longitudeDelta = 0.0;
    friend bool operator==(const CoordinateSpan &, const CoordinateSpan &) = default;
};

struct CoordinateRegion
{
    Coordinate center;
    CoordinateSpan span;

    // Centre inside the world and both deltas finite, not negative and no larger than the world.
    bool isValid() const;
    friend bool operator==(const CoordinateRegion &, const CoordinateRegion &) = default;
};

struct MapPoint
{
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const MapPoint &, const MapPoint &) = default;
};

struct MapRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool isNull() const { return width <= 0.0 && height <= 0.0; }
    bool contains(MapPoint p) const;
    bool intersects(const MapRect &other) const;
    MapRect united(const MapRect &other) const;
    MapRect outset(double by) const;
    static MapRect bounding(const std::vector<MapPoint> &points);
    friend bool operator==(const MapRect &, const MapRect &) = default;
};

MapPoint mapPointForCoordinate(Coordinate coordinate);
Coordinate coordinateForMapPoint(MapPoint point);

// Great-circle distance (haversine). The only distance of the map: locations, map points,
// circle rims and tap tolerances all measure with it, so equal inputs give equal answers.
double metersBetween(Coordinate a, Coordinate b);
double metersBetweenMapPoints(MapPoint a, MapPoint b);
// Map points per metre along a parallel at the latitude (Mercator stretches towards the poles).
double mapPointsPerMeterAtLatitude(double latitude);

// A region around the centre whose height and width measure the given metres.
CoordinateRegion regionWithDistance(Coordinate center, double latitudinalMeters,
                                    double longitudinalMeters);
MapRect mapRectForRegion(const CoordinateRegion &region);
CoordinateRegion regionForMapRect(const MapRect &rect);

// The great-circle arcs between successive points, sampled at most maxStepMeters apart; every
// given point is kept. Fewer than two points come back unchanged.
std::vector<Coordinate> geodesicPoints(const std::vector<Coordinate> &points,
                                       double maxStepMeters = 50000.0);

} // namespace mapkit
