/*
 * Turns a circle record into a map overlay that can be hit-tested, rendered on the live map and
 * painted into a snapshot. The live map draws through a renderer, while a snapshot is painted
 * directly, with the radius converted from metres to snapshot units.
 */
#include "cartobridge/native/weftcircle.h"

#include "cartobridge/native/colorfromargb.h"
#include "cartobridge/native/platformgeo.h"
#include "platform/mapkit/mapsnapshotter.h"

#include <QPainterPath>

#include <cmath>

namespace cartobridge {

WeftCircle::WeftCircle(mapkit::Coordinate center, double radius) : mapkit::MapCircle(center, radius)
{
}

std::shared_ptr<WeftCircle> WeftCircle::fromRecord(const PlatformCircle &record)
{
    auto circle = std::make_shared<WeftCircle>(toCoordinate(record.center), record.radius);
    circle->strokeColor = colorFromArgb(record.strokeColorArgb);
    circle->fillColor = colorFromArgb(record.fillColorArgb);
    circle->isConsumingTapEvents = record.consumeTapEvents;
    circle->lineWidth = record.lineWidth;
    circle->id = record.id;
    circle->isHidden = record.isHidden;
    circle->zIndex = record.zIndex;
    circle->overlayLevel = toOverlayLevel(record.level);
    return circle;
}

bool WeftCircle::containsCoordinate(mapkit::Coordinate coordinate) const
{
    return mapkit::metersBetween(this->coordinate(), coordinate) <= radius();
}

std::unique_ptr<mapkit::OverlayRenderer> WeftCircle::makeRenderer() const
{
    // shared_from_this needs the circle to be owned by a shared_ptr already, as one from
    // fromRecord is; on a plain stack object it would throw.
    auto renderer = std::make_unique<mapkit::CircleRenderer>(
        std::static_pointer_cast<const mapkit::MapCircle>(shared_from_this()));
    styleShapeRenderer(*renderer, fillColor);
    return renderer;
}

void WeftCircle::drawInSnapshot(const mapkit::MapSnapshot &snapshot, QPainter &painter) const
{
    if (isHidden)
        return;
    // The drawn radius is the vertical distance between the centre and a point one radius to the
    // north. A radius of 1113.2 m gives 1113.2 / 111320 = 0.01 degrees of latitude.
    const QPointF c = snapshot.pointForCoordinate(coordinate());
    // 111320 metres to a degree of latitude, as the snapshot drawing has always measured.
    const QPointF e = snapshot.pointForCoordinate(
        {coordinate().latitude + radius() / 111320.0, coordinate().longitude});
    // The absolute value keeps the radius positive whichever way the snapshot's y axis runs.
    const double r = std::abs(c.y() - e.y());
    QPainterPath path;
    path.addEllipse(c, r, r);
    paintShapeLayer(painter, path, fillColor, strokeColor, {lineWidth, Qt::FlatCap, Qt::MiterJoin, {}});
}

} // namespace cartobridge
