#pragma once

#include <optional>

namespace mapkit {

// Bounds of the camera's distance from its centre, in metres. kDefault stands for "no bound on
// this side". The factory refuses what no camera could satisfy.
class CameraZoomRange
{
public:
    static constexpr double kDefault = -1.0;

    // None for a NaN or negative bound (other than kDefault), or a minimum above the maximum.
    static std::optional<CameraZoomRange> make(double minDistance, double maxDistance);

    double minCenterCoordinateDistance() const { return m_min; }
    double maxCenterCoordinateDistance() const { return m_max; }
    double clamp(double distance) const;

private:
    CameraZoomRange(double min, double max) : m_min(min), m_max(max) { }
    double m_min;
    double m_max;
};

} // namespace mapkit
