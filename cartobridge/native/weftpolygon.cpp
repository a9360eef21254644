/*
 * Turns a polygon record into a map overlay that can be drawn in two ways. fromRecord builds the
 * object and copies the style onto it; the map then draws it through the renderer from
 * makeRenderer, while a snapshot calls drawInSnapshot, which projects the rings itself. Hit tests
 * ask the MapPolygon base and snapshots read this class's own rings, so the two must describe the
 * same shape.
 */
#include "cartobridge/native/weftpolygon.h"

#include "cartobridge/native/colorfromargb.h"
#include "cartobridge/native/platformgeo.h"
#include "platform/mapkit/mapsnapshotter.h"

#include <QPainterPath>

namespace cartobridge {

namespace {

std::vector<std::shared_ptr<const mapkit::MapPolygon>> holePolygons(
    const std::vector<std::vector<mapkit::Coordinate>> &holes)
{
    std::vector<std::shared_ptr<const mapkit::MapPolygon>> out;
    for (const auto &hole : holes)
        out.push_back(std::make_shared<mapkit::MapPolygon>(hole));
    return out;
}

std::vector<mapkit::Coordinate> toCoordinates(const std::vector<PlatformCoordinate> &points)
{
    std::vector<mapkit::Coordinate> out;
    out.reserve(points.size());
    for (const auto &p : points)
        out.push_back(toCoordinate(p));
    return out;
}

} // namespace

// Bases are initialised before members, so MapPolygon reads outline and holes before the moves
// empty them.
WeftPolygon::WeftPolygon(std::vector<mapkit::Coordinate> outline,
                         std::vector<std::vector<mapkit::Coordinate>> holes)
    : mapkit::MapPolygon(outline, holePolygons(holes))
    , coordinates(std::move(outline))
    , interiorRings(std::move(holes))
{
}

std::shared_ptr<WeftPolygon> WeftPolygon::fromRecord(const PlatformPolygon &record)
{
    std::vector<std::vector<mapkit::Coordinate>> holes;
    for (const auto &ring : record.interiorPolygons) {
        if (!ring.empty())
            holes.push_back(toCoordinates(ring));
    }
    auto polygon = std::make_shared<WeftPolygon>(toCoordinates(record.coordinates), std::move(holes));
    polygon->strokeColor = colorFromArgb(record.strokeColorArgb);
    polygon->fillColor = colorFromArgb(record.fillColorArgb);
    polygon->isConsumingTapEvents = record.consumeTapEvents;
    polygon->lineWidth = record.lineWidth;
    polygon->id = record.id;
    polygon->isHidden = record.isHidden;
    polygon->zIndex = record.zIndex;
    polygon->overlayLevel = toOverlayLevel(record.level);
    return polygon;
}

bool WeftPolygon::containsCoordinate(mapkit::Coordinate coordinate) const
{
    return containsMapPoint(mapkit::mapPointForCoordinate(coordinate));
}

// shared_from_this needs an owning shared_ptr, as fromRecord makes; on a polygon held in any other
// way it throws std::bad_weak_ptr.
std::unique_ptr<mapkit::OverlayRenderer> WeftPolygon::makeRenderer() const
{
    auto renderer = std::make_unique<mapkit::PolygonRenderer>(
        std::static_pointer_cast<const mapkit::MapPolygon>(shared_from_this()));
    styleShapeRenderer(*renderer, fillColor);
    return renderer;
}

void WeftPolygon::drawInSnapshot(const mapkit::MapSnapshot &snapshot, QPainter &painter) const
{
    if (isHidden || coordinates.empty())
        return;
    QPainterPath path;
    // With even-odd filling a hole inside the outline stays unpainted whichever way its points
    // wind: a ray from within it crosses both hole and outline, and two crossings count as
    // outside.
    path.setFillRule(Qt::OddEvenFill);
    // Calls ring.front(), so a ring must have at least one point; both uses below are guarded by
    // an empty check.
    const auto addRing = [&](const std::vector<mapkit::Coordinate> &ring) {
        path.moveTo(snapshot.pointForCoordinate(ring.front()));
        for (std::size_t i = 1; i < ring.size(); ++i)
            path.lineTo(snapshot.pointForCoordinate(ring[i]));
        path.closeSubpath();
    };
    addRing(coordinates);
    for (const auto &hole : interiorRings) {
        if (!hole.empty())
            addRing(hole);
    }
    paintShapeLayer(painter, path, fillColor, strokeColor,
                    {lineWidth, Qt::RoundCap, Qt::RoundJoin, {}});
}

} // namespace cartobridge
