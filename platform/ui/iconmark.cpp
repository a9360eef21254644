#include "platform/ui/iconmark.h"

#include "platform/ui/icons.h"

#include <QPainter>

namespace ui {

IconMark::IconMark(const QString &name, int size, const QColor &color, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size, size);
    m_pixmap = iconPixmap(name, size, color, devicePixelRatioF());
}

void IconMark::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(0, 0, m_pixmap);
}

} // namespace ui
