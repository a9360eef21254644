#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "cartobridge/native/weftoverlay.h"

namespace cartobridge {

// A bridge circle: centre and radius in metres with its colours.
class WeftCircle final : public mapkit::MapCircle, public WeftOverlay
{
public:
    WeftCircle(mapkit::Coordinate center, double radius);
    static std::shared_ptr<WeftCircle> fromRecord(const PlatformCircle &record);

    std::optional<QColor> fillColor;

    // Measured as between two locations, so a coordinate exactly on the rim is inside.
    bool containsCoordinate(mapkit::Coordinate coordinate) const;
    std::unique_ptr<mapkit::OverlayRenderer> makeRenderer() const override;
    void drawInSnapshot(const mapkit::MapSnapshot &snapshot, QPainter &painter) const override;
};

} // namespace cartobridge
