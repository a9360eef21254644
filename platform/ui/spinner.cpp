/*
 * Draws a turning arc whose shape depends only on a step counter. A timer advances the counter and
 * asks for a repaint; it starts when the widget is shown and stops when it is hidden, so the arc
 * resumes where it left off.
 */
#include "platform/ui/spinner.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ui {

Spinner::Spinner(QWidget *parent) : Spinner(36, QColor(), parent) {}

Spinner::Spinner(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 3600 steps of 16 ms make 57.6 s. That is exactly 48 turns at 300 degrees a second and
        // within about 0.01 radian of 22 cycles of the sweep, so the wrap to 0 shows no jump.
        m_step = (m_step + 1) % 3600;
        update();
    });
}

void Spinner::setDiameter(int diameter)
{
    m_diameter = diameter;
    // The size policy is fixed, so the layout must be told that the size hint has changed.
    updateGeometry();
    update();
}

void Spinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

QSize Spinner::minimumSizeHint() const
{
    return sizeHint();
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin(qMin(width(), height()), m_diameter);
    const qreal stroke = qMax(2.0, d / 10.0);
    // The pen straddles its path, so the box is inset by half a stroke: a diameter of 36 has a
    // stroke of 3.6 and a box 32.4 wide.
    const QRectF box((width() - d) / 2 + stroke / 2, (height() - d) / 2 + stroke / 2, d - stroke, d - stroke);

    // The arc grows and shrinks while the whole turns, as material spinners do.
    const qreal t = m_step * 16.0 / 1000.0;
    // Swings between 30 and 270 degrees, starting from 30 at step 0.
    const qreal sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(t * 2.4));
    const qreal start = -std::fmod(t * 300.0, 360.0);

    QPen pen(m_color.isValid() ? m_color : palette().color(QPalette::Highlight), stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // drawArc() counts in sixteenths of a degree, counter-clockwise when positive; the negative
    // values turn the arc clockwise.
    p.drawArc(box, int(start * 16), int(-sweep * 16));
}

} // namespace ui
