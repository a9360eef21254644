#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "cartobridge/native/weftoverlay.h"

#include <vector>

namespace cartobridge {

// A bridge polygon: an outline with holes and its colours.
class WeftPolygon final : public mapkit::MapPolygon, public WeftOverlay
{
public:
    WeftPolygon(std::vector<mapkit::Coordinate> outline,
                std::vector<std::vector<mapkit::Coordinate>> holes);
    static std::shared_ptr<WeftPolygon> fromRecord(const PlatformPolygon &record);

    std::optional<QColor> fillColor;
    std::vector<mapkit::Coordinate> coordinates;
    std::vector<std::vector<mapkit::Coordinate>> interiorRings;

    // Inside the outline (non-zero winding in map points) and inside none of the holes.
    bool containsCoordinate(mapkit::Coordinate coordinate) const;
    std::unique_ptr<mapkit::OverlayRenderer> makeRenderer() const override;
    void drawInSnapshot(const mapkit::MapSnapshot &snapshot, QPainter &painter) const override;
};

} // namespace cartobridge
