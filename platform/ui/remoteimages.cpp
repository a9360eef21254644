/*
 * Runs each image through one coroutine: fetch the bytes, decode and scale them, then store the
 * pixmap in a cache bounded by kilobytes. cached() only reads that cache, and load() does not look
 * in it first, so a caller asks cached() before it loads.
 */
#include "platform/ui/remoteimages.h"

#include "platform/ui/images.h"

#include <exception>

namespace ui {

namespace {
// What the kept images may take, in kilobytes: some hundred thumbnails of a large grid.
constexpr qsizetype kKeptKilobytes = 64 * 1024;
} // namespace

RemoteImages::RemoteImages(QObject *parent) : QObject(parent), m_images(kKeptKilobytes) {}

QPixmap RemoteImages::cached(const QString &key) const
{
    const QPixmap *image = m_images.object(key);
    return image ? *image : QPixmap();
}

QCoro::Task<QPixmap> RemoteImages::load(QString key, QSize cover, Fetch fetch, const QObject *asker)
{
    // Either object can be destroyed while the coroutine is suspended, so both are checked again
    // after a co_await.
    QPointer<RemoteImages> self(this);
    const QPointer<const QObject> owner(asker);
    QByteArray bytes;
    try {
        bytes = co_await fetch();
    } catch (const std::exception &) {
        co_return QPixmap();
    }
    if (!self || !owner)
        co_return QPixmap();
    ImageShape shape = [cover](const QImage &decoded) { return coverDownscaled(decoded, cover); };
    QCoro::Task<QImage> decoding = decodeImage(std::move(bytes), std::move(shape));
    const QImage image = co_await std::move(decoding);
    if (!self || image.isNull())
        co_return QPixmap();
    auto *kept = new QPixmap(QPixmap::fromImage(image));
    // Copied before the insert: QCache owns `kept` from then on and deletes it at once if its cost
    // exceeds the whole limit.
    const QPixmap shown = *kept;
    // The cost is in kilobytes: 400 x 300 pixels at 4 bytes are 480000 bytes, so 468. The minimum
    // of 1 keeps tiny images from counting as free.
    m_images.insert(key, kept, qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    co_return owner ? shown : QPixmap();
}

} // namespace ui
