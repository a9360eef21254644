#pragma once

#include <QByteArray>
#include <QImage>

namespace ui {

// Decodes image bytes the way every viewer and thumbnail shows them: turned upright by the
// camera's orientation tag (a JPEG held sideways would otherwise show sideways). A null image
// when the bytes are not an image.
QImage readImage(const QByteArray &bytes);

} // namespace ui
