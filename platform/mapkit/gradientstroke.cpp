/*
 * Strokes polylines with a gradient that follows the line's length instead of a fixed direction.
 * The painter first measures the points and takes the outline of the whole styled line from
 * strokedOutline. Each segment is then filled as a broad band with its own linear gradient,
 * clipped to that outline, on an off-screen layer that is finally drawn onto the target.
 */
#include "platform/mapkit/gradientstroke.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>

namespace mapkit {

QPainterPath strokedOutline(const QPainterPath &path, const StrokeStyle &style)
{
    QPainterPathStroker stroker;
    stroker.setWidth(style.width);
    stroker.setCapStyle(style.cap);
    stroker.setJoinStyle(style.join);
    stroker.setMiterLimit(10);
    if (!style.dashPattern.empty() && style.width > 0) {
        // Qt measures dashes in line widths.
        QList<qreal> dashes;
        for (double d : style.dashPattern)
            dashes.append(d / style.width);
        stroker.setDashPattern(dashes);
    }
    return stroker.createStroke(path);
}

namespace {

QPointF unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

} // namespace

void paintGradientPolyline(QPainter &painter, const QPolygonF &points, const QGradientStops &stops,
                           const StrokeStyle &style)
{
    if (points.size() < 2)
        return;
    // Running length up to each point, from which every segment learns its share of the gradient.
    std::vector<double> lengths(points.size(), 0.0);
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF d = points[i] - points[i - 1];
        lengths[i] = lengths[i - 1] + std::hypot(d.x(), d.y());
    }
    const double total = lengths.back();
    if (!(total > 0))
        return;

    QPainterPath line;
    line.addPolygon(points);
    const QPainterPath outline = strokedOutline(line, style);

    // The segments' bands overlap at the corners; a layer in which each band replaces what lies
    // beneath keeps the overlap from doubling the alpha.
    const QRectF logical = painter.transform()
                               .mapRect(outline.boundingRect())
                               .adjusted(-1, -1, 1, 1)
                               .intersected(QRectF(QPointF(0, 0),
                                                   QSizeF(painter.device()->width(),
                                                          painter.device()->height())
                                                       / painter.device()->devicePixelRatioF()))
                               .toAlignedRect();
    if (logical.isEmpty())
        return;
    const qreal dpr = painter.device()->devicePixelRatioF();
    QImage layer((logical.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    // A new QImage has undefined contents, so it must be cleared before anything is drawn.
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        // The painter's own transform applies first, then the shift that brings the covered area
        // to the layer's origin.
        p.setTransform(painter.transform()
                       * QTransform::fromTranslate(-logical.x(), -logical.y()));
        p.setClipPath(outline);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Bands are wider than the stroke so that they cover its caps and corners; the outline
        // clip cuts them to the true shape, dashes included.
        const StrokeStyle band{2 * style.width + 2, Qt::RoundCap, Qt::RoundJoin, {}};
        for (qsizetype i = 0; i + 1 < points.size(); ++i) {
            if (!(lengths[i + 1] > lengths[i]))
                continue;
            const QPointF a = points[i], b = points[i + 1];
            QList<QPainterPath> shapes;
            QPainterPath segment(a);
            segment.lineTo(b);
            shapes.append(strokedOutline(segment, band));
            // A sharp mitre can reach beyond the bands, so its tip gets a shape of its own. The
            // search backwards skips points equal to the corner, which give no direction.
            if (style.join == Qt::MiterJoin) {
                for (qsizetype k = i - 1; k >= 0; --k) {
                    if (points[k] != a) {
                        QPainterPath wedge(a + unit(points[k] - a));
                        wedge.lineTo(a);
                        wedge.lineTo(a + unit(b - a));
                        shapes.append(strokedOutline(
                            wedge, StrokeStyle{style.width, Qt::FlatCap, Qt::MiterJoin, {}}));
                        break;
                    }
                }
            }
            // Extends the gradient line past the segment so that its ends fall on their shares of
            // the total. A segment 100 long covering 0.25 to 0.75 gets a gradient from -50 to 150,
            // putting its start at 50 / 200 = 0.25. Segments of no length were skipped because f
            // is a divisor.
            const double o = lengths[i] / total;
            const double f = (lengths[i + 1] - lengths[i]) / total;
            const QPointF s = b - a;
            QLinearGradient gradient(a - o * s / f, a + (1 - o) * s / f);
            gradient.setStops(stops);
            gradient.setSpread(QGradient::PadSpread);
            for (const QPainterPath &shape : shapes) {
                p.save();
                p.setClipPath(shape, Qt::IntersectClip);
                p.fillPath(shape, gradient);
                p.restore();
            }
        }
    }
    painter.save();
    // The layer was drawn with the transform already applied, so using it again would move the
    // line twice.
    painter.resetTransform();
    painter.drawImage(logical.topLeft(), layer);
    painter.restore();
}

} // namespace mapkit
