/*
 * Builds the widgets of a list of entries and puts its records in date order. entryCard() turns a
 * spec into a clickable card, leaving out the optional parts that are empty, and gives long notes
 * to a label that does its own line breaking on each resize. Text from the spec is shown as plain
 * text, so markup typed into a record appears literally. The widget functions keep no state, and
 * what a click does comes entirely from the callback passed in.
 */
#include "app/screens/legsstays/entrycard.h"

#include "app/core/dates.h"
#include "app/screens/common/onlymechip.h"
#include "app/screens/legsstays/entrydraft.h"
#include "app/theme.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A card that runs its action on a click inside it.
class TapCard final : public ui::Card
{
public:
    explicit TapCard(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release, not on press, so dragging out of the card before letting go cancels the
        // tap. Other mouse buttons and an empty callback do nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
        ui::Card::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The first lines of `text` that fit in `maxLines`, the last one cut with an ellipsis.
class NotesLabel final : public QLabel
{
public:
    NotesLabel(QString text, int maxLines, QWidget *parent)
        : QLabel(parent), m_text(std::move(text)), m_maxLines(maxLines)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        // Ignoring the width hint keeps a long unbroken note from widening the card. Word wrap is
        // off because resizeEvent() puts in the line breaks itself.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(m_text);
    }

    // The uncut text; text() may hold the shortened form.
    const QString &fullText() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const QFontMetrics metrics(font());
        const int width = std::max(1, contentsRect().width());
        QStringList lines;
        // Starts from the full text each time, never from what is shown, so a wider card brings
        // back words that a narrow one had cut.
        QString rest = m_text;
        while (!rest.isEmpty() && lines.size() < m_maxLines) {
            const int newline = rest.indexOf(u'\n');
            QString paragraph = newline < 0 ? rest : rest.left(newline);
            rest = newline < 0 ? QString() : rest.mid(newline + 1);
            // Break the paragraph into lines that fit, word by word.
            while (lines.size() < m_maxLines) {
                // An empty paragraph fits too and becomes a blank line, which counts towards the
                // limit.
                if (metrics.horizontalAdvance(paragraph) <= width) {
                    lines << paragraph;
                    break;
                }
                int cut = paragraph.size();
                // Stops at 1, so that at least one character is taken even in a very narrow label
                // and the loop moves forward.
                while (cut > 1 && metrics.horizontalAdvance(paragraph.left(cut)) > width)
                    --cut;
                // Prefers to break at a space. If "Gate code 4411" fits up to "Gate code 44", the
                // last space is at 9, so the line is "Gate code" and "4411" goes on to the next. A
                // space at 0 would give an empty line, and without a space the word itself is
                // split.
                const int space = paragraph.left(cut).lastIndexOf(u' ');
                if (space > 0)
                    cut = space;
                lines << paragraph.left(cut);
                paragraph = paragraph.mid(cut).trimmed();
                if (paragraph.isEmpty())
                    break;
                // Puts the unfinished paragraph back in front of the remaining text when the limit
                // is reached; otherwise its end would disappear without an ellipsis.
                if (lines.size() == m_maxLines)
                    rest = paragraph + (rest.isEmpty() ? QString() : u'\n' + rest);
            }
        }
        if (!rest.isEmpty() && !lines.isEmpty())
            lines.last() = metrics.elidedText(lines.last() + u'…', Qt::ElideRight, width);
        const QString shown = lines.join(u'\n');
        // Setting text can change the size hint and cause another resize, so unchanged text is
        // left alone.
        if (shown != text())
            setText(shown);
    }

private:
    QString m_text;
    int m_maxLines;
};

} // namespace

// The card is created without a parent, so the caller has to place it in a layout or otherwise own
// it.
QWidget *entryCard(const EntryCardSpec &spec, std::function<void()> onTap)
{
    auto *card = new TapCard(std::move(onTap));
    card->setObjectName(QStringLiteral("entryCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    card->column()->addLayout(row);

    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("entryIcon"));
    icon->setProperty("iconName", spec.iconName);
    // Drawn for the screen's pixel ratio, so that the 30-pixel icon stays sharp on dense displays.
    icon->setPixmap(ui::iconPixmap(spec.iconName, 30, QColor::fromRgba(spec.iconColor), card->devicePixelRatioF()));
    icon->setFixedSize(30, 30);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    row->addLayout(column, 1);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = plainLabel(spec.title, card);
    title->setObjectName(QStringLiteral("entryTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800;"));
    titleRow->addWidget(title);
    if (!spec.tag.isEmpty()) {
        auto *tag = plainLabel(spec.tag, card);
        tag->setObjectName(QStringLiteral("entryTag"));
        tag->setWordWrap(false);
        tag->setStyleSheet(QStringLiteral("color: #1565c0; font-weight: 800; background: rgba(14, 165, 233, 38);"
                                          " border-radius: 10px; padding: 2px 8px;"));
        titleRow->addWidget(tag);
    }
    if (spec.onlyMe)
        titleRow->addWidget(new OnlyMeChip(card));
    // Takes up the spare width, so the tag and chip stay next to the title.
    titleRow->addStretch();
    column->addLayout(titleRow);

    if (!spec.lines.isEmpty()) {
        auto *lines = plainLabel(spec.lines.join(u'\n'), card);
        lines->setObjectName(QStringLiteral("entryLines"));
        column->addWidget(lines);
    }
    if (!spec.boldLine.isEmpty()) {
        auto *bold = plainLabel(spec.boldLine, card);
        bold->setObjectName(QStringLiteral("entryBoldLine"));
        bold->setStyleSheet(QStringLiteral("font-weight: 700;"));
        column->addWidget(bold);
    }
    if (!spec.notes.isEmpty()) {
        auto *notes = new NotesLabel(spec.notes, 4, card);
        notes->setObjectName(QStringLiteral("entryNotes"));
        notes->setStyleSheet(QStringLiteral("color: #1565c0;"));
        column->addWidget(notes);
    }
    return card;
}

QAbstractButton *addEntryButton(const QString &label, QWidget *parent, std::function<void()> onClick)
{
    auto *button = new QPushButton(ui::icon(QStringLiteral("add"), Qt::white), label, parent);
    button->setObjectName(QStringLiteral("addEntryButton"));
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; }")
                              .arg(QColor::fromRgba(theme::primary).name()));
    // The button is also the context object, so the connection and the stored callback go away
    // with it. Unlike a card's callback, this one is called without a test and must not be empty.
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QLabel *emptyListText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("emptyListText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

std::vector<Json> sortedByMoment(std::vector<Json> records, JsonKeys keys)
{
    std::vector<std::pair<std::optional<QDateTime>, Json>> keyed;
    keyed.reserve(records.size());
    // The date is read before the record is moved: std::move is only a cast, and the move itself
    // happens inside emplace_back, after its arguments are evaluated. Keeping the date beside the
    // record also saves parsing it for each comparison.
    for (Json &record : records)
        keyed.emplace_back(parseDate(firstPresent(record, keys)), std::move(record));
    // Records dated 3 June, undated and 1 June come out as 1 June, 3 June, undated. The stable
    // sort leaves equal dates, and the undated records among themselves, in their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first && b.first)
            return *a.first < *b.first;
        // True only for a dated record against an undated one. Two undated records compare as
        // equal, which the sort needs for a consistent order.
        return a.first.has_value() && !b.first.has_value();
    });
    std::vector<Json> result;
    result.reserve(keyed.size());
    for (auto &entry : keyed)
        result.push_back(std::move(entry.second));
    return result;
}
