#include "platform/ui/iconmark.h"

#include "platform/ui/icons.h"

#include <QPainter>

namespace ui {

IconMark::IconMark(const QString &name, int size, const QColor &color, QWidget *parent) : QWidget(parent)
{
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

} // namespace ui
