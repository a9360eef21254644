#pragma once

#include "cartobridge/messages/platformrecords.h"

#include <QString>

#include <functional>
#include <optional>

namespace cartobridge {

// Bounds of the camera's distance from the centre in metres; either may be open.
class MKCameraZoomRange
{
public:
    MKCameraZoomRange(std::optional<double> min = std::nullopt,
                      std::optional<double> max = std::nullopt)
        : m_min(min)
        , m_max(max)
    {
    }

    std::optional<double> min() const { return m_min; }
    std::optional<double> max() const { return m_max; }

    // Always a record, with null fields for open bounds.
    PlatformCameraZoomRange toPlatform() const;

    std::size_t hash() const;
    QString toString() const;

    friend bool operator==(const MKCameraZoomRange &a, const MKCameraZoomRange &b)
    {
        return a.m_min == b.m_min && a.m_max == b.m_max;
    }

private:
    std::optional<double> m_min;
    std::optional<double> m_max;
};

} // namespace cartobridge

template<>
struct std::hash<cartobridge::MKCameraZoomRange> {
    std::size_t operator()(const cartobridge::MKCameraZoomRange &v) const { return v.hash(); }
};
