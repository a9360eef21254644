#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <algorithm>

namespace ui {

// The raster engine hands a picture drawn over more than about a hundred lines of pixels to its
// thread pool, and waits for it. For a widget's worth of lines, waking the pool and waiting costs
// more than the copy it shares out: a card's middle or a scroll bar's groove drawn whole took
// about a third of a scroll step. Drawn in bands of at most this many lines, it stays on the
// painting thread.
constexpr int kPixelLinesPerDraw = 64;

// The pixel ratio of what `painter` fills: the screen's, or that of a picture a widget is rendered
// into, which a widget's own ratio does not tell.
inline qreal targetPixelRatio(const QPainter &painter)
{
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    return target ? target->devicePixelRatio() : 1.0;
}

// Calls draw(band) for the bands of `area`, top to bottom, each at most kPixelLinesPerDraw lines of
// pixels tall at `pixelRatio`.
template<typename Draw>
void forEachBand(const QRect &area, qreal pixelRatio, Draw draw)
{
    const int band = std::max(1, int(kPixelLinesPerDraw / pixelRatio));
    for (int top = area.top(); top <= area.bottom(); top += band)
        draw(QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)));
}

// Draws `picture` with its top left corner at `at`, where it lies inside `exposed`, a band at a
// time.
inline void drawInBands(QPainter &painter, const QPoint &at, const QPixmap &picture, const QRect &exposed)
{
    const QRect area = QRect(at, picture.deviceIndependentSize().toSize()) & exposed;
    forEachBand(area, targetPixelRatio(painter), [&](const QRect &band) {
        painter.save();
        painter.setClipRect(band, Qt::IntersectClip);
        painter.drawPixmap(at, picture);
        painter.restore();
    });
}

} // namespace ui
