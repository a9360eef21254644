#include "platform/ui/card.h"

#include "platform/ui/cardbackground.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

namespace ui {

// The card paints its background itself rather than through a styled background: the look is
// the style's, drawn from pieces the style painted once (see CardBackground).
Card::Card(QWidget *parent) : QFrame(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(8);
}

Card::~Card() = default;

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
        // The style sheet marks the card for a styled background when it polishes it; the card
        // paints that background itself.
        setAttribute(Qt::WA_StyledBackground, false);
        m_lookKnown = false;
        break;
    // A property the sheet selects on takes effect when the card is polished again, which the
    // paint notices; the palette and font are the card's own.
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        m_lookKnown = false;
        break;
    default:
        break;
    }
    return handled;
}

void Card::paintEvent(QPaintEvent *event)
{
    if (testAttribute(Qt::WA_StyledBackground)) {
        // Polished again without a polish event (a caller restyling the card after changing a
        // property): the widget has just painted the styled background for this paint. Paint the
        // rest as QFrame does, and the card paints from its own look from the next paint on.
        setAttribute(Qt::WA_StyledBackground, false);
        m_lookKnown = false;
        QFrame::paintEvent(event);
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    if (!m_lookKnown || option.state != m_lookState || devicePixelRatioF() != m_lookRatio) {
        m_look = CardBackground::of(
            [this](QPainter &painter, const QRect &rect, CardBackground::Layer layer) {
                paintStyled(painter, rect, layer == CardBackground::Layer::Border);
            },
            devicePixelRatioF());
        m_lookKnown = true;
        m_lookState = option.state;
        m_lookRatio = devicePixelRatioF();
    }
    QPainter painter(this);
    // The pieces hold whole device pixels: a painter that scales otherwise (a card rendered into
    // a picture of another scale) gets the style's painting.
    const QTransform device = painter.deviceTransform();
    const bool wholePixels = device.type() <= QTransform::TxScale && device.m11() == m_lookRatio
                             && device.m22() == m_lookRatio;
    if (m_look && wholePixels && CardBackground::fits(rect()) && frameRect() == rect()) {
        m_look->paint(painter, rect());
        return;
    }
    paintStyled(painter, rect(), false);
    painter.end();
    QFrame::paintEvent(event);
}

// What a styled background and QFrame paint: the style's widget background, then its frame.
void Card::paintStyled(QPainter &painter, const QRect &rect, bool border) const
{
    if (!border) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = rect;
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        return;
    }
    QStyleOptionFrame option;
    initStyleOption(&option);
    option.rect = rect;
    style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, this);
}

} // namespace ui
