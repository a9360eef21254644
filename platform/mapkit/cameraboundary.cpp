/*
 * Holds a camera's centre inside a latitude and longitude region, limiting each axis on its own.
 */
#include "platform/mapkit/cameraboundary.h"

#include <algorithm>

namespace mapkit {

std::optional<CameraBoundary> CameraBoundary::make(const CoordinateRegion &region)
{
    if (!region.isValid())
        return std::nullopt;
    return CameraBoundary(region);
}

Coordinate CameraBoundary::clamp(Coordinate center) const
{
    // Validation in make() rules out negative and NaN spans, so the lower limits passed to
    // std::clamp cannot exceed the upper ones.
    const double halfLat = m_region.span.latitudeDelta / 2;
    const double halfLon = m_region.span.longitudeDelta / 2;
    return {std::clamp(center.latitude, m_region.center.latitude - halfLat,
                       m_region.center.latitude + halfLat),
            std::clamp(center.longitude, m_region.center.longitude - halfLon,
                       m_region.center.longitude + halfLon)};
}

} // namespace mapkit
