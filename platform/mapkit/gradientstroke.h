#pragma once

#include <QGradientStops>
#include <QPolygonF>

#include <vector>

class QPainter;

namespace mapkit {

// How a line is stroked; dash and gap lengths are in points, not in line widths.
struct StrokeStyle
{
    double width = 1.0;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    std::vector<double> dashPattern;
};

// Paints an open line whose colours run along its whole drawn length: the stop at 0.5 falls
// where half the length is reached, however the points are spaced, and dashes carry the
// gradient across their gaps. Draws nothing for a line of no length.
void paintGradientPolyline(QPainter &painter, const QPolygonF &points, const QGradientStops &stops,
                           const StrokeStyle &style);

// The outline of the line stroked with the style, dashes included.
QPainterPath strokedOutline(const QPainterPath &path, const StrokeStyle &style);

} // namespace mapkit
