#include "platform/ui/card.h"

#include "platform/ui/paintbands.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace ui {

namespace {

// Taller than any corner of a card's look: the rows between the two bands are all alike.
constexpr int kCornerBand = 64;

} // namespace

Card::Card(QWidget *parent) : QFrame(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(8);
}

void Card::addWidget(QWidget *widget, int stretch)
{
    m_column->addWidget(widget, stretch);
}

void Card::setPadding(int padding)
{
    m_column->setContentsMargins(padding, padding, padding, padding);
}

void Card::setColor(const QColor &color)
{
    setStyleSheet(QStringLiteral("ui--Card { background: %1; }").arg(color.name(QColor::HexArgb)));
}

bool Card::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
        // The style sheet asks to paint the background under every paint of the card, as one
        // rounded shape over all of it; the card paints its look itself (see paintEvent).
        setAttribute(Qt::WA_StyledBackground, false);
        m_middleRow = QPixmap();
        break;
    case QEvent::PaletteChange:
    case QEvent::DynamicPropertyChange:
        m_middleRow = QPixmap();
        break;
    default:
        break;
    }
    return handled;
}

void Card::paintLook(QPainter &painter, const QRect &as, const QRect &clip) const
{
    if (clip.isEmpty())
        return;
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    QStyleOption background;
    background.initFrom(this);
    background.rect = as;
    style()->drawPrimitive(QStyle::PE_Widget, &background, &painter, this);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    frame.rect = as;
    style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);
    painter.restore();
}

void Card::paintEvent(QPaintEvent *event)
{
    // The style draws the look as a rounded shape filled with smoothed edges, which costs by the
    // area it covers: a card as tall as a long list would cost most of a scroll step. The corner
    // bands are drawn by the style as the corners of a short card; the straight middle, every row
    // of it alike, is one row drawn by the style and repeated.
    QPainter painter(this);
    const QRect shown = event->rect();
    const int w = width();
    const int h = height();
    if (h <= 3 * kCornerBand) {
        paintLook(painter, rect(), shown);
        return;
    }
    const QRect shortCard(0, 0, w, 2 * kCornerBand + 1);
    paintLook(painter, shortCard, QRect(0, 0, w, kCornerBand) & shown);
    paintLook(painter, shortCard.translated(0, h - shortCard.height()), QRect(0, h - kCornerBand, w, kCornerBand) & shown);
    const QRect middle = QRect(0, kCornerBand, w, h - 2 * kCornerBand) & shown;
    if (middle.isEmpty())
        return;
    // The row is drawn for the pixels the painter fills.
    const qreal ratio = targetPixelRatio(painter);
    if (m_middleRow.isNull() || m_middleRow.width() != qRound(w * ratio) || m_middleRow.devicePixelRatio() != ratio) {
        QPixmap row(QSize(w, 1) * ratio);
        row.setDevicePixelRatio(ratio);
        row.fill(Qt::transparent);
        QPainter rowPainter(&row);
        rowPainter.translate(0, -kCornerBand);
        paintLook(rowPainter, shortCard, QRect(0, kCornerBand, w, 1));
        rowPainter.end();
        m_middleRow = row;
    }
    forEachBand(middle, ratio, [&](const QRect &band) { painter.drawTiledPixmap(band, m_middleRow, QPoint(band.left(), 0)); });
}

} // namespace ui
