/*
 * Works out where an annotation's view lies and paints it there. frameAt combines the virtual size
 * and intrinsicOffset with the owner's offset, and paint then fills the frame it is given: with
 * the plain image, a marker balloon or the user's dot. Balloons are drawn once per look into a
 * process-wide cache that has no lock, so they must be painted from one thread.
 */
#include "platform/mapkit/annotationview.h"

#include "platform/mapkit/mapannotation.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace mapkit {

namespace {

constexpr QSizeF kMarkerSize(30, 40);
const QColor kDefaultMarkerTint(0xff, 0x3b, 0x30);

// For 30 by 40 the circle has radius 14 around (15, 15) and the tip ends at y 39, leaving a point
// of margin for the outline and shadow. The tip's upper corners lie inside the circle, so the
// union has one unbroken outline.
QPainterPath balloonPath(QSizeF size)
{
    const double r = size.width() / 2 - 1;
    const QPointF centre(size.width() / 2, r + 1);
    QPainterPath path;
    path.addEllipse(centre, r, r);
    QPainterPath tip;
    tip.moveTo(centre.x() - r * 0.62, centre.y() + r * 0.7);
    tip.lineTo(centre.x(), size.height() - 1);
    tip.lineTo(centre.x() + r * 0.62, centre.y() + r * 0.7);
    tip.closeSubpath();
    return path.united(tip);
}

} // namespace

AnnotationView::AnnotationView(QString reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier))
{
}

AnnotationView::~AnnotationView() = default;

void AnnotationView::setAnnotation(std::shared_ptr<MapAnnotation> annotation)
{
    m_annotation = std::move(annotation);
}

QSizeF AnnotationView::size() const
{
    // Without an image this is QSizeF's default, -1 by -1, which isEmpty() reports as empty.
    if (image.isNull())
        return {};
    return image.deviceIndependentSize();
}

QRectF AnnotationView::frameAt(QPointF annotationPoint) const
{
    // An unselected marker at (100, 200) with no centre offset has its middle at (100, 180) and
    // its frame from (85, 160) to (115, 200). Selected, it grows to 39 by 52 and the bottom edge
    // stays at 200.
    const QSizeF s = size();
    const QPointF centre = annotationPoint + centerOffset + intrinsicOffset();
    return {centre.x() - s.width() / 2, centre.y() - s.height() / 2, s.width(), s.height()};
}

void AnnotationView::paint(QPainter &painter, const QRectF &frame) const
{
    if (!image.isNull())
        painter.drawImage(frame, image);
}

QSizeF MarkerAnnotationView::size() const
{
    return selected ? kMarkerSize * 1.3 : kMarkerSize;
}

QPointF MarkerAnnotationView::intrinsicOffset() const
{
    // The balloon's tip, not its middle, marks the spot.
    return {0, -size().height() / 2};
}

QImage MarkerAnnotationView::balloonImage(qreal devicePixelRatio) const
{
    const QColor tint = markerTintColor.value_or(kDefaultMarkerTint);
    const QColor glyphTint = glyphTintColor.value_or(Qt::white);
    // Everything the drawing below depends on must be in the key, or different looks would share
    // an image. A symbol enters by name alone, so one name must mean one path.
    const QString key = QString::number(tint.rgba64(), 16) + QLatin1Char('|')
        + QString::number(glyphTint.rgba64(), 16) + QLatin1Char('|')
        + glyphText.value_or(QString()) + QLatin1Char('|')
        + (glyphImage ? glyphImage->name : QString()) + QLatin1Char('|')
        + QString::number(selected) + QLatin1Char('|') + QString::number(devicePixelRatio);
    static QHash<QString, QImage> cache;
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    const QSizeF s = size();
    // At ratio 2 this is 60 by 80 pixels for 30 by 40 points. The ratio is set before the painter
    // starts so that drawing is in points, and the fill is needed because a new QImage is
    // uninitialised.
    QImage image((s * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath balloon = balloonPath(s);
    p.fillPath(balloon.translated(0, 1), QColor(0, 0, 0, 50));
    p.fillPath(balloon, tint);
    p.setPen(QPen(tint.darker(130), 1));
    p.drawPath(balloon);
    const double r = s.width() / 2 - 1;
    // With radius 14 the box starts at (5.2, 5.2) and is 19.6 wide, centred on the circle and not
    // on the whole balloon.
    const QRectF glyphBox(s.width() / 2 - r * 0.7, 1 + r * 0.3, r * 1.4, r * 1.4);
    if (glyphImage) {
        p.save();
        p.translate(glyphBox.topLeft());
        p.scale(glyphBox.width() / 24, glyphBox.height() / 24);
        p.fillPath(glyphImage->path, glyphTint);
        p.restore();
    } else if (glyphText && !glyphText->isEmpty()) {
        QFont font;
        // At radius 14, one or two UTF-16 units get 13 pixels and longer text 10.
        font.setPixelSize(static_cast<int>(r * (glyphText->size() > 2 ? 0.75 : 0.95)));
        font.setBold(true);
        p.setFont(font);
        p.setPen(glyphTint);
        p.drawText(glyphBox, Qt::AlignCenter, *glyphText);
    } else {
        p.setBrush(glyphTint);
        p.setPen(Qt::NoPen);
        p.drawEllipse(glyphBox.center(), r * 0.28, r * 0.28);
    }
    p.end();
    // Cleared before the insert, so the new image survives; the cache holds at most 513.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, image);
    return image;
}

void MarkerAnnotationView::paint(QPainter &painter, const QRectF &frame) const
{
    painter.drawImage(frame, balloonImage(painter.device()->devicePixelRatioF()));
}

UserLocationView::UserLocationView() : AnnotationView(QStringLiteral("userLocation")) { }

void UserLocationView::paint(QPainter &painter, const QRectF &frame) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 122, 255, 50));
    // The translucent disc fills the 22-point frame; the radii 8 and 6 below leave a white ring
    // two points wide.
    painter.drawEllipse(frame);
    painter.setBrush(Qt::white);
    painter.drawEllipse(frame.center(), 8, 8);
    painter.setBrush(QColor(0, 122, 255));
    painter.drawEllipse(frame.center(), 6, 6);
    painter.restore();
}

} // namespace mapkit
