#include "platform/mapkit/basemap/basemapgeometry.h"

#include <QPainter>

#include <cmath>

namespace mapkit {

namespace {

constexpr double gridScale = 1 << basemapGridShift;

// Douglas-Peucker over one ring or line, iterative so a long coast cannot exhaust the stack.
std::vector<QPointF> simplified(const BaseMapData::Ring &ring, double tolerance)
{
    const std::size_t n = ring.size();
    std::vector<QPointF> points(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = QPointF(ring[i].x * gridScale, ring[i].y * gridScale);
    if (n < 3 || tolerance <= gridScale)
        return points;

    std::vector<char> keep(n, 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
    const double tolerance2 = tolerance * tolerance;
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        const QPointF a = points[first];
        const QPointF ab = points[last] - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        double worst = -1;
        std::size_t worstIndex = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const QPointF ap = points[i] - a;
            double distance2;
            if (length2 == 0) {
                distance2 = QPointF::dotProduct(ap, ap);
            } else {
                const double cross = ab.x() * ap.y() - ab.y() * ap.x();
                distance2 = cross * cross / length2;
            }
            if (distance2 > worst) {
                worst = distance2;
                worstIndex = i;
            }
        }
        if (worst > tolerance2) {
            keep[worstIndex] = 1;
            if (worstIndex - first > 1)
                stack.emplace_back(first, worstIndex);
            if (last - worstIndex > 1)
                stack.emplace_back(worstIndex, last);
        }
    }
    std::vector<QPointF> out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i])
            out.push_back(points[i]);
    return out;
}

QRectF boundsOf(const BaseMapData::Ring &ring)
{
    std::int32_t left = ring.front().x, right = left, top = ring.front().y, bottom = top;
    for (const auto &p : ring) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Grown by a grid step so that a straight north-south or east-west border is not an empty
    // rectangle that meets nothing.
    return QRectF(QPointF(left * gridScale, top * gridScale),
                  QPointF(right * gridScale, bottom * gridScale))
        .adjusted(-gridScale, -gridScale, gridScale, gridScale);
}

std::vector<BaseMapGeometry::Shape> polygons(const std::vector<BaseMapData::Polygon> &source,
                                             double tolerance)
{
    std::vector<BaseMapGeometry::Shape> out;
    for (const auto &polygon : source) {
        const QRectF bounds = boundsOf(polygon.front());
        // An island smaller than a pixel or two would only add a speck.
        if (bounds.width() < tolerance * 2 && bounds.height() < tolerance * 2)
            continue;
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const auto &ring : polygon) {
            const QRectF ringBounds = boundsOf(ring);
            if (ringBounds.width() < tolerance && ringBounds.height() < tolerance)
                continue;
            const auto points = simplified(ring, tolerance);
            if (points.size() < 3)
                continue;
            path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
            path.closeSubpath();
        }
        if (!path.isEmpty())
            out.push_back({bounds, std::move(path)});
    }
    return out;
}

std::vector<BaseMapGeometry::Shape> lines(const std::vector<BaseMapData::Ring> &source,
                                          double tolerance)
{
    std::vector<BaseMapGeometry::Shape> out;
    out.reserve(source.size());
    for (const auto &line : source) {
        const auto points = simplified(line, tolerance);
        if (points.size() < 2)
            continue;
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
        out.push_back({boundsOf(line), std::move(path)});
    }
    return out;
}

} // namespace

BaseMapGeometry::BaseMapGeometry(const BaseMapData &data, double tolerance)
    : m_land(polygons(data.land, tolerance))
    , m_water(polygons(data.water, tolerance))
    , m_countryBorders(lines(data.countryBorders, tolerance))
    , m_stateBorders(lines(data.stateBorders, tolerance))
{
}

void BaseMapGeometry::draw(QPainter &painter, const std::vector<Shape> &shapes, const QRectF &visible)
{
    for (const Shape &shape : shapes) {
        if (shape.bounds.intersects(visible))
            painter.drawPath(shape.path);
    }
}

} // namespace mapkit
