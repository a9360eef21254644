/*
 * Converts between coordinates, regions and map points, and measures distances on a spherical
 * earth. The projection pair mapPointForCoordinate and coordinateForMapPoint carries the rectangle
 * and region conversions, while metersBetween underlies the map-point distance and the step count
 * of geodesic lines. Everything here is a pure function of its inputs, with angles in degrees
 * outside and radians inside.
 */
#include "platform/mapkit/geo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mapkit {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

double clampLatitude(double latitude)
{
    return std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
}

} // namespace

bool Coordinate::isValid() const
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0
        && std::abs(longitude) <= 180.0;
}

// Checks the centre and the size of the spans, not the edges: a centre at latitude 80 with a span
// of 40 passes although it reaches past the pole.
bool CoordinateRegion::isValid() const
{
    return center.isValid() && std::isfinite(span.latitudeDelta)
        && std::isfinite(span.longitudeDelta) && span.latitudeDelta >= 0.0
        && span.longitudeDelta >= 0.0 && span.latitudeDelta <= 180.0
        && span.longitudeDelta <= 360.0;
}

bool MapRect::contains(MapPoint p) const
{
    return p.x >= x && p.x <= maxX() && p.y >= y && p.y <= maxY();
}

// Edges count as inside, so rectangles that only touch do intersect, and one of zero size can
// still be hit.
bool MapRect::intersects(const MapRect &other) const
{
    return x <= other.maxX() && other.x <= maxX() && y <= other.maxY() && other.y <= maxY();
}

// An empty rectangle gets no special treatment: a default one still pulls the result out to the
// origin.
MapRect MapRect::united(const MapRect &other) const
{
    const double left = std::min(x, other.x);
    const double top = std::min(y, other.y);
    return {left, top, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - top};
}

MapRect MapRect::outset(double by) const
{
    return {x - by, y - by, width + 2 * by, height + 2 * by};
}

// Grows from the first point rather than from zero, so the origin is not drawn in. No points give
// the default rectangle, and a single point gives one of zero size at that point.
MapRect MapRect::bounding(const std::vector<MapPoint> &points)
{
    if (points.empty())
        return {};
    double left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const MapPoint &p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

MapPoint mapPointForCoordinate(Coordinate coordinate)
{
    // Longitude is neither clamped nor wrapped, so 190 degrees lands beyond the world's right
    // edge.
    const double x = (coordinate.longitude + 180.0) / 360.0 * kWorldSize;
    // Clamping keeps the sine away from 1 and -1, where the logarithm below has no finite value.
    // At the equator the sine is 0, the logarithm is 0 and y is half the world.
    const double s = std::sin(clampLatitude(coordinate.latitude) * kDegree);
    const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * kWorldSize;
    return {x, y};
}

Coordinate coordinateForMapPoint(MapPoint point)
{
    const double longitude = point.x / kWorldSize * 360.0 - 180.0;
    // Undoes the projection: y = 0 gives n = pi, and atan(sinh(pi)) is about 85.0511 degrees, the
    // clamping latitude.
    const double n = std::numbers::pi * (1 - 2 * point.y / kWorldSize);
    const double latitude = std::atan(std::sinh(n)) / kDegree;
    return {latitude, longitude};
}

double metersBetween(Coordinate a, Coordinate b)
{
    const double dLat = (b.latitude - a.latitude) * kDegree;
    // No wrapping is needed, because the squared sine repeats every 360 degrees: longitudes 179
    // and -179 measure as 2 degrees apart.
    const double dLon = (b.longitude - a.longitude) * kDegree;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(a.latitude * kDegree) * std::cos(b.latitude * kDegree) * std::sin(dLon / 2)
            * std::sin(dLon / 2);
    // Rounding can push the root slightly above 1 for nearly opposite points, which would make
    // asin return NaN.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double metersBetweenMapPoints(MapPoint a, MapPoint b)
{
    return metersBetween(coordinateForMapPoint(a), coordinateForMapPoint(b));
}

// The cosine shrinks the parallel while the map keeps its width, so at 60 degrees a metre takes
// twice the map points it takes at the equator.
double mapPointsPerMeterAtLatitude(double latitude)
{
    const double circumference = 2 * std::numbers::pi * kEarthRadius;
    return kWorldSize / (circumference * std::cos(clampLatitude(latitude) * kDegree));
}

CoordinateRegion regionWithDistance(Coordinate center, double latitudinalMeters,
                                    double longitudinalMeters)
{
    // One degree is about 111195 metres. A square with that side at latitude 60 spans 1 degree of
    // latitude and 2 of longitude; the caps match the largest spans isValid() accepts.
    const double metersPerDegree = kEarthRadius * kDegree;
    const double cosLat = std::max(1e-9, std::cos(clampLatitude(center.latitude) * kDegree));
    return {center,
            {std::min(180.0, latitudinalMeters / metersPerDegree),
             std::min(360.0, longitudinalMeters / (metersPerDegree * cosLat))}};
}

MapRect mapRectForRegion(const CoordinateRegion &region)
{
    const double halfLat = region.span.latitudeDelta / 2;
    const double halfLon = region.span.longitudeDelta / 2;
    const MapPoint topLeft = mapPointForCoordinate(
        {region.center.latitude + halfLat, region.center.longitude - halfLon});
    const MapPoint bottomRight = mapPointForCoordinate(
        {region.center.latitude - halfLat, region.center.longitude + halfLon});
    return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

// The centre is the middle of the rectangle on the map, not the mean latitude. For the northern
// half of the world it lies near 66.5 degrees, though the edges average about 42.5, so converting
// a region to a rectangle and back can move its centre.
CoordinateRegion regionForMapRect(const MapRect &rect)
{
    const Coordinate topLeft = coordinateForMapPoint({rect.x, rect.y});
    const Coordinate bottomRight = coordinateForMapPoint({rect.maxX(), rect.maxY()});
    const Coordinate center = coordinateForMapPoint({rect.x + rect.width / 2,
                                                     rect.y + rect.height / 2});
    return {center,
            {topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude}};
}

namespace {

struct Vec3
{
    double x, y, z;
};

Vec3 toVector(Coordinate c)
{
    const double lat = c.latitude * kDegree, lon = c.longitude * kDegree;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

// Works from ratios of the components, so the vector need not have length 1. Longitudes come back
// within -180 to 180, so an arc across the antimeridian jumps from one sign to the other.
Coordinate toCoordinate(Vec3 v)
{
    return {std::atan2(v.z, std::hypot(v.x, v.y)) / kDegree, std::atan2(v.y, v.x) / kDegree};
}

} // namespace

std::vector<Coordinate> geodesicPoints(const std::vector<Coordinate> &points, double maxStepMeters)
{
    if (points.size() < 2 || !(maxStepMeters > 0))
        return points;
    std::vector<Coordinate> out;
    out.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Coordinate a = points[i - 1], b = points[i];
        const double angle = metersBetween(a, b) / kEarthRadius;
        // Rounds up to keep steps within the limit: 120 km at 50 km a step gives 3 steps of 40 km,
        // hence two added points.
        const int steps = static_cast<int>(std::ceil(angle * kEarthRadius / maxStepMeters));
        const double sinAngle = std::sin(angle);
        // The sine is a divisor below and nearly vanishes for coinciding or opposite points; such
        // a leg keeps just its two ends.
        if (steps > 1 && sinAngle > 1e-12) {
            const Vec3 va = toVector(a), vb = toVector(b);
            for (int k = 1; k < steps; ++k) {
                const double t = static_cast<double>(k) / steps;
                // Spherical interpolation: these weights move along the arc at an even pace, where
                // plain averaging would bunch the samples unevenly.
                const double wa = std::sin((1 - t) * angle) / sinAngle;
                const double wb = std::sin(t * angle) / sinAngle;
                out.push_back(toCoordinate(
                    {wa * va.x + wb * vb.x, wa * va.y + wb * vb.y, wa * va.z + wb * vb.z}));
            }
        }
        out.push_back(b);
    }
    return out;
}

} // namespace mapkit
