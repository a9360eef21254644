#pragma once

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mapkit::mercator {

// The base map's own small projection helpers: spherical Mercator over a world 2^28 map points
// wide and high, y growing southwards.
inline constexpr double worldSize = 268435456.0;
inline constexpr double maxLatitude = 85.05112878;

inline QPointF toMapPoint(double latitude, double longitude)
{
    const double lat = std::clamp(latitude, -maxLatitude, maxLatitude) * std::numbers::pi / 180;
    const double x = (longitude + 180) / 360 * worldSize;
    const double y = (0.5 - std::log(std::tan(std::numbers::pi / 4 + lat / 2)) / (2 * std::numbers::pi))
                     * worldSize;
    return {x, y};
}

inline double latitudeAt(double y)
{
    const double n = std::numbers::pi * (1 - 2 * y / worldSize);
    return std::atan(std::sinh(n)) * 180 / std::numbers::pi;
}

inline double longitudeAt(double x)
{
    return x / worldSize * 360 - 180;
}

} // namespace mapkit::mercator
