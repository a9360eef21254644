#include "platform/ui/textlabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

namespace ui {

namespace {

// The width QPainter gives a line that is not wrapped.
constexpr qreal kUnboundedWidth = 0x01000000;

// The text as QPainter lays it out: a line break in it breaks the line, a carriage return is a
// space.
QString laidOutText(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i) == u'\n')
            out[i] = QChar::LineSeparator;
        else if (out.at(i) == u'\r')
            out[i] = u' ';
    }
    return out;
}

} // namespace

bool isPlainLine(const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\t':
        case 0x9c: // separates the variants of a text of many lengths
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            return false;
        default:
            break;
        }
    }
    return !text.isRightToLeft();
}

TextLabel::TextLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

TextLabel::~TextLabel() = default;

bool TextLabel::handled() const
{
    const QString shown = text();
    const QFont shownFont = font();
    const int horizontal = int(QStyle::visualAlignment(Qt::LeftToRight, alignment()) & Qt::AlignHorizontal_Mask &
                               ~Qt::AlignAbsolute);
    return !shown.isEmpty() && textFormat() == Qt::PlainText && !buddy() && margin() == 0 &&
           indent() <= 0 && frameWidth() == 0 && (horizontal == Qt::AlignLeft || horizontal == Qt::AlignHCenter) &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)) &&
           !shownFont.underline() && !shownFont.strikeOut() && !shownFont.overline() && isPlainLine(shown);
}

TextLabel::Layout TextLabel::layOut(qreal lineWidth) const
{
    // Line by line as QPainter places them: each on a whole pixel, the font's leading between.
    Layout laidOut;
    laidOut.layout = std::make_unique<QTextLayout>(laidOutText(m_line.text), m_line.font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    // A line that never wraps is as wide as its spaces at the end too.
    if (!m_line.wrap)
        option.setFlags(QTextOption::IncludeTrailingSpaces);
    laidOut.layout->setTextOption(option);
    laidOut.layout->setCacheEnabled(true);
    const qreal leading = QFontMetricsF(m_line.font).leading();
    qreal height = -leading;
    qreal width = 0;
    laidOut.layout->beginLayout();
    for (QTextLine line = laidOut.layout->createLine(); line.isValid(); line = laidOut.layout->createLine()) {
        line.setLineWidth(lineWidth);
        height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
    }
    laidOut.layout->endLayout();
    laidOut.width = width;
    laidOut.height = height;
    return laidOut;
}

const TextLabel::Line &TextLabel::line() const
{
    const QString shown = text();
    const QFont shownFont = font();
    const bool wrap = wordWrap();
    if (m_line.known && m_line.text == shown && m_line.font == shownFont && m_line.wrap == wrap)
        return m_line;
    m_line.known = true;
    m_line.text = shown;
    m_line.font = shownFont;
    m_line.wrap = wrap;
    m_line.wrapped.clear();
    m_line.unbounded = Layout();
    m_line.single = false;
    return m_line;
}

const TextLabel::Line &TextLabel::unboundedLine() const
{
    const Line &shown = line();
    if (!shown.unbounded.layout) {
        m_line.unbounded = layOut(kUnboundedWidth);
        m_line.single = m_line.unbounded.layout->lineCount() == 1;
    }
    return m_line;
}

const TextLabel::Layout &TextLabel::layoutAt(int lineWidth) const
{
    const Line &shown = line();
    // Shaping is what costs, and each layout shapes its text again: a text not laid out on one
    // line yet is laid out at the width asked first, which serves as the one-line layout when
    // the text fits there.
    if (!shown.wrap)
        return unboundedLine().unbounded;
    if (shown.unbounded.layout && fits(lineWidth))
        return shown.unbounded;
    if (const auto known = shown.wrapped.find(lineWidth); known != shown.wrapped.end())
        return known->second;
    Layout laidOut = layOut(lineWidth);
    if (!shown.unbounded.layout && laidOut.layout->lineCount() == 1 && fitsOneLine(laidOut.width, lineWidth)) {
        m_line.unbounded = std::move(laidOut);
        m_line.single = true;
        return m_line.unbounded;
    }
    // A label is measured at a few widths and painted at one; more are from resizing.
    if (m_line.wrapped.size() >= 8)
        m_line.wrapped.clear();
    return m_line.wrapped.emplace(lineWidth, std::move(laidOut)).first->second;
}

bool TextLabel::fitsOneLine(qreal naturalWidth, int width) const
{
    // The room past the natural width covers the overhang of the last glyph, which decides
    // whether a line breaks but is not part of the natural width.
    return naturalWidth + 2 * fontMetrics().height() <= width;
}

bool TextLabel::fits(int width) const
{
    const Line &shown = unboundedLine();
    if (!shown.wrap)
        return shown.single;
    return shown.single && fitsOneLine(shown.unbounded.width, width);
}

QRect TextLabel::bounds(int width) const
{
    const Layout &laidOut = layoutAt(std::max(width, 0));
    const qreal top = (alignment() & Qt::AlignBottom) ? 2000 - laidOut.height : 0;
    return QRectF(0, top, laidOut.width, laidOut.height).toAlignedRect();
}

QSize TextLabel::sizeForWidth(int width) const
{
    if (minimumWidth() > 0)
        width = std::max(width, minimumWidth());
    const QMargins margins = contentsMargins();
    const QSize marginSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QFontMetrics metrics = fontMetrics();
    // Asked for its preferred size, a wrapping label tries narrower widths while its text stays
    // within a few lines.
    const bool tryWidth = width < 0 && wordWrap();
    if (tryWidth)
        width = std::min(metrics.averageCharWidth() * 80, maximumSize().width());
    else if (width < 0)
        width = 2000;
    width -= marginSize.width();
    QRect measured = bounds(width);
    if (tryWidth && measured.height() < 4 * metrics.lineSpacing() && measured.width() > width / 2)
        measured = bounds(width / 2);
    if (tryWidth && measured.height() < 2 * metrics.lineSpacing() && measured.width() > width / 4)
        measured = bounds(width / 4);
    return (measured.size() + marginSize).expandedTo(minimumSize());
}

QSize TextLabel::sizeHint() const
{
    if (!handled())
        return QLabel::sizeHint();
    ensurePolished();
    return sizeForWidth(-1);
}

QSize TextLabel::minimumSizeHint() const
{
    if (!handled())
        return QLabel::minimumSizeHint();
    ensurePolished();
    const QSize preferred = sizeForWidth(-1);
    // As tall as one line, as wide as the widest word.
    QSize least(sizeForWidth(0).width(), sizeForWidth(QWIDGETSIZE_MAX).height());
    if (preferred.height() < least.height())
        least.setHeight(preferred.height());
    return least;
}

int TextLabel::heightForWidth(int width) const
{
    if (!handled())
        return QLabel::heightForWidth(width);
    return sizeForWidth(width).height();
}

void TextLabel::paintEvent(QPaintEvent *event)
{
    const QRect area = contentsRect();
    if (!handled() || !isEnabled()) {
        QLabel::paintEvent(event);
        return;
    }
    const Layout &laidOut = layoutAt(std::max(area.width(), 0));
    // QPainter leaves out the lines past the bottom of the room; so does QLabel.
    if (laidOut.height > area.height()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    qreal top = 0;
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    if (vertical & Qt::AlignBottom)
        top = area.height() - laidOut.height;
    else if (vertical & Qt::AlignVCenter)
        top = (area.height() - laidOut.height) / 2;
    const QRectF room(area);
    const bool clip = !room.contains(QRectF(area.x(), area.y() + top, laidOut.width, laidOut.height));
    if (clip) {
        painter.save();
        painter.setClipRect(room, Qt::IntersectClip);
    }
    // As QPainter does, each line of a centred text is centred by its own advance.
    const bool centred = alignment() & Qt::AlignHCenter;
    for (int i = 0; i < laidOut.layout->lineCount(); ++i) {
        const QTextLine line = laidOut.layout->lineAt(i);
        const qreal left = centred ? (area.width() - line.horizontalAdvance()) / 2 : 0;
        line.draw(&painter, QPointF(area.x() + left, area.y() + top));
    }
    if (clip)
        painter.restore();
}

} // namespace ui
