/*
 * Gives the vector overlays their shared pieces: styling for a filled shape's renderer, painting
 * of a path into a snapshot, and asWeftOverlay, which leads from a general map overlay to
 * drawInSnapshot.
 */
#include "cartobridge/native/weftoverlay.h"

namespace cartobridge {

WeftOverlay::~WeftOverlay() = default;

// WeftOverlay does not derive from MapOverlay, so this is a cross-cast that only the object's
// runtime type can settle; null in gives null out.
const WeftOverlay *asWeftOverlay(const mapkit::MapOverlay *overlay)
{
    return dynamic_cast<const WeftOverlay *>(overlay);
}

mapkit::OverlayLevel toOverlayLevel(PlatformOverlayLevel level)
{
    return level == PlatformOverlayLevel::aboveLabels ? mapkit::OverlayLevel::AboveLabels
                                                      : mapkit::OverlayLevel::AboveRoads;
}

} // namespace cartobridge

#include <QPainter>
#include <QPainterPath>

namespace cartobridge {

void paintShapeLayer(QPainter &painter, const QPainterPath &path,
                     const std::optional<QColor> &fillColor,
                     const std::optional<QColor> &strokeColor, const mapkit::StrokeStyle &stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fillColor && fillColor->alpha() > 0)
        painter.fillPath(path, *fillColor);
    // The stroke goes on after the fill so that it lies on top where they overlap; a width of zero
    // or less draws no stroke.
    if (strokeColor && strokeColor->alpha() > 0 && stroke.width > 0)
        painter.fillPath(mapkit::strokedOutline(path, stroke), *strokeColor);
    painter.restore();
}

void WeftOverlay::styleShapeRenderer(mapkit::OverlayPathRenderer &renderer,
                                     const std::optional<QColor> &fillColor) const
{
    if (isHidden) {
        renderer.strokeColor = QColor(Qt::transparent);
        renderer.lineWidth = 0;
    } else {
        renderer.strokeColor = strokeColor;
        renderer.fillColor = fillColor;
        renderer.lineWidth = lineWidth;
    }
}

} // namespace cartobridge
