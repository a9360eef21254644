/*
 * Turns a polyline record into a map overlay that can be drawn, measured against taps and painted
 * into a snapshot. fromRecord settles the final points first, because the constructor hands them
 * to the MapPolyline base and also keeps them in coordinates. Distances are measured on the base's
 * points, while snapshots project coordinates. makeRenderer and drawInSnapshot make the same
 * choice between a gradient and a single colour, so a change to that rule belongs in both.
 */
#include "cartobridge/native/weftpolyline.h"

#include "cartobridge/native/colorfromargb.h"
#include "cartobridge/native/platformgeo.h"
#include "platform/mapkit/gradientstroke.h"
#include "platform/mapkit/mapsnapshotter.h"

#include <QPainterPath>

#include <algorithm>

namespace cartobridge {

namespace {

Qt::PenCapStyle toCap(PlatformLineCap cap)
{
    // Round leaves the switch and shares the final return, so a value outside the enum also ends
    // as a round cap. toJoin works in the same way.
    switch (cap) {
    case PlatformLineCap::butt:
        return Qt::FlatCap;
    case PlatformLineCap::square:
        return Qt::SquareCap;
    case PlatformLineCap::round:
        break;
    }
    return Qt::RoundCap;
}

Qt::PenJoinStyle toJoin(PlatformLineJoin join)
{
    switch (join) {
    case PlatformLineJoin::miter:
        return Qt::MiterJoin;
    case PlatformLineJoin::bevel:
        return Qt::BevelJoin;
    case PlatformLineJoin::round:
        break;
    }
    return Qt::RoundJoin;
}

} // namespace

// The base is initialised from points before the member initialiser moves them away.
WeftPolyline::WeftPolyline(std::vector<mapkit::Coordinate> points)
    : mapkit::MapPolyline(points), coordinates(std::move(points))
{
}

std::shared_ptr<WeftPolyline> WeftPolyline::fromRecord(const PlatformPolyline &record)
{
    std::vector<mapkit::Coordinate> points;
    points.reserve(record.coordinates.size());
    for (const auto &p : record.coordinates)
        points.push_back(toCoordinate(p));
    // A great circle needs two ends, so shorter lines pass through unchanged. The denser list
    // replaces the original, and the record's own points are not kept apart.
    if (record.isGeodesic && points.size() >= 2)
        points = mapkit::geodesicPoints(points);
    auto line = std::make_shared<WeftPolyline>(std::move(points));
    line->id = record.id;
    line->strokeColor = colorFromArgb(record.strokeColorArgb);
    line->lineWidth = record.lineWidth;
    line->lineCapType = toCap(record.lineCap);
    line->lineJoinType = toJoin(record.lineJoin);
    line->dashPattern = record.lineDashPattern;
    // With fewer than two colours gradientColors stays unset and the line is drawn in strokeColor.
    if (record.gradientColorsArgb && record.gradientColorsArgb->size() >= 2) {
        std::vector<QColor> colors;
        for (std::int64_t argb : *record.gradientColorsArgb)
            colors.push_back(colorFromArgb(argb));
        line->gradientColors = std::move(colors);
    }
    line->isHidden = record.isHidden;
    line->isConsumingTapEvents = record.consumeTapEvents;
    line->zIndex = record.zIndex;
    line->overlayLevel = toOverlayLevel(record.level);
    return line;
}

// Projects the point onto each segment in map points and keeps the smallest distance in metres.
// For a segment from (0, 0) to (10, 0) and the point (4, 3), t is 40 / 100 = 0.4 and the closest
// spot is (4, 0); for (-5, 3), t is -0.5, so the start is used.
double WeftPolyline::distanceInMeters(mapkit::MapPoint point) const
{
    const auto &p = points();
    if (p.size() < 2)
        return kFarAway;
    double best = kFarAway;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const mapkit::MapPoint a = p[i], b = p[i + 1];
        // A segment without length would make t zero divided by zero. A line whose points all
        // coincide therefore returns kFarAway, like one that is too short.
        if (a == b)
            continue;
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double t = ((point.x - a.x) * ex + (point.y - a.y) * ey) / (ex * ex + ey * ey);
        const mapkit::MapPoint closest = t < 0 ? a : t > 1 ? b : mapkit::MapPoint{a.x + t * ex, a.y + t * ey};
        best = std::min(best, mapkit::metersBetweenMapPoints(closest, point));
    }
    return best;
}

double WeftPolyline::tapTolerance() const
{
    // Widths up to 16 give 8; a width of 20 gives 10.
    return std::max(lineWidth * 0.5, 8.0);
}

namespace {

// Spreads n gradient stops evenly from 0 to 1: three give 0, 0.5 and 1. Callers pass two or more,
// since n = 1 would divide zero by zero.
std::vector<double> locationsFor(std::size_t n)
{
    std::vector<double> locations;
    for (std::size_t i = 0; i < n; ++i)
        locations.push_back(static_cast<double>(i) / static_cast<double>(n - 1));
    return locations;
}

} // namespace

std::unique_ptr<mapkit::OverlayRenderer> WeftPolyline::makeRenderer() const
{
    auto self = std::static_pointer_cast<const mapkit::MapPolyline>(shared_from_this());
    std::unique_ptr<mapkit::PolylineRenderer> renderer;
    const bool graded = gradientColors && gradientColors->size() >= 2;
    if (graded) {
        auto gradient = std::make_unique<mapkit::GradientPolylineRenderer>(self);
        // Set before the move below, after which the object is held only as a PolylineRenderer.
        gradient->setColors(*gradientColors, locationsFor(gradientColors->size()));
        renderer = std::move(gradient);
    } else {
        renderer = std::make_unique<mapkit::PolylineRenderer>(self);
    }
    if (isHidden) {
        renderer->strokeColor = QColor(Qt::transparent);
        renderer->lineWidth = 0;
        return renderer;
    }
    // A graded line takes its colours from setColors, so strokeColor is left alone.
    if (!graded)
        renderer->strokeColor = strokeColor;
    renderer->lineWidth = lineWidth;
    renderer->lineDashPattern = dashPattern.value_or(std::vector<double>{});
    renderer->lineJoin = lineJoinType;
    renderer->lineCap = lineCapType;
    return renderer;
}

void WeftPolyline::drawInSnapshot(const mapkit::MapSnapshot &snapshot, QPainter &painter) const
{
    if (isHidden || coordinates.empty())
        return;
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(coordinates.size()));
    for (const auto &c : coordinates)
        points.append(snapshot.pointForCoordinate(c));
    const mapkit::StrokeStyle style{lineWidth, lineCapType, lineJoinType,
                                    dashPattern.value_or(std::vector<double>{})};
    // A gradient needs two points to run between; a single point goes on to the plain branch,
    // whatever its colours.
    if (gradientColors && gradientColors->size() >= 2 && coordinates.size() >= 2) {
        QGradientStops stops;
        const auto locations = locationsFor(gradientColors->size());
        for (std::size_t i = 0; i < locations.size(); ++i)
            stops.append({locations[i], (*gradientColors)[i]});
        mapkit::paintGradientPolyline(painter, points, stops, style);
        return;
    }
    QPainterPath path;
    path.addPolygon(points);
    // No fill is passed, because filling an open path would close it and colour the area between
    // its ends.
    paintShapeLayer(painter, path, std::nullopt, strokeColor, style);
}

} // namespace cartobridge
