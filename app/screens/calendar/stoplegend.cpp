/*
 * Lays out and paints a legend of coloured chips that wrap onto further lines. layoutChips is the
 * single source of geometry: heightForWidth and both size hints take the height from it, and
 * paintEvent draws in the same rectangles, so reserved space and drawing agree. A change of font
 * or width calls updateGeometry, which makes the parent layout ask for the height again.
 */
#include "app/screens/calendar/stoplegend.h"

#include "app/theme.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 6;
constexpr int kDot = 10;
constexpr int kDotGap = 6;
constexpr int kSpacing = 8;
constexpr int kRadius = 12;
constexpr int kSlack = 8;

} // namespace

StopLegend::StopLegend(QList<Entry> entries, QWidget *parent) : QWidget(parent), m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("stopLegend"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Returns one rectangle per entry, in entry order; paintEvent relies on this to pair them by
// index.
QList<QRect> StopLegend::layoutChips(int width) const
{
    const QFontMetrics fm(font());
    const int height = qMax(fm.height(), kDot) + 2 * kPadY;
    QList<QRect> rects;
    int x = 0;
    int y = 0;
    for (const Entry &entry : m_entries) {
        // A chip never gets wider than the line; a longer label is cut when painted.
        // A little slack: arrows and accents may come from a fallback font that measures short.
        const int natural = kPadX * 2 + kDot + kDotGap + fm.horizontalAdvance(entry.label) + kSlack;
        const int w = qMin(natural, qMax(width, 1));
        // At width 320, chips 150 wide start at 0 and 158; a third would start at 316 and end past
        // the edge, so it wraps. The x > 0 test keeps a full-width chip from leaving an empty line
        // above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += height + kSpacing;
        }
        rects.append(QRect(x, y, w, height));
        x += w + kSpacing;
    }
    return rects;
}

int StopLegend::heightForWidth(int width) const
{
    const QList<QRect> rects = layoutChips(width);
    // QRect's bottom() is top + height - 1, hence the added 1.
    return rects.isEmpty() ? 0 : rects.constLast().bottom() + 1;
}

QSize StopLegend::sizeHint() const
{
    const int w = qMax(width(), 320);
    return {w, heightForWidth(w)};
}

QSize StopLegend::minimumSizeHint() const
{
    // Zero width lets the legend shrink freely, while the height still covers the lines needed at
    // the current width.
    return {0, heightForWidth(qMax(width(), 1))};
}

void StopLegend::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void StopLegend::resizeEvent(QResizeEvent *event)
{
    // The height the legend asks for is the one its chips need at its width.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
    QWidget::resizeEvent(event);
}

void StopLegend::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const QList<QRect> rects = layoutChips(width());
    for (int i = 0; i < rects.size(); ++i) {
        const QRect chip = rects.at(i);
        const Entry &entry = m_entries.at(i);
        p.setPen(QPen(QColor::fromRgba(theme::border), 1));
        p.setBrush(QColor::fromRgba(theme::card));
        // The half-pixel inset keeps the one-pixel outline inside the chip.
        p.drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

        p.setPen(Qt::NoPen);
        p.setBrush(entry.color);
        p.drawEllipse(QRectF(chip.left() + kPadX, chip.center().y() - kDot / 2.0 + 0.5, kDot, kDot));

        const QRect text(chip.left() + kPadX + kDot + kDotGap, chip.top(),
                         chip.width() - 2 * kPadX - kDot - kDotGap, chip.height());
        p.setPen(QColor::fromRgba(theme::ink));
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(entry.label, Qt::ElideRight, text.width()));
    }
}
