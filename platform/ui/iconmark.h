#pragma once

#include <QLayoutItem>
#include <QPixmap>
#include <QWidget>

class QPainter;

namespace ui {

// A fixed-size icon that only paints itself. The theme styles every label as text (colour, font,
// its background inside a card), which an icon has no use for and which makes a label several
// times dearer to make than a plain widget: rows of long lists show their icons with this.
class IconMark final : public QWidget
{
public:
    IconMark(const QString &name, int size, const QColor &color, QWidget *parent = nullptr);
    // Shows another icon at the same size.
    void setIcon(const QString &name, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};

// An icon that the widget whose layout holds it paints: it takes the room an IconMark of the size
// would take, with the same spacing around it, and stands where that one would stand (centred in
// its cell, or at the top of it when aligned so), without a widget of its own to make and style.
class IconMarkItem final : public QSpacerItem
{
public:
    explicit IconMarkItem(int size, Qt::Alignment alignment = {});
    // Takes part in the layout's spacing as a widget does.
    bool isEmpty() const override { return false; }
    void setIcon(const QString &name, const QColor &color, qreal devicePixelRatio);
    // Where the icon stands, in the coordinates of the layout's widget.
    QRect placed() const;
    // Paints the icon where the layout placed it.
    void paint(QPainter &painter) const;

private:
    int m_size;
    QPixmap m_pixmap;
};

} // namespace ui
