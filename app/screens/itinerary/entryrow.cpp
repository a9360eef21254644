#include "app/screens/itinerary/entryrow.h"

#include "app/screens/shared/elidedlabel.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The width a line that never wraps is laid out at.
constexpr qreal kUnboundedWidth = 0x01000000;

// Whether the text is laid out here as one plain line; other texts (tabs, line separators,
// right-to-left text) are measured and drawn as QPainter draws them.
bool plainLine(const QString &text)
{
    return !text.isEmpty() && !text.contains(u'\n') && ui::isPlainLine(text);
}

Qt::Alignment alignmentOf(const QString &text)
{
    return QStyle::visualAlignment(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                   Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

// One line of the row's texts, placed by the row's column as a one-line label (Ignored wide,
// Preferred high) is placed, and cut with an ellipsis to the width it is given once it has one.
// It keeps its cut text laid out, as it is measured and painted more than once.
class EntryRow::Line final : public QLayoutItem
{
public:
    Line(EntryRow *row, bool title) : m_row(row), m_title(title) {}

    const QString &text() const { return m_text; }
    // Whether the line's height may be another now.
    bool setText(const QString &text)
    {
        if (text == m_text)
            return false;
        // A line not measured yet is measured when first asked, in the font the row is given by
        // then (a row being made is styled after it is filled).
        if (!m_laid) {
            m_text = text;
            return true;
        }
        const int before = height();
        m_text = text;
        m_laid = false;
        return height() != before;
    }
    // The font changed: measured again when next asked.
    void forget() { m_laid = false; }

    QSize sizeHint() const override { return QSize(0, height()); }
    QSize minimumSize() const override { return QSize(0, height()); }
    QSize maximumSize() const override { return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    QRect geometry() const override { return m_rect; }
    void setGeometry(const QRect &rect) override
    {
        if (m_placed && rect == m_rect)
            return;
        // Nothing else paints the line where it was and where it goes.
        if (m_placed)
            m_row->update(m_rect);
        m_rect = rect;
        m_placed = true;
        m_row->update(m_rect);
    }

    void paint(QPainter &painter, const QBrush &brush) const
    {
        ensureLaid();
        const QRect area = m_rect;
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        painter.setPen(QPen(brush, painter.pen().widthF()));
        if (m_layout && m_height <= area.height()) {
            // As a label draws a line: centred in its height, on the left.
            const qreal top = (area.height() - m_height) / 2;
            m_layout->lineAt(0).draw(&painter, QPointF(area.x(), area.y() + top));
        } else if (!m_shown.isEmpty()) {
            painter.setFont(font());
            painter.drawText(area, int(alignmentOf(m_shown)), m_shown);
        }
        painter.restore();
    }

private:
    QFont font() const { return m_title ? m_row->titleFont() : m_row->font(); }

    int height() const { return ensureLaid(), m_heightPixels; }

    // Cuts the text to the width the line has (the whole text until it is placed) and lays it out.
    void ensureLaid() const
    {
        const int cut = m_placed ? std::max(0, m_rect.width()) : -1;
        if (m_laid && cut == m_cutWidth)
            return;
        const QFont shownFont = font();
        m_cutWidth = cut;
        // A text laid out already that fits is not cut: QFontMetrics::elidedText would shape it
        // again only to learn that.
        if (m_laid && m_layout && m_shown == m_text && (cut < 0 || m_layout->lineAt(0).naturalTextWidth() <= cut))
            return;
        const QString shown = cut < 0 ? m_text : QFontMetrics(shownFont).elidedText(m_text, Qt::ElideRight, cut);
        if (m_laid && shown == m_shown)
            return;
        m_laid = true;
        m_shown = shown;
        m_layout.reset();
        if (!plainLine(shown)) {
            m_height = 0;
            m_heightPixels = QFontMetrics(shownFont).boundingRect(QRect(0, 0, 2000, 2000), int(alignmentOf(shown) & ~Qt::AlignVCenter), shown).height();
            return;
        }
        // One line as QPainter lays it out, as wide as its spaces at the end too.
        m_layout = std::make_unique<QTextLayout>(shown, shownFont);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true);
        m_layout->beginLayout();
        QTextLine line = m_layout->createLine();
        line.setLineWidth(kUnboundedWidth);
        line.setPosition(QPointF(0, 0));
        m_layout->endLayout();
        m_height = line.ascent() + line.descent();
        m_heightPixels = int(std::ceil(m_height));
    }

    EntryRow *m_row;
    bool m_title;
    QString m_text;
    QRect m_rect;
    bool m_placed = false;
    mutable bool m_laid = false;
    mutable int m_cutWidth = -1;
    mutable QString m_shown;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable qreal m_height = 0;
    mutable int m_heightPixels = 0;
};

EntryRow::EntryRow(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle,
                   QWidget *parent)
    : EntryRow(!iconName.isEmpty(), parent)
{
    setEntry(iconName, iconColor, title, subtitle);
}

EntryRow::EntryRow(bool icon, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    if (icon) {
        // Every part is made inside the row, so that none is moved and styled again.
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("rowIcon"));
        m_icon->setFixedSize(24, 24);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(2);
    auto *title = new Line(this, true);
    m_lines.push_back(title);
    m_texts->addItem(title);
    row->addLayout(m_texts, 1);
}

EntryRow::~EntryRow() = default;

void EntryRow::setEntry(const QString &iconName, const QColor &iconColor, const QString &title, const QString &subtitle)
{
    // The icon is drawn again only when its look changes.
    if (m_icon && (m_icon->pixmap().isNull() || m_icon->property("iconName").toString() != iconName ||
                   m_iconColor != iconColor)) {
        m_icon->setProperty("iconName", iconName);
        m_iconColor = iconColor;
        m_icon->setPixmap(ui::iconPixmap(iconName, 24, iconColor, devicePixelRatioF()));
    }
    const QStringList lines = subtitle.isEmpty() ? QStringList() : subtitle.split(QLatin1Char('\n'));
    bool remeasure = false;
    // A line item per subtitle line: items are added or taken away as the subtitle needs.
    while (m_lines.size() > size_t(lines.size()) + 1) {
        Line *line = m_lines.back();
        m_lines.pop_back();
        m_texts->removeItem(line);
        delete line;
        remeasure = true;
    }
    while (m_lines.size() < size_t(lines.size()) + 1) {
        auto *line = new Line(this, false);
        m_lines.push_back(line);
        m_texts->addItem(line);
        remeasure = true;
    }
    remeasure |= m_lines[0]->setText(title);
    for (qsizetype i = 0; i < lines.size(); ++i)
        remeasure |= m_lines[size_t(i) + 1]->setText(lines[i]);
    if (remeasure)
        m_texts->invalidate();
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    update();
}

QString EntryRow::title() const
{
    return m_lines[0]->text();
}

QString EntryRow::subtitle() const
{
    QStringList lines;
    for (size_t i = 1; i < m_lines.size(); ++i)
        lines.append(m_lines[i]->text());
    return lines.join(QLatin1Char('\n'));
}

void EntryRow::setTrailing(QWidget *widget)
{
    delete m_trailing;
    m_trailing = widget;
    if (widget)
        static_cast<QHBoxLayout *>(layout())->addWidget(widget, 0, Qt::AlignVCenter);
}

void EntryRow::setOnClicked(std::function<void()> handler)
{
    const bool had = bool(m_onClicked);
    m_onClicked = std::move(handler);
    // A row that never reacts keeps the cursor and focus of a plain widget.
    if (!had && !m_onClicked)
        return;
    setCursor(m_onClicked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onClicked ? Qt::StrongFocus : Qt::NoFocus);
}

void EntryRow::setTitleWeight(int weight)
{
    if (weight == m_titleWeight)
        return;
    m_titleWeight = weight;
    fontsChanged();
}

void EntryRow::setSubtitleColor(const QColor &color)
{
    m_subtitleColor = color;
    update();
}

QFont EntryRow::titleFont() const
{
    QFont title = font();
    title.setWeight(QFont::Weight(m_titleWeight));
    return title;
}

void EntryRow::fontsChanged()
{
    for (Line *line : m_lines)
        line->forget();
    m_texts->invalidate();
    update();
}

bool EntryRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Each line tells its whole text, as written, over itself.
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        for (const Line *line : m_lines) {
            if (line->geometry().contains(at) && !line->text().isEmpty()) {
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), literalToolTip(line->text()), this,
                                   line->geometry());
                return true;
            }
        }
    }
    return QWidget::event(event);
}

void EntryRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fontsChanged();
    QWidget::changeEvent(event);
}

void EntryRow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QBrush text = option.palette.brush(QPalette::WindowText);
    const QBrush subtitle = m_subtitleColor.isValid() ? QBrush(m_subtitleColor) : text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (event->rect().intersects(m_lines[i]->geometry()))
            m_lines[i]->paint(painter, i == 0 ? text : subtitle);
    }
}

void EntryRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void EntryRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && m_onClicked) {
        // The handler may delete this row (a rebuilt list): nothing may follow it.
        const auto handler = m_onClicked;
        handler();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EntryRow::keyPressEvent(QKeyEvent *event)
{
    if (m_onClicked && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        const auto handler = m_onClicked;
        handler();
        return;
    }
    QWidget::keyPressEvent(event);
}
