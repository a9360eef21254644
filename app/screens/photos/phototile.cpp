#include "app/screens/photos/phototile.h"

#include "app/core/apiclient.h"
#include "app/screens/photos/photorules.h"
#include "app/theme.h"
#include "platform/ui/remoteimages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
// How long a press must last to count as a long press.
constexpr int kLongPressMs = 500;
constexpr int kStripHeight = 20;
// The photo is kept scaled down to cover a square this large (a tile of the widest grid), so that
// painting a tile never scales a camera-sized picture.
constexpr int kThumbSide = 512;
} // namespace

PhotoTile::PhotoTile(const TripContext &context, qint64 albumId, Json photo, ui::RemoteImages *images, QWidget *parent)
    : QWidget(parent), m_context(context), m_albumId(albumId), m_images(images)
{
    setObjectName(QStringLiteral("photoTile"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_pressTimer.setSingleShot(true);
    m_pressTimer.setInterval(kLongPressMs);
    connect(&m_pressTimer, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (m_onLongPress)
            m_onLongPress(m_photo);
    });
    showPhoto(std::move(photo));
}

void PhotoTile::showPhoto(Json photo)
{
    m_photo = std::move(photo);
    m_uploader = photos::textOr(m_photo, "uploaded_by_name");
    setAccessibleName(m_uploader);
    // A press begun on the photo shown before does not act on this one.
    m_pressTimer.stop();
    m_longPressed = false;
    m_image = QPixmap();
    m_key.clear();
    update();
    if (const std::optional<qint64> id = pickInt(m_photo, {"id"}))
        fetch(*id);
}

QCoro::Task<> PhotoTile::fetch(qint64 photoId)
{
    QPointer<PhotoTile> self(this);
    const QString key = QStringLiteral("%1/%2").arg(m_albumId).arg(photoId);
    m_key = key;
    if (QPixmap kept = m_images->cached(key); !kept.isNull()) {
        m_image = std::move(kept);
        co_return;
    }
    const QSize cover = QSize(kThumbSide, kThumbSide) * devicePixelRatioF();
    ui::RemoteImages::Fetch download = [context = m_context, albumId = m_albumId, photoId] {
        return context.api().downloadPhoto(context.tripId(), albumId, photoId);
    };
    // Made before it is awaited: a function object made inside an awaited expression is not
    // reliably destroyed once (gcc 12).
    QCoro::Task<QPixmap> loading = m_images->load(key, cover, std::move(download), this);
    // A failed fetch, or bytes that are no image, leave the sand-coloured square.
    QPixmap image = co_await std::move(loading);
    // The tile may have been given another photo while this one loaded: its image is not this one.
    if (!self || self->m_key != key)
        co_return;
    m_image = std::move(image);
    update();
    Q_EMIT fetchFinished();
}

void PhotoTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = rect();
    painter.fillRect(area, QColor::fromRgba(theme::border));
    if (!m_image.isNull()) {
        // Cover the square: scale to fill, cut what spills over, centred.
        const QSize scaled = m_image.size().scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(area.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.setClipRect(area);
        painter.drawPixmap(target, m_image);
    }
    const QRect strip(0, area.height() - kStripHeight, area.width(), kStripHeight);
    painter.fillRect(strip, QColor(0, 0, 0, int(0.54 * 255)));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRect textArea = strip.adjusted(6, 0, -6, 0);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(m_uploader, Qt::ElideRight, textArea.width()));
}

void PhotoTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_longPressed = false;
    m_pressTimer.start();
}

void PhotoTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const bool wasPressed = m_pressTimer.isActive();
    m_pressTimer.stop();
    if (wasPressed && !m_longPressed && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap(m_photo);
}
