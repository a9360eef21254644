#pragma once

#include <QCache>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

namespace ui {

// The images of one screen's rows that come over the network (the photos of an album grid): each
// fetched when its row first asks, decoded and scaled off the GUI thread, and kept, so that a row
// made again as the list scrolls back shows its image at once, without fetching it again.
class RemoteImages final : public QObject
{
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QByteArray>()>;

    explicit RemoteImages(QObject *parent = nullptr);

    // The image loaded before under key, or a null pixmap.
    QPixmap cached(const QString &key) const;
    // Fetches the image, decodes it on a worker thread scaled down to cover `cover` and keeps it
    // under key. A null pixmap when the fetch fails, the bytes are no image, or `owner` (the row
    // that asked) has gone before the image is ready; an owner gone while the bytes were fetched
    // has nothing decoded for it.
    QCoro::Task<QPixmap> load(QString key, QSize cover, Fetch fetch, const QObject *owner);

private:
    QCache<QString, QPixmap> m_images;
};

} // namespace ui
