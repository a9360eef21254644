/*
 * Draws a rounded label with an optional icon, at a fixed size worked out from its text, font and
 * icon. Setters that affect the size also call updateGeometry(), so the layout asks sizeHint()
 * again; colour setters only repaint.
 */
#include "platform/ui/chip.h"

#include "platform/ui/icons.h"

#include <QEvent>
#include <QPainter>

namespace ui {
namespace {
// sizeHint() and paintEvent() both build on these, and must keep agreeing or the text is cut off.
constexpr int kPadX = 8;
constexpr int kPadY = 4;
constexpr int kGap = 4;
}

Chip::Chip(const QString &text, const QString &iconName, QWidget *parent)
    : QWidget(parent), m_text(text), m_iconName(iconName)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void Chip::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void Chip::setIconSize(int size)
{
    m_iconSize = size;
    updateGeometry();
    update();
}

void Chip::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

void Chip::setForeground(const QColor &color)
{
    m_foreground = color;
    update();
}

QSize Chip::sizeHint() const
{
    const QFontMetrics fm(font());
    // With a 14 px icon and 40 px of text: 16 + 40 + 14 + 4 = 74. Without text the gap is left
    // out.
    int w = kPadX * 2 + fm.horizontalAdvance(m_text);
    if (!m_iconName.isEmpty())
        w += m_iconSize + (m_text.isEmpty() ? 0 : kGap);
    const int h = kPadY * 2 + qMax(fm.height(), m_iconName.isEmpty() ? 0 : m_iconSize);
    return {w, h};
}

QSize Chip::minimumSizeHint() const
{
    return sizeHint();
}

void Chip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An unset colour is invalid and is looked up in the palette at each paint, so it follows
    // palette changes.
    const QColor bg = m_background.isValid() ? m_background : palette().color(QPalette::AlternateBase);
    const QColor fg = m_foreground.isValid() ? m_foreground : palette().color(QPalette::WindowText);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(rect()), 8, 8);

    int x = kPadX;
    if (!m_iconName.isEmpty()) {
        const int y = (height() - m_iconSize) / 2;
        p.drawPixmap(x, y, iconPixmap(m_iconName, m_iconSize, fg, devicePixelRatioF()));
        x += m_iconSize + kGap;
    }
    p.setPen(fg);
    p.setFont(font());
    // In the 74 px example x is 26, which leaves 74 - 26 - 8 = 40 for the text.
    p.drawText(QRect(x, 0, width() - x - kPadX, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace ui
