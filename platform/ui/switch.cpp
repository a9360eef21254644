/*
 * A checkable button that paints itself from its checked, enabled and focus states.
 * QAbstractButton handles the mouse and keyboard and calls nextCheckState() on a click, and that
 * is where a controlled switch parts from an ordinary one.
 */
#include "platform/ui/switch.h"

#include <QPainter>

namespace ui {

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QSize Switch::sizeHint() const
{
    return {52, 32};
}

bool Switch::hitButton(const QPoint &pos) const
{
    // The whole widget takes clicks, even where a layout has made it larger than the track.
    return rect().contains(pos);
}

void Switch::nextCheckState()
{
    // Worked out before setChecked(), after which the negation would give the opposite answer.
    const bool wanted = !isChecked();
    if (!m_controlled)
        setChecked(wanted);
    // An ordinary switch has already moved when this is emitted. A controlled one that is off
    // emits true and stays off until its owner calls setChecked(), which does not emit this signal
    // again.
    Q_EMIT changeRequested(wanted);
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const bool on = isChecked();
    const qreal opacity = isEnabled() ? 1.0 : 0.38;
    p.setOpacity(opacity);

    const QRectF track = QRectF(0, 0, 52, 32).translated((width() - 52) / 2.0, (height() - 32) / 2.0);
    // On: the highlight (primary) track with a white thumb. Off: a pale track with an outline
    // and a smaller outline-coloured thumb, as material switches draw it.
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(QPalette::Highlight));
        p.drawRoundedRect(track, 16, 16);
        p.setBrush(pal.color(QPalette::HighlightedText));
        // The centre lies 16 from the track's end, half its height, so a radius of 12 leaves an
        // even gap of 4 around the thumb.
        p.drawEllipse(QPointF(track.right() - 16, track.center().y()), 12, 12);
    } else {
        p.setPen(QPen(pal.color(QPalette::Mid), 2));
        p.setBrush(pal.color(QPalette::Midlight));
        // Half of the 2-wide pen falls outside its path, so the inset of 1 keeps the outline
        // within the 52 x 32 track.
        p.drawRoundedRect(track.adjusted(1, 1, -1, -1), 15, 15);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(QPalette::Mid));
        p.drawEllipse(QPointF(track.left() + 16, track.center().y()), 8, 8);
    }
    if (hasFocus()) {
        // Replaces the opacity set above rather than multiplying it.
        p.setOpacity(0.3);
        p.setPen(QPen(pal.color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 18, 18);
    }
}

} // namespace ui
