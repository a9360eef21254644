#include "platform/ui/images.h"

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QFuture>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace ui {

QImage readImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QCoro::Task<QImage> decodeImage(QByteArray bytes, ImageShape shape)
{
    // The promise is shared because the pool copies the work it is given.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes), shape = std::move(shape)] {
        QImage image = readImage(bytes);
        if (!image.isNull()) {
            // The form the raster painter draws from (a pixmap made of it converts nothing), and
            // the one a pixmap was scaled in when images were shaped after becoming pixmaps.
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            if (shape)
                image = shape(image);
        }
        promise->addResult(std::move(image));
        promise->finish();
    });
    // Always resumed from the event loop, even when the worker was done before this point: the
    // caller's frame is never held up by the decode, whatever the timing.
    QFutureWatcher<QImage> watcher;
    watcher.setFuture(future);
    co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    co_return future.result();
}

QImage coverDownscaled(const QImage &image, QSize size)
{
    const QSize covering = image.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    if (!size.isValid() || covering.width() >= image.width())
        return image;
    return image.scaled(covering, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace ui
