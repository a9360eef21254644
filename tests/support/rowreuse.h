#pragma once

// Checks that a long list whose rows are shown again with other records (a row binder) shows each
// row as a row made anew for the same record would: the list is paged to its end and back with
// the binder, then again with none, and what each row shows is compared record by record.

#include "platform/ui/chip.h"
#include "platform/ui/longlist.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <functional>

namespace rowreuse {

inline QString imageHash(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return QStringLiteral("-");
    const QImage image = pixmap.toImage();
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Md5).toHex());
}

// What a person sees of a row and its widgets, and what a test reads of them: kinds, names,
// visibility, enabled states, texts, pictures, tool tips, cursors, fonts, properties and menus.
inline QStringList describe(QWidget *row)
{
    QStringList out;
    out.append(QStringLiteral("height %1").arg(row->height()));
    QList<QWidget *> widgets{row};
    widgets.append(row->findChildren<QWidget *>());
    for (QWidget *widget : widgets) {
        const QRect place(widget->mapTo(row, QPoint(0, 0)), widget->size());
        QStringList parts{QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                          widget->isVisibleTo(row) ? QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                                                   : QString(),
                          widget->isVisibleTo(row) ? u"shown"_qs : u"hidden"_qs,
                          widget->isEnabled() ? u"enabled"_qs : u"disabled"_qs, widget->toolTip(),
                          widget->accessibleName(), QString::number(int(widget->cursor().shape())),
                          QString::number(int(widget->focusPolicy())), widget->font().toString()};
        for (const QByteArray &name : widget->dynamicPropertyNames())
            parts.append(QString::fromLatin1(name) + u'=' + widget->property(name).toString());
        if (auto *label = qobject_cast<QLabel *>(widget))
            parts << label->text() << imageHash(label->pixmap());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            parts << button->text() << QString::number(button->isChecked());
        if (auto *chip = qobject_cast<ui::Chip *>(widget))
            parts << chip->text();
        if (auto *menu = qobject_cast<QMenu *>(widget)) {
            for (QAction *action : menu->actions())
                parts << action->objectName() + u':' + action->text() + u':' + QString::number(action->isEnabled());
        }
        out.append(parts.join(u'|'));
    }
    // Widgets a row adds as it shows a record come after those it was made with; where each is
    // placed is part of what is compared, so the order they were made in is not.
    std::sort(out.begin() + 1, out.end());
    return out;
}

struct Pass
{
    // What each row showed, every time it was in view.
    QMap<int, QList<QStringList>> looks;
    // Rows shown again with another record than the one they showed before.
    int rebound = 0;
    // Rows the list made during the pass.
    int made = 0;
    // The first row seen showing another record than before.
    int firstRebound = -1;
    // The row each widget showed first: the one it was made for.
    QHash<QWidget *, int> firstRow;
};

// Counts the rows a list makes: each is made inside the list's content.
class MadeCounter final : public QObject
{
public:
    explicit MadeCounter(QWidget *content) { content->installEventFilter(this); }
    QSet<QObject *> made;
    // Every row made, counted as it is made: a new row often takes the address of one deleted
    // before it, so the set above may hold fewer.
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType()) {
                made.insert(child);
                ++count;
            }
        }
        return false;
    }
};

inline void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// Pages the list to its end and back, noting what each row in view shows; with freshOnly, only
// rows made during this pass are noted.
inline Pass page(ui::LongList *list, bool freshOnly)
{
    Pass pass;
    MadeCounter counter(list->widget());
    QHash<QWidget *, int> shownFor;
    QScrollBar *bar = list->verticalScrollBar();
    settle();
    QList<int> values;
    for (int value = 0; value < bar->maximum(); value += bar->pageStep())
        values.append(value);
    values.append(bar->maximum());
    for (qsizetype i = values.size() - 1; i >= 0; --i)
        values.append(values[i]);
    for (const int value : values) {
        bar->setValue(value);
        settle();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            QWidget *widget = list->rowWidget(row);
            if (!widget)
                continue;
            const auto before = shownFor.constFind(widget);
            if (before != shownFor.cend() && *before != row) {
                ++pass.rebound;
                if (pass.firstRebound < 0)
                    pass.firstRebound = row;
            }
            shownFor[widget] = row;
            if (!pass.firstRow.contains(widget))
                pass.firstRow.insert(widget, row);
            if (!freshOnly || counter.made.contains(widget))
                pass.looks[row].append(describe(widget));
        }
    }
    pass.made = counter.count;
    return pass;
}

// Whether the middle of a widget of the list is in view, where a press on it lands.
inline bool inView(ui::LongList *list, QWidget *widget)
{
    return list->viewport()->rect().contains(widget->mapTo(list->viewport(), widget->rect().center()));
}

// Scrolls the list, from its middle and then from its top a page at a time, to a row in view
// whose widget was made for another record (and that wanted accepts); -1 when there is none.
inline int reboundRowInView(ui::LongList *list, const Pass &pass,
                            const std::function<bool(QWidget *)> &wanted = [](QWidget *) { return true; })
{
    QScrollBar *bar = list->verticalScrollBar();
    QList<int> values{bar->maximum() / 2};
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep())
        values.append(value);
    for (const int value : values) {
        bar->setValue(value);
        settle();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            QWidget *widget = list->rowWidget(row);
            if (!widget || !widget->isVisible() || pass.firstRow.value(widget, row) == row || !wanted(widget))
                continue;
            if (inView(list, widget))
                return row;
        }
    }
    return -1;
}

// Rows shown again with other records look as fresh rows of those records do; the fresh pass runs
// without the binder, so that every row it notes was made for its record. freshMade: the rows and
// headings that pass made.
inline bool reboundRowsLookFresh(ui::LongList *list, const Pass &bound, QString *failure, int *freshMade)
{
    list->setRowBinder({});
    // Rows still made from the first pass go first: a jump to the end and back makes them again.
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    const Pass fresh = page(list, true);
    *freshMade = fresh.made;
    int compared = 0;
    for (auto it = bound.looks.cbegin(); it != bound.looks.cend(); ++it) {
        const auto made = fresh.looks.constFind(it.key());
        if (made == fresh.looks.cend() || made->isEmpty())
            continue;
        ++compared;
        for (const QStringList &look : *it) {
            if (look != made->constFirst()) {
                QStringList diff;
                for (qsizetype i = 0; i < std::max(look.size(), made->constFirst().size()); ++i) {
                    if (look.value(i) != made->constFirst().value(i))
                        diff << u"shown: "_qs + look.value(i) << u"fresh: "_qs + made->constFirst().value(i);
                }
                *failure = QStringLiteral("row %1 differs from a fresh row:\n").arg(it.key()) + diff.join(u'\n');
                return false;
            }
        }
    }
    if (compared < bound.looks.size()) {
        *failure = QStringLiteral("only %1 of %2 rows compared").arg(compared).arg(bound.looks.size());
        return false;
    }
    return true;
}

// Pages the list to its end and back with its binder and again without: empty when at least
// leastRebound rows were shown again with other records, each looked as a fresh row of its record
// does, and the binder made fewerBy times fewer rows than making every row anew; else what failed.
inline QString reuseFailure(ui::LongList *list, int leastRebound, int fewerBy)
{
    const Pass shown = page(list, false);
    if (shown.rebound < leastRebound)
        return QStringLiteral("only %1 rows shown again").arg(shown.rebound);
    QString failure;
    int freshMade = 0;
    if (!reboundRowsLookFresh(list, shown, &failure, &freshMade))
        return failure;
    qInfo("%d rows shown again with other records; %d rows made, %d without reuse", shown.rebound, shown.made, freshMade);
    if (shown.made * fewerBy >= freshMade)
        return QStringLiteral("%1 rows made, %2 without reuse").arg(shown.made).arg(freshMade);
    return QString();
}

} // namespace rowreuse
