/*
 * Paints a hub tile by hand, with no child widgets: card, tinted icon square, title line and
 * subtitle line, from top to bottom. The constants and the two font helpers are shared by
 * minimumSizeHint() and paintEvent(), so the space asked for matches what is drawn. A change to
 * the vertical layout has to be made in both.
 */
#include "app/screens/trip/triptile.h"

#include "app/theme.h"
#include "platform/ui/icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 16;
constexpr int kSquare = 48;
constexpr int kIconSize = 28;
constexpr int kGap = 10;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(18);
    font.setWeight(QFont::ExtraBold);
    return font;
}

QFont subtitleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

TripTile::TripTile(const QString &iconName, const QColor &color, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName), m_color(color), m_title(title)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The text is painted and not held in labels, so assistive tools get it from the accessible
    // name here and the description set in setSubtitle().
    setAccessibleName(title);
    setText(title);
}

void TripTile::setSubtitle(const QString &subtitle)
{
    // An unchanged text costs no repaint, which matters because the hub sets every subtitle on
    // each redraw. The size hints do not depend on the subtitle, so update() is enough.
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    update();
}

QSize TripTile::sizeHint() const
{
    return QSize(180, 144);
}

QSize TripTile::minimumSizeHint() const
{
    // The fixed part is 32 + 48 + 10 = 90 pixels; lines of 22 and 17 would make it 129. The width
    // leaves out the text, which is elided to fit.
    const int height = kPadding * 2 + kSquare + kGap + QFontMetrics(titleFont(font())).height()
        + QFontMetrics(subtitleFont(font())).height();
    return QSize(kPadding * 2 + kSquare, height);
}

void TripTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Inset by half the pen width so that the one-pixel border falls inside the widget: a 180 by
    // 144 tile gets a 179 by 143 outline.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = QColor::fromRgba(theme::card);
    if (isDown())
        fill = fill.darker(104);
    else if (underMouse())
        fill = fill.darker(102);
    p.setPen(QPen(hasFocus() ? QColor::fromRgba(theme::primary) : QColor::fromRgba(theme::border), 1));
    p.setBrush(fill);
    p.drawRoundedRect(card, 20, 20);

    const QRectF square(kPadding, kPadding, kSquare, kSquare);
    QColor tint = m_color;
    tint.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(square, 14, 14);
    const QPixmap glyph = ui::iconPixmap(m_iconName, kIconSize, m_color, devicePixelRatioF());
    // The square's centre is at 40, 40, so the 28 pixel icon starts at 26, 26.
    const QPointF iconAt = square.center() - QPointF(kIconSize / 2.0, kIconSize / 2.0);
    p.drawPixmap(iconAt, glyph);

    const int textWidth = width() - kPadding * 2;
    const QFont title = titleFont(font());
    const QFontMetrics titleMetrics(title);
    // Text starts at 16 + 48 + 10 = 74; the subtitle follows one title line further down.
    int y = kPadding + kSquare + kGap;
    p.setFont(title);
    p.setPen(QColor::fromRgba(theme::ink));
    p.drawText(QRect(kPadding, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    y += titleMetrics.height();

    const QFont subtitle = subtitleFont(font());
    const QFontMetrics subtitleMetrics(subtitle);
    p.setFont(subtitle);
    p.setPen(QColor::fromRgba(theme::muted));
    p.drawText(QRect(kPadding, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
}
