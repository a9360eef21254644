#include "app/screens/photos/phototile.h"

#include "app/core/apiclient.h"
#include "app/screens/photos/photorules.h"
#include "app/theme.h"
#include "platform/ui/images.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
// How long a press must last to count as a long press.
constexpr int kLongPressMs = 500;
constexpr int kStripHeight = 20;
} // namespace

PhotoTile::PhotoTile(const TripContext &context, qint64 albumId, Json photo, QWidget *parent)
    : QWidget(parent)
    , m_photo(std::move(photo))
    , m_uploader(photos::textOr(m_photo, "uploaded_by_name"))
{
    setObjectName(QStringLiteral("photoTile"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_uploader);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_pressTimer.setSingleShot(true);
    m_pressTimer.setInterval(kLongPressMs);
    connect(&m_pressTimer, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (m_onLongPress)
            m_onLongPress();
    });
    if (const std::optional<qint64> id = pickInt(m_photo, {"id"}))
        fetch(context, albumId, *id);
}

QCoro::Task<> PhotoTile::fetch(TripContext context, qint64 albumId, qint64 photoId)
{
    QPointer<PhotoTile> self(this);
    QPixmap image;
    try {
        const QByteArray bytes = co_await context.api().downloadPhoto(context.tripId(), albumId, photoId);
        image = QPixmap::fromImage(ui::readImage(bytes));
    } catch (const std::exception &) {
        // The sand-coloured square stays.
    }
    if (!self)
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
        m_onTap();
}
