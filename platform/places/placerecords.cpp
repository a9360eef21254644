/*
 * Treats the Earth as a sphere: a region's metre extents become degree spans, which contains()
 * halves and compares with a point's offset from the centre. distanceMeters() stands apart and
 * uses the haversine formula.
 */
#include "platform/places/placerecords.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace places {

namespace {

constexpr double kEarthRadiusMeters = 6371008.8;
constexpr double kMetersPerDegree = kEarthRadiusMeters * std::numbers::pi / 180.0;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

double CoordinateRegion::latitudeDelta() const
{
    return latitudinalMeters / kMetersPerDegree;
}

double CoordinateRegion::longitudeDelta() const
{
    // Near a pole a metre span covers every longitude.
    const double cosine = std::cos(radians(center.latitude));
    // Guards the division below. Away from the poles the span grows as the cosine shrinks: 111195
    // m is about 1 degree at the equator and 2 at latitude 60.
    if (cosine < 1e-9)
        return 360;
    return std::min(360.0, longitudinalMeters / (kMetersPerDegree * cosine));
}

bool CoordinateRegion::contains(Coordinate point) const
{
    if (std::abs(point.latitude - center.latitude) > latitudeDelta() / 2)
        return false;
    // Takes the short way round the date line: 179 and -179 differ by 358, which becomes 2.
    double dLon = std::fmod(std::abs(point.longitude - center.longitude), 360.0);
    if (dLon > 180)
        dLon = 360 - dLon;
    return dLon <= longitudeDelta() / 2;
}

double distanceMeters(Coordinate a, Coordinate b)
{
    const double dLat = radians(b.latitude - a.latitude);
    const double dLon = radians(b.longitude - a.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root just above 1 for opposite points, where asin would give NaN.
    return 2 * kEarthRadiusMeters * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace places
