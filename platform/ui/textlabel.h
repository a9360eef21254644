#pragma once

#include <QLabel>
#include <QLayoutItem>
#include <QTextLayout>

#include <map>
#include <memory>

namespace ui {

// Whether a text is laid out by this kit as QPainter lays it out: no tab, no variants of many
// lengths, no line or paragraph separator, left to right (a line break in it still breaks the line).
bool isPlainLine(const QString &text);

// A label of plain text that keeps its text laid out. A QLabel lays its text out anew for
// each of its size hints and for every paint, and shaping is what costs: a line with a colour emoji
// decodes the emoji's picture each time only to learn its width. This label lays its text out once
// on one line and once per width it is measured or painted at, and answers its size hints and paints
// from those, with the sizes and pixels QLabel gives, line breaks in the text included. What it does
// not lay out the same way (tabs, right-to-left text, alignments other than left and centred, a
// frame, a buddy, a disabled look, a text taller than its room) it leaves to QLabel.
class TextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TextLabel(const QString &text = {}, QWidget *parent = nullptr);
    ~TextLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The text laid out at one line width, as QPainter lays it out to draw it, with the size of
    // its lines as QFontMetrics::boundingRect gives it.
    struct Layout
    {
        std::unique_ptr<QTextLayout> layout;
        qreal width = 0;
        qreal height = 0;
    };
    struct Line
    {
        // Whether the fields below describe the label's text, font and wrapping.
        bool known = false;
        QString text;
        QFont font;
        bool wrap = true;
        // On one line at any width; not valid when the text breaks even so. Laid out when first
        // needed: a label measured and painted at one width is laid out at that width only.
        Layout unbounded;
        bool single = false;
        // At the widths measured and painted at.
        std::map<int, Layout> wrapped;
    };

    // Whether the label is one this class measures and paints itself.
    bool handled() const;
    const Line &line() const;
    // The line with its text laid out on one line.
    const Line &unboundedLine() const;
    Layout layOut(qreal lineWidth) const;
    const Layout &layoutAt(int lineWidth) const;
    // QFontMetrics::boundingRect(0, 0, width, 2000, flags, text).
    QRect bounds(int width) const;
    // Whether the text fits on one line in `width` with room for the overhang of its last glyph:
    // then it is laid out as at any greater width. A label that does not wrap always fits.
    bool fits(int width) const;
    // Whether a line of this natural width, laid out in `width`, is as it is at any greater width.
    bool fitsOneLine(qreal naturalWidth, int width) const;
    QSize sizeForWidth(int width) const;

    mutable Line m_line;
};

// A wrapping label as a row's column holds it: placed by its height for the column's width alone.
// Asked for its preferred and least sizes too, as a widget item asks, a wrapping label would lay its
// text out at more widths that nothing shows, each time a row is given another record. Its width
// is what the column leaves it beside the other items (the column's stretch gives it the rest).
class TextLabelItem final : public QWidgetItem
{
public:
    using QWidgetItem::QWidgetItem;

    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override { return QSize(0, 0); }
    QSize maximumSize() const override { return isEmpty() ? QSize(0, 0) : widget()->maximumSize(); }
};

} // namespace ui
