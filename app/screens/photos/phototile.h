#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"

#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ui {
class RemoteImages;
}

// One square of the album grid: the photo, fetched when the tile first shows it (or found among
// the screen's images when it is shown again), cropped to cover the square, with the name of the
// member who added it along the bottom. Tap opens, long press saves. A tile shows one photo at a
// time and can be given another as the grid scrolls.
class PhotoTile final : public QWidget
{
    Q_OBJECT
public:
    // Tap and long press act on the photo the tile shows at that moment.
    using Action = std::function<void(const Json &photo)>;

    PhotoTile(const TripContext &context, qint64 albumId, Json photo, ui::RemoteImages *images, QWidget *parent = nullptr);

    // Shows photo instead of the one shown: its uploader, and its image or the placeholder until
    // the image is there. An image of the photo shown before that arrives later is dropped.
    void showPhoto(Json photo);
    const Json &photo() const { return m_photo; }
    QString uploader() const { return m_uploader; }

    void setOnTap(Action onTap) { m_onTap = std::move(onTap); }
    void setOnLongPress(Action onLongPress) { m_onLongPress = std::move(onLongPress); }
    bool hasImage() const { return !m_image.isNull(); }
    // The image shown, or a null pixmap while the placeholder shows.
    QPixmap image() const { return m_image; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {120, 120}; }

Q_SIGNALS:
    void fetchFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> fetch(qint64 photoId);

    TripContext m_context;
    qint64 m_albumId = 0;
    ui::RemoteImages *m_images = nullptr;
    // The key of the image the tile waits for or shows; a load for another key is stale.
    QString m_key;
    Json m_photo;
    QString m_uploader;
    QPixmap m_image;
    QTimer m_pressTimer;
    bool m_longPressed = false;
    Action m_onTap;
    Action m_onLongPress;
};
