#pragma once

#include "platform/mapkit/geo.h"

#include <optional>

namespace mapkit {

// The region the camera's centre must stay in. The factory refuses regions outside the world.
class CameraBoundary
{
public:
    static std::optional<CameraBoundary> make(const CoordinateRegion &region);

    const CoordinateRegion &region() const { return m_region; }
    Coordinate clamp(Coordinate center) const;

private:
    explicit CameraBoundary(const CoordinateRegion &region) : m_region(region) { }
    CoordinateRegion m_region;
};

} // namespace mapkit
