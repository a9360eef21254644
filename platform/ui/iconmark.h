#pragma once

#include <QPixmap>
#include <QWidget>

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

} // namespace ui
