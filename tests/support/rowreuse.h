#pragma once

// Checks that a long list whose rows are shown again with other records (a row binder) shows each
// row as a row made anew for the same record would: the list is paged to its end and back with
// the binder, then again with none (the same list, or the same screen opened anew), and what each
// row shows is compared record by record.

#include "platform/ui/chip.h"
#include "platform/ui/longlist.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace rowreuse {

inline QString imageHash(const QImage &image)
{
    if (image.isNull())
        return QStringLiteral("-");
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(argb.constBits(), argb.sizeInBytes()), QCryptographicHash::Md5).toHex());
}

inline QStringList menuEntries(const QMenu *menu)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        entries << u"menu: "_qs + action->objectName() + u':' + action->text() + u':' + action->data().toString() + u':' +
                       QString::number(action->isEnabled());
    }
    return entries;
}

// What a person sees of a widget of a row, and what a test reads of it: kind, name, place in top,
// visibility, enabled state, tool tip, accessible name, cursor, focus policy, font, properties,
// text, picture, check and menu.
inline QString describeWidget(QWidget *widget, QWidget *top)
{
    const bool shown = widget->isVisibleTo(top);
    const QRect place(widget->mapTo(top, QPoint(0, 0)), widget->size());
    QStringList parts{QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                      shown ? QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                            : QString(),
                      shown ? u"shown"_qs : u"hidden"_qs, widget->isEnabled() ? u"enabled"_qs : u"disabled"_qs,
                      widget->toolTip(), widget->accessibleName(), QString::number(int(widget->cursor().shape())),
                      QString::number(int(widget->focusPolicy())), widget->font().toString()};
    for (const QByteArray &name : widget->dynamicPropertyNames())
        parts.append(QString::fromLatin1(name) + u'=' + widget->property(name).toString());
    if (auto *label = qobject_cast<QLabel *>(widget))
        parts << label->text() << imageHash(label->pixmap().toImage());
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        parts << button->text() << QString::number(button->isChecked())
              << imageHash(button->icon().pixmap(button->iconSize()).toImage());
    }
    if (auto *chip = qobject_cast<ui::Chip *>(widget))
        parts << chip->text();
    if (auto *tool = qobject_cast<QToolButton *>(widget); tool && tool->menu())
        parts << menuEntries(tool->menu());
    if (auto *menu = qobject_cast<QMenu *>(widget))
        parts << menuEntries(menu);
    return parts.join(u'|');
}

// The parts of a row's widgets, placed in top. A long list inside the row is read as the rows it
// has made and what else it shows; the rows it put aside for its binder are not seen.
inline void describeWidgets(QWidget *widget, QWidget *top, const QString &prefix, QStringList &out)
{
    out.append(prefix + describeWidget(widget, top));
    // The rows of a list live in its content, inside its viewport.
    QWidget *viewport = widget->parentWidget();
    auto *list = qobject_cast<ui::LongList *>(viewport ? viewport->parentWidget() : nullptr);
    if (list && list->widget() != widget)
        list = nullptr;
    QSet<QObject *> rows;
    for (int i = 0; list && list->model() && i < list->model()->rowCount(); ++i) {
        if (QWidget *inner = list->rowWidget(i)) {
            rows.insert(inner);
            describeWidgets(inner, top, prefix + QStringLiteral("row %1: ").arg(i), out);
        }
    }
    for (QObject *child : widget->children()) {
        auto *childWidget = qobject_cast<QWidget *>(child);
        if (!childWidget || rows.contains(childWidget) || (list && !childWidget->isVisibleTo(top)))
            continue;
        describeWidgets(childWidget, top, prefix, out);
    }
}

// What a row shows, part by part. The widgets a row adds as it shows a record come after those it
// was made with; where each is placed is part of what is compared, so the order they were made in
// is not.
inline QStringList describe(QWidget *row)
{
    QStringList out;
    describeWidgets(row, row, QString(), out);
    out.sort();
    out.prepend(QStringLiteral("height %1").arg(row->height()));
    return out;
}

struct Pass
{
    // What each row showed, every time it was in view.
    QMap<int, QList<QStringList>> looks;
    // The scroll positions the pass stopped at.
    int steps = 0;
    // Rows shown again with another record than the one they showed before.
    int rebound = 0;
    // Rows the list made during the pass and, unless only fresh rows were noted, those made before
    // that the pass saw.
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

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                made.insert(child);
        }
        return false;
    }
};

inline void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// Scrolls bar to its end and back a page at a time, calling atStep at the top, after each page
// and at the end; stops early where atStep returns true.
inline void scrollPages(QScrollBar *bar, const std::function<bool()> &atStep)
{
    bar->setValue(0);
    settle();
    if (atStep())
        return;
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        settle();
        if (atStep())
            return;
    }
    while (bar->value() > 0) {
        bar->setValue(bar->value() - bar->pageStep());
        settle();
        if (atStep())
            return;
    }
}

// Pages to the end and back, with bar (the list's own by default; the page's for a list that fits
// its content), noting what each row of list in view shows; with freshOnly, only rows made during
// this pass are noted.
inline Pass page(ui::LongList *list, bool freshOnly, QScrollBar *bar = nullptr)
{
    Pass pass;
    MadeCounter counter(list->widget());
    QSet<QWidget *> seen;
    QHash<QWidget *, int> shownFor;
    scrollPages(bar ? bar : list->verticalScrollBar(), [&] {
        ++pass.steps;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            QWidget *widget = list->rowWidget(row);
            if (!widget)
                continue;
            seen.insert(widget);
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
        return false;
    });
    // A fresh pass counts only what it made itself; another also counts the rows it found made.
    if (!freshOnly) {
        for (QWidget *widget : std::as_const(seen))
            counter.made.insert(widget);
    }
    pass.made = int(counter.made.size());
    return pass;
}

// Whether widget, the row's now, was made for another record.
inline bool showsAnotherRecord(const Pass &pass, QWidget *widget, int row)
{
    return widget && pass.firstRow.value(widget, row) != row;
}

// Whether the middle of a widget of the list is in view, where a press on it lands.
inline bool inView(ui::LongList *list, QWidget *widget)
{
    return list->viewport()->rect().contains(widget->mapTo(list->viewport(), widget->rect().center()));
}

// Pages the list to a row in view whose widget was made for another record (and that wanted
// accepts); -1 when there is none.
inline int reboundRowInView(ui::LongList *list, const Pass &pass,
                            const std::function<bool(QWidget *)> &wanted = [](QWidget *) { return true; })
{
    int found = -1;
    scrollPages(list->verticalScrollBar(), [&] {
        for (int row = 0; row < list->model()->rowCount() && found < 0; ++row) {
            QWidget *widget = list->rowWidget(row);
            if (widget && widget->isVisible() && showsAnotherRecord(pass, widget, row) && wanted(widget) && inView(list, widget))
                found = row;
        }
        return found >= 0;
    });
    return found;
}

inline QString lookDiff(int row, const QStringList &shown, const QStringList &fresh)
{
    QStringList diff;
    for (qsizetype i = 0; i < std::max(shown.size(), fresh.size()); ++i) {
        if (shown.value(i) != fresh.value(i))
            diff << u"shown: "_qs + shown.value(i) << u"fresh: "_qs + fresh.value(i);
    }
    return QStringLiteral("row %1 differs from a fresh row:\n").arg(row) + diff.join(u'\n');
}

// Compares what the rows of a pass with the binder showed with what fresh rows of the same records
// showed in a pass without: the two passes stop as often, a fresh row shows the same every time,
// and every row shown had a fresh one and looked as it did. The number of looks compared, or -1
// with what failed in failure.
inline int compareLooks(const Pass &shown, const Pass &fresh, QString *failure)
{
    if (shown.steps != fresh.steps) {
        *failure = QStringLiteral("the two passes stopped %1 and %2 times").arg(shown.steps).arg(fresh.steps);
        return -1;
    }
    int compared = 0;
    for (auto it = shown.looks.cbegin(); it != shown.looks.cend(); ++it) {
        const auto made = fresh.looks.constFind(it.key());
        if (made == fresh.looks.cend() || made->isEmpty()) {
            *failure = QStringLiteral("row %1 was not seen fresh; %2 of %3 rows were")
                           .arg(it.key()).arg(fresh.looks.size()).arg(shown.looks.size());
            return -1;
        }
        for (const QStringList &look : *made) {
            if (look != made->constFirst()) {
                *failure = u"a fresh row changed while paging: "_qs + lookDiff(it.key(), look, made->constFirst());
                return -1;
            }
        }
        for (const QStringList &look : *it) {
            if (look != made->constFirst()) {
                *failure = lookDiff(it.key(), look, made->constFirst());
                return -1;
            }
            ++compared;
        }
    }
    return compared;
}

// Pages the list to its end and back with its binder and again without: empty when at least
// leastRebound rows were shown again with other records, each looked as a fresh row of its record
// does, and the binder made fewerBy times fewer rows than making every row anew; else what failed.
inline QString reuseFailure(ui::LongList *list, int leastRebound, int fewerBy)
{
    const Pass shown = page(list, false);
    if (shown.rebound < leastRebound)
        return QStringLiteral("only %1 rows shown again").arg(shown.rebound);
    list->setRowBinder({});
    // Rows still made from the first pass go first: a jump to the end and back makes them again.
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    const Pass fresh = page(list, true);
    QString failure;
    if (compareLooks(shown, fresh, &failure) < 0)
        return failure;
    qInfo("%d rows shown again with other records; %d rows made, %d without reuse", shown.rebound, shown.made, fresh.made);
    if (shown.made * fewerBy >= fresh.made)
        return QStringLiteral("%1 rows made, %2 without reuse").arg(shown.made).arg(fresh.made);
    return QString();
}

} // namespace rowreuse
