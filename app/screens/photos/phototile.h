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

// One square of the album grid: the photo, fetched when the tile is made (or found among the
// screen's images when the tile is made again), cropped to cover the square, with the name of
// the member who added it along the bottom. Tap opens, long press saves.
class PhotoTile final : public QWidget
{
    Q_OBJECT
public:
    PhotoTile(const TripContext &context, qint64 albumId, Json photo, ui::RemoteImages *images, QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setOnLongPress(std::function<void()> onLongPress) { m_onLongPress = std::move(onLongPress); }
    bool hasImage() const { return !m_image.isNull(); }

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
    QCoro::Task<> fetch(TripContext context, qint64 albumId, qint64 photoId, ui::RemoteImages *images);

    Json m_photo;
    QString m_uploader;
    QPixmap m_image;
    QTimer m_pressTimer;
    bool m_longPressed = false;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
};
