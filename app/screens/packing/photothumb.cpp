/*
 * Shows a small square photo that is fetched lazily, with an icon in its place until there is an
 * image. showEvent() or setFetch() starts download(), which fetches the bytes, has them decoded
 * and scaled, and stores the pixmap that paintEvent() draws. m_started keeps repeated show events
 * from fetching again.
 */
#include "app/screens/packing/photothumb.h"

#include "app/theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
constexpr int kSide = 44;
}

PhotoThumb::PhotoThumb(Fetch fetch, int radius, QWidget *parent)
    : QWidget(parent)
    , m_fetch(std::move(fetch))
    , m_radius(radius)
{
    setObjectName(QStringLiteral("photoThumb"));
    setFixedSize(kSide, kSide);
}

void PhotoThumb::setFetch(Fetch fetch)
{
    m_fetch = std::move(fetch);
    m_image = QPixmap();
    m_started = false;
    // Raised before download() runs, since that notes the number it starts with.
    ++m_generation;
    // A visible thumbnail gets no new show event, so the download starts here; a hidden one waits
    // for showEvent().
    if (isVisible() && m_fetch) {
        m_started = true;
        download();
    }
    update();
}

void PhotoThumb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started || !m_fetch)
        return;
    m_started = true;
    download();
}

QCoro::Task<> PhotoThumb::download()
{
    QPointer<PhotoThumb> self(this);
    // A copy, because setFetch() may replace m_fetch while the call is still running.
    const Fetch fetch = m_fetch;
    const quint64 generation = m_generation;
    QByteArray bytes;
    try {
        bytes = co_await fetch();
    } catch (const std::exception &) {
        // A photo that cannot be fetched leaves the placeholder; nothing is reported.
        co_return;
    }
    // A fetch begun at generation 0 is dropped here if setFetch() has since made it 1.
    if (!self || self->m_generation != generation)
        co_return;
    ui::ImageShape shape = [](const QImage &decoded) {
        // Scaled to cover the square: a 400 × 200 photo becomes 88 × 44.
        return decoded.scaled(kSide, kSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    };
    QCoro::Task<QImage> decoding = ui::decodeImage(std::move(bytes), std::move(shape));
    const QImage image = co_await std::move(decoding);
    if (!self || image.isNull())
        co_return;
    m_image = QPixmap::fromImage(image);
    update();
}

void PhotoThumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_image.isNull()) {
        const QPixmap icon = ui::iconPixmap(QStringLiteral("photo"), 24, QColor::fromRgba(theme::muted), devicePixelRatioF());
        painter.drawPixmap(QRect((kSide - 24) / 2, (kSide - 24) / 2, 24, 24), icon);
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kSide, kSide), m_radius, m_radius);
    painter.setClipPath(clip);
    // Takes the middle of the image: at 88 wide the cut starts at x = 22.
    const QPoint offset((m_image.width() - kSide) / 2, (m_image.height() - kSide) / 2);
    painter.drawPixmap(QPoint(0, 0), m_image, QRect(offset, QSize(kSide, kSide)));
}
