#pragma once

#include "cartobridge/messages/platformenums.h"
#include "platform/mapkit/mapoverlay.h"
#include "platform/mapkit/overlayrenderer.h"

#include <QColor>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QPainter;

namespace mapkit {
class MapSnapshot;
}

namespace cartobridge {

// What the bridge's vector overlays (circles, polygons, polylines) share: their key, their
// place among the overlays of their level, whether taps find them, and how they draw.
class WeftOverlay
{
public:
    virtual ~WeftOverlay();

    std::string id;
    std::int64_t zIndex = 0;
    bool isConsumingTapEvents = false;
    bool isHidden = false;
    double lineWidth = 1.0;
    std::optional<QColor> strokeColor;
    mapkit::OverlayLevel overlayLevel = mapkit::OverlayLevel::AboveRoads;

    // A new renderer for the map; a hidden overlay's draws nothing.
    virtual std::unique_ptr<mapkit::OverlayRenderer> makeRenderer() const = 0;
    // Draws the overlay over a snapshot image; the painter works in the snapshot's points.
    virtual void drawInSnapshot(const mapkit::MapSnapshot &snapshot, QPainter &painter) const = 0;

protected:
    // Gives a filled shape's renderer this overlay's look: its colours and width, or nothing
    // drawn while it is hidden.
    void styleShapeRenderer(mapkit::OverlayPathRenderer &renderer,
                            const std::optional<QColor> &fillColor) const;
};

// The overlay as a bridge overlay, or null for anything else (tile overlays included).
const WeftOverlay *asWeftOverlay(const mapkit::MapOverlay *overlay);

mapkit::OverlayLevel toOverlayLevel(PlatformOverlayLevel level);

// Paints a path as a shape layer would: filled, then stroked; absent colours are clear.
void paintShapeLayer(QPainter &painter, const QPainterPath &path,
                     const std::optional<QColor> &fillColor,
                     const std::optional<QColor> &strokeColor, const mapkit::StrokeStyle &stroke);

} // namespace cartobridge
