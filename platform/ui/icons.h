#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ui {

// Icons come from the Material Icons font (Debian's fonts-material-design-icons-iconfont) and
// are named as in that set: "home", "lock", "flight_takeoff". They scale to any size.
// An invalid colour paints in the palette's text colour of the widget state being drawn.
QIcon icon(const QString &name, const QColor &color = QColor());

// The glyph as a pixmap of size x size logical pixels, for labels; drawn once per name, size,
// colour and ratio. GUI thread only.
QPixmap iconPixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// False when the icon font is not installed: icons then draw nothing.
bool iconsAvailable();

} // namespace ui
