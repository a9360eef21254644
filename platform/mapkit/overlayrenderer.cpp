/*
 * Paints map overlays into a QPainter. Shape renderers build their outline once in map points,
 * keep it, and let the painter's map-to-view transform place it each frame. The gradient line
 * converts its points to view coordinates itself, and the tile renderer works out a zoom level and
 * asks the context's loader for each tile in view. These draw methods multiply their alpha into
 * the painter's opacity and wrap their changes in save and restore, so the caller's painter state
 * survives.
 */
#include "platform/mapkit/overlayrenderer.h"

#include "platform/mapkit/tileloader.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mapkit {

OverlayRenderer::OverlayRenderer(std::shared_ptr<const MapOverlay> overlay)
    : m_overlay(std::move(overlay))
{
}

OverlayRenderer::~OverlayRenderer() = default;

void OverlayRenderer::draw(QPainter &, const MapDrawContext &) const { }

// The first call builds the path through the subclass and later calls reuse it for the renderer's
// whole life. Call it only on a fully constructed object, because createPath() is virtual.
const QPainterPath &OverlayPathRenderer::path() const
{
    if (!m_path)
        m_path = createPath();
    return *m_path;
}

void OverlayPathRenderer::draw(QPainter &painter, const MapDrawContext &context) const
{
    // A missing colour, a fully transparent one or a zero line width counts as nothing to paint,
    // so the early return also skips building the path.
    const bool fills = fillColor && fillColor->alpha() > 0;
    const bool strokes = strokeColor && strokeColor->alpha() > 0 && lineWidth > 0;
    if (!fills && !strokes)
        return;
    painter.save();
    // Multiplied, not assigned, so an opacity set by the caller still counts: 0.5 outside and 0.5
    // here paint at 0.25.
    painter.setOpacity(painter.opacity() * alpha);
    // True combines this transform with the one already on the painter instead of replacing it.
    painter.setTransform(context.mapToView, true);
    if (strokes) {
        QPen pen(*strokeColor, lineWidth, Qt::SolidLine, lineCap, lineJoin);
        // The path is scaled by the map transform but a cosmetic pen is not, which keeps the line
        // equally wide at every zoom.
        pen.setCosmetic(true);
        pen.setMiterLimit(10);
        if (!lineDashPattern.empty()) {
            QList<qreal> dashes;
            // Qt measures dashes in pen widths: a 10 point dash on a 4 point line becomes 2.5. The
            // division needs the positive width that `strokes` has checked.
            for (double d : lineDashPattern)
                dashes.append(d / lineWidth);
            pen.setDashPattern(dashes);
        }
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fills ? QBrush(*fillColor) : QBrush(Qt::NoBrush));
    painter.drawPath(path());
    painter.restore();
}

CircleRenderer::CircleRenderer(std::shared_ptr<const MapCircle> circle)
    : OverlayPathRenderer(std::move(circle))
{
}

QPainterPath CircleRenderer::createPath() const
{
    const MapRect r = overlay()->boundingMapRect();
    QPainterPath path;
    path.addEllipse(QRectF(r.x, r.y, r.width, r.height));
    return path;
}

PolygonRenderer::PolygonRenderer(std::shared_ptr<const MapPolygon> polygon)
    : OverlayPathRenderer(std::move(polygon))
{
}

namespace {

void addRing(QPainterPath &path, const std::vector<MapPoint> &points, bool close)
{
    if (points.empty())
        return;
    path.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].x, points[i].y);
    if (close)
        path.closeSubpath();
}

} // namespace

QPainterPath PolygonRenderer::createPath() const
{
    const auto &polygon = static_cast<const MapPolygon &>(*overlay());
    QPainterPath path;
    // With the odd-even rule a hole stays empty whichever way its points run round.
    path.setFillRule(Qt::OddEvenFill);
    addRing(path, polygon.points(), true);
    for (const auto &hole : polygon.interiorPolygons())
        addRing(path, hole->points(), true);
    return path;
}

PolylineRenderer::PolylineRenderer(std::shared_ptr<const MapPolyline> polyline)
    : OverlayPathRenderer(std::move(polyline))
{
}

QPainterPath PolylineRenderer::createPath() const
{
    QPainterPath path;
    addRing(path, static_cast<const MapPolyline &>(*overlay()).points(), false);
    return path;
}

void GradientPolylineRenderer::setColors(const std::vector<QColor> &colors,
                                         const std::vector<double> &locations)
{
    m_stops.clear();
    // Pairs colours with locations up to the end of the shorter list; what is left of the longer
    // one is dropped.
    for (std::size_t i = 0; i < colors.size() && i < locations.size(); ++i)
        m_stops.append({locations[i], colors[i]});
}

void GradientPolylineRenderer::draw(QPainter &painter, const MapDrawContext &context) const
{
    if (m_stops.size() < 2 || !(lineWidth > 0))
        return;
    const auto &points = static_cast<const MapPolyline &>(*overlay()).points();
    QPolygonF view;
    view.reserve(static_cast<qsizetype>(points.size()));
    // Mapped by hand because the painter gets no map transform here, so the line width and dashes
    // passed below stay in view units.
    for (const MapPoint &p : points)
        view.append(context.mapToView.map(QPointF(p.x, p.y)));
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    paintGradientPolyline(painter, view, m_stops, {lineWidth, lineCap, lineJoin, lineDashPattern});
    painter.restore();
}

TileOverlayRenderer::TileOverlayRenderer(std::shared_ptr<const TileOverlay> overlay)
    : OverlayRenderer(std::move(overlay))
{
}

void TileOverlayRenderer::draw(QPainter &painter, const MapDrawContext &context) const
{
    const auto &tiles = static_cast<const TileOverlay &>(*overlay());
    if (!context.tiles || tiles.tileSize <= 0 || !(context.mapPointsPerPixel > 0))
        return;
    // The quotient is how many tiles would span the world at the current scale, and its base 2
    // logarithm is the zoom level. If about 1000 would fit, the logarithm is 9.97 and level 10 is
    // used.
    const int z = static_cast<int>(std::lround(
        std::log2(kWorldSize / (tiles.tileSize * context.mapPointsPerPixel))));
    // The limit of 30 keeps `1 << z` below within a 32-bit int.
    if (z < tiles.minimumZ || z > tiles.maximumZ || z < 0 || z > 30)
        return;
    const double tileMapSize = kWorldSize / std::ldexp(1.0, z);
    const MapRect visible = context.visibleMapRect;
    const int last = (1 << z) - 1;
    // Clamped to the tiles that exist, since the view may reach past the world's edge: at level 2
    // the indices run from 0 to 3.
    const int x0 = std::clamp(static_cast<int>(std::floor(visible.x / tileMapSize)), 0, last);
    const int x1 = std::clamp(static_cast<int>(std::floor(visible.maxX() / tileMapSize)), 0, last);
    const int y0 = std::clamp(static_cast<int>(std::floor(visible.y / tileMapSize)), 0, last);
    const int y1 = std::clamp(static_cast<int>(std::floor(visible.maxY() / tileMapSize)), 0, last);
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    painter.setTransform(context.mapToView, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const QImage image = context.tiles->tile(
                TileLoader::tileUrl(tiles.urlTemplate(), x, y, z, context.tileScale));
            // A tile not yet loaded leaves a gap in this pass; the call above has already queued
            // it where it can be requested.
            if (!image.isNull())
                painter.drawImage(QRectF(x * tileMapSize, y * tileMapSize, tileMapSize,
                                         tileMapSize),
                                  image);
        }
    }
    painter.restore();
}

} // namespace mapkit
