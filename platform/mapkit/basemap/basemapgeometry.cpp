/*
 * Turns decoded grid shapes into painter paths in map points, thinned to a tolerance, each with a
 * bounding box. Those boxes let the later steps skip shapes cheaply: clippedTo() cuts a full
 * geometry down to a window, and draw() paints only what meets the visible part. Polygons and
 * lines take separate routes throughout, because a cut polygon must stay closed to be filled while
 * a cut line may fall into several runs.
 */
#include "platform/mapkit/basemap/basemapgeometry.h"

#include <QPainter>

#include <cmath>

namespace mapkit {

namespace {

// Map points per grid step: 1 << 4 = 16.
constexpr double gridScale = 1 << basemapGridShift;

// Douglas-Peucker over one ring or line, iterative so a long coast cannot exhaust the stack.
std::vector<QPointF> simplified(const BaseMapData::Ring &ring, double tolerance)
{
    const std::size_t n = ring.size();
    std::vector<QPointF> points(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = QPointF(ring[i].x * gridScale, ring[i].y * gridScale);
    // A tolerance of one grid step or less returns all the points. The size test also keeps empty
    // input away from front() and n - 1 below.
    if (n < 3 || tolerance <= gridScale)
        return points;

    std::vector<char> keep(n, 0);
    // Both ends always stay, so lines that share an end point still meet after simplification.
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
    const double tolerance2 = tolerance * tolerance;
    while (!stack.empty()) {
        // A copy, since pop_back() destroys the element.
        const auto [first, last] = stack.back();
        stack.pop_back();
        const QPointF a = points[first];
        const QPointF ab = points[last] - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        // Below any real distance, so a span without inner points fails the tolerance test and is
        // left alone.
        double worst = -1;
        std::size_t worstIndex = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const QPointF ap = points[i] - a;
            double distance2;
            // The span starts and ends on the same spot, as a ring that repeats its first point
            // does. There is no line to measure from, so the distance to that spot is used.
            if (length2 == 0) {
                distance2 = QPointF::dotProduct(ap, ap);
            } else {
                // Squared distance to the line through both ends, with no square root. For ab =
                // (100, 0) and ap = (50, 30), cross is 3000 and 3000 * 3000 / 10000 = 900, which
                // is 30 squared; a tolerance of 20 (400) keeps the point.
                const double cross = ab.x() * ap.y() - ab.y() * ap.x();
                distance2 = cross * cross / length2;
            }
            if (distance2 > worst) {
                worst = distance2;
                worstIndex = i;
            }
        }
        // The farthest point stays and splits the span in two. Otherwise every point between the
        // ends is dropped.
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

// The ring must not be empty, as front() is read first. The parser's minimum point counts ensure
// that.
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
            // Only holes can be dropped here: an outline that passed the test above measures at
            // least twice the tolerance in one direction.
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
        // The ends survive simplification, so this skips only input that had fewer than two
        // points. Short lines are not filtered by size.
        if (points.size() < 2)
            continue;
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
        out.push_back({boundsOf(line), std::move(path)});
    }
    return out;
}

// Sutherland-Hodgman against each side of the window. The cut ring runs along the window's
// edges where the shape left it, which only shows outside the view.
QPolygonF clipRing(const QPolygonF &ring, const QRectF &window)
{
    QPolygonF current = ring;
    const auto pass = [&](auto inside, auto cross) {
        QPolygonF out;
        if (current.isEmpty())
            return;
        // Starting from the last point makes the closing edge the first one tested.
        QPointF previous = current.last();
        bool previousInside = inside(previous);
        for (const QPointF &point : std::as_const(current)) {
            const bool pointInside = inside(point);
            if (pointInside != previousInside)
                out.append(cross(previous, point));
            if (pointInside)
                out.append(point);
            previous = point;
            previousInside = pointInside;
        }
        current = std::move(out);
    };
    // The point where edge a-b meets a vertical side: from (0, 0) to (10, 20) at x = 5 gives y =
    // 10. It is called only when a and b lie on opposite sides, so b.x() - a.x() is not zero; atY
    // relies on the same.
    const auto atX = [](QPointF a, QPointF b, double x) {
        return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
    const auto atY = [](QPointF a, QPointF b, double y) {
        return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
    const double left = window.left(), right = window.right(), top = window.top(), bottom = window.bottom();
    // Each pass cuts what the one before left, so after four the ring lies within all sides.
    pass([&](QPointF p) { return p.x() >= left; }, [&](QPointF a, QPointF b) { return atX(a, b, left); });
    pass([&](QPointF p) { return p.x() <= right; }, [&](QPointF a, QPointF b) { return atX(a, b, right); });
    pass([&](QPointF p) { return p.y() >= top; }, [&](QPointF a, QPointF b) { return atY(a, b, top); });
    pass([&](QPointF p) { return p.y() <= bottom; }, [&](QPointF a, QPointF b) { return atY(a, b, bottom); });
    return current;
}

// The shapes that meet the window: whole when inside it, otherwise cut by `cut`.
template<typename Cut>
std::vector<BaseMapGeometry::Shape> clipShapes(const std::vector<BaseMapGeometry::Shape> &shapes,
                                               const QRectF &window, Cut cut)
{
    std::vector<BaseMapGeometry::Shape> out;
    for (const auto &shape : shapes) {
        if (!shape.bounds.intersects(window))
            continue;
        if (window.contains(shape.bounds)) {
            out.push_back(shape);
            continue;
        }
        QPainterPath path = cut(shape.path);
        // A line's path can reach past these bounds because clipLine keeps whole segments. The
        // result is therefore meant for views inside the window.
        if (!path.isEmpty())
            out.push_back({shape.bounds & window.adjusted(-1, -1, 1, 1), std::move(path)});
    }
    return out;
}

QPainterPath clipPolygon(const QPainterPath &polygon, const QRectF &window)
{
    // Outline and holes are cut one by one but go back into one path, so the fill rule still
    // applies. If a hole covers the whole window, both become the window rectangle and odd-even
    // filling leaves it blank.
    QPainterPath path;
    path.setFillRule(polygon.fillRule());
    for (const QPolygonF &ring : polygon.toSubpathPolygons()) {
        const QPolygonF cut = clipRing(ring, window);
        if (cut.size() >= 3) {
            path.addPolygon(cut);
            path.closeSubpath();
        }
    }
    return path;
}

// Keeps the runs of segments that come near the window; a segment is kept whole.
QPainterPath clipLine(const QPainterPath &lines, const QRectF &window)
{
    QPainterPath path;
    for (const QPolygonF &line : lines.toSubpathPolygons()) {
        bool drawing = false;
        for (qsizetype i = 1; i < line.size(); ++i) {
            // Grown because a level or upright segment has an empty box, which intersects nothing.
            // The box is tested rather than the segment, so a diagonal passing near a corner may
            // be kept.
            const QRectF segment = QRectF(line[i - 1], line[i]).normalized().adjusted(-1, -1, 1, 1);
            if (!segment.intersects(window)) {
                drawing = false;
                continue;
            }
            // A new run starts after a gap; without this a straight stroke would bridge the
            // skipped segments.
            if (!drawing)
                path.moveTo(line[i - 1]);
            path.lineTo(line[i]);
            drawing = true;
        }
    }
    return path;
}

} // namespace

// Leaves this geometry as it is, so the next window can be cut from the full shapes again.
BaseMapGeometry BaseMapGeometry::clippedTo(const QRectF &window) const
{
    BaseMapGeometry out;
    const auto polygon = [&](const QPainterPath &path) { return clipPolygon(path, window); };
    const auto line = [&](const QPainterPath &path) { return clipLine(path, window); };
    out.m_land = clipShapes(m_land, window, polygon);
    out.m_water = clipShapes(m_water, window, polygon);
    out.m_countryBorders = clipShapes(m_countryBorders, window, line);
    out.m_stateBorders = clipShapes(m_stateBorders, window, line);
    return out;
}

// The points are copied into paths, so `data` is not needed afterwards.
BaseMapGeometry::BaseMapGeometry(const BaseMapData &data, double tolerance)
    : m_land(polygons(data.land, tolerance))
    , m_water(polygons(data.water, tolerance))
    , m_countryBorders(lines(data.countryBorders, tolerance))
    , m_stateBorders(lines(data.stateBorders, tolerance))
{
}

void BaseMapGeometry::draw(QPainter &painter, const std::vector<Shape> &shapes, const QRectF &visible)
{
    // Shapes are painted in list order, with the box test sparing the painter those out of view.
    for (const Shape &shape : shapes) {
        if (shape.bounds.intersects(visible))
            painter.drawPath(shape.path);
    }
}

} // namespace mapkit
