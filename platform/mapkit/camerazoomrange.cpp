/*
 * Validates a pair of camera distance limits once, then clamps distances to them without further
 * checks.
 */
#include "platform/mapkit/camerazoomrange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mapkit {

std::optional<CameraZoomRange> CameraZoomRange::make(double minDistance, double maxDistance)
{
    const auto usable = [](double d) { return d == kDefault || (!std::isnan(d) && d >= 0.0); };
    if (!usable(minDistance) || !usable(maxDistance))
        return std::nullopt;
    // An open side becomes 0 or infinity, so clamp() needs no special case; (kDefault, 500) is
    // stored as 0 to 500.
    const double min = minDistance == kDefault ? 0.0 : minDistance;
    const double max = maxDistance == kDefault ? std::numeric_limits<double>::infinity()
                                               : maxDistance;
    if (min > max)
        return std::nullopt;
    return CameraZoomRange(min, max);
}

double CameraZoomRange::clamp(double distance) const
{
    return std::clamp(distance, m_min, m_max);
}

} // namespace mapkit
