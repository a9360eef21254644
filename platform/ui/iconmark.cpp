/*
 * Both classes fetch a pixmap from iconPixmap() when the icon is set and merely copy it when
 * painting; the item relies on its layout's widget to call paint().
 */
#include "platform/ui/iconmark.h"

#include "platform/ui/icons.h"

#include <QPainter>

namespace ui {

IconMark::IconMark(const QString &name, int size, const QColor &color, QWidget *parent) : QWidget(parent)
{
    // The size must be fixed before setIcon(), which draws the pixmap at width().
    setFixedSize(size, size);
    setIcon(name, color);
}

void IconMark::setIcon(const QString &name, const QColor &color)
{
    m_pixmap = iconPixmap(name, width(), color, devicePixelRatioF());
    update();
}

void IconMark::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(0, 0, m_pixmap);
}

IconMarkItem::IconMarkItem(int size, Qt::Alignment alignment)
    : QSpacerItem(size, size, QSizePolicy::Fixed, QSizePolicy::Fixed)
    , m_size(size)
{
    setAlignment(alignment);
}

void IconMarkItem::setIcon(const QString &name, const QColor &color, qreal devicePixelRatio)
{
    m_pixmap = iconPixmap(name, m_size, color, devicePixelRatio);
}

QRect IconMarkItem::placed() const
{
    // As a layout places a widget of a fixed size in a larger cell.
    const QRect cell = geometry();
    // Centred by halving the spare room: a 24-pixel icon in a cell 100 wide starting at 10 stands
    // at 10 + 38 = 48.
    const int x = cell.x() + (cell.width() - m_size) / 2;
    const int y = (alignment() & Qt::AlignTop) ? cell.y() : cell.y() + (cell.height() - m_size) / 2;
    return QRect(x, y, m_size, m_size);
}

void IconMarkItem::paint(QPainter &painter) const
{
    painter.drawPixmap(placed().topLeft(), m_pixmap);
}

} // namespace ui
