#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>

#include <functional>

namespace ui {

// Decodes image bytes the way every viewer and thumbnail shows them: turned upright by the
// camera's orientation tag (a JPEG held sideways would otherwise show sideways). A null image
// when the bytes are not an image.
QImage readImage(const QByteArray &bytes);

// What is done to a decoded image before it is handed back (scaled for the place it shows in).
// It runs on a worker thread, so it may only use what it captured by value.
using ImageShape = std::function<QImage(const QImage &image)>;

// Decodes (and shapes) image bytes on a worker thread and resumes on the caller's thread, so that
// images arriving while a list scrolls cost its frames nothing. Every screen that shows an image
// it fetched decodes it here. A null image when the bytes are not an image.
QCoro::Task<QImage> decodeImage(QByteArray bytes, ImageShape shape = {});

// The image scaled to cover `size` (keeping its proportions; what spills over is left for the
// painter to cut), or as it is when it is no larger: a painter scaling a small image up draws the
// same as one scaled up beforehand.
QImage coverDownscaled(const QImage &image, QSize size);

} // namespace ui
