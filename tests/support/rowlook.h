#pragma once

#include "platform/ui/longlist.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QScrollBar>
#include <QStringList>
#include <QToolButton>

// The entries of a tool button's menu as it shows them when it opens: a menu may make its entries
// only then.
inline QList<QAction *> menuEntries(const QToolButton *button)
{
    QMenu *menu = button->menu();
    if (!menu)
        return {};
    Q_EMIT menu->aboutToShow();
    return menu->actions();
}

// What a row of a long list shows, part by part: each widget's kind, name, text, picture,
// visibility, enabled state, tool tip, accessible name, place and menu (with what each entry carries). Sorted, so that two rows
// made in different ways compare equal when they look and act alike. A long list inside the row
// is read as the rows it has made (its rows put aside are not shown).
inline QStringList rowLook(QWidget *row, QWidget *top = nullptr)
{
    if (!top)
        top = row;
    const auto imageHash = [](const QImage &image) {
        if (image.isNull())
            return QByteArray("none");
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        return QCryptographicHash::hash(QByteArrayView(argb.constBits(), argb.sizeInBytes()), QCryptographicHash::Md5).toHex();
    };
    QStringList parts;
    QList<QWidget *> widgets{row};
    while (!widgets.isEmpty()) {
        QWidget *widget = widgets.takeFirst();
        QStringList part{QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                         widget->isVisibleTo(top) ? QStringLiteral("shown") : QStringLiteral("hidden"),
                         widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                         widget->toolTip(), widget->accessibleName(),
                         QString::number(widget->cursor().shape())};
        if (widget->isVisibleTo(top)) {
            const QRect place(widget->mapTo(top, QPoint(0, 0)), widget->size());
            part << QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
        }
        for (const char *name : {"kind", "role", "dragHandle", "line", "packed"})
            part << widget->property(name).toString();
        if (auto *label = qobject_cast<QLabel *>(widget))
            part << label->text() << QString::fromLatin1(imageHash(label->pixmap().toImage()));
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            part << button->text() << (button->isChecked() ? QStringLiteral("checked") : QString())
                 << QString::fromLatin1(imageHash(button->icon().pixmap(button->iconSize()).toImage()));
        }
        if (auto *tool = qobject_cast<QToolButton *>(widget); tool && tool->menu()) {
            for (const QAction *action : menuEntries(tool))
                part << u"menu: " + action->text() + u' ' + action->objectName() + u' ' + action->data().toString();
        }
        parts << part.join(u'|');
        if (auto *list = qobject_cast<ui::LongList *>(widget)) {
            for (int i = 0; list->model() && i < list->model()->rowCount(); ++i) {
                if (QWidget *inner = list->rowWidget(i)) {
                    for (const QString &innerPart : rowLook(inner, top))
                        parts << QStringLiteral("row %1: ").arg(i) + innerPart;
                }
            }
            continue;
        }
        for (QObject *child : widget->children()) {
            if (auto *childWidget = qobject_cast<QWidget *>(child); childWidget && !childWidget->isWindow())
                widgets.append(childWidget);
        }
    }
    parts.sort();
    return parts;
}

// Whether a row seen while scrolling shows something else now than when it was first seen: a row
// shown again for another record.
inline bool showsAnotherRecord(QWidget *row)
{
    return row && row->property("rowLookFirst").isValid() && row->property("rowLookFirst").toString() != rowLook(row).join(u'\n');
}

// What the rows of a long list showed at every step of scrolling to the end a page at a time and
// back, and how many row widgets were made for it.
struct RowsSeen
{
    QList<QMap<int, QStringList>> steps;
    int made = 0;
};

inline RowsSeen scrollToTheEndAndBack(QScrollBar *bar, ui::LongList *list)
{
    RowsSeen seen;
    const auto look = [&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QMap<int, QStringList> step;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            QWidget *widget = list->rowWidget(row);
            if (!widget)
                continue;
            QStringList look = rowLook(widget);
            // What the widget showed when first seen, to tell rows shown again apart.
            if (!widget->property("rowLookFirst").isValid()) {
                widget->setProperty("rowLookFirst", look.join(u'\n'));
                ++seen.made;
            }
            step.insert(row, std::move(look));
        }
        seen.steps.append(step);
    };
    look();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        look();
    }
    while (bar->value() > 0) {
        bar->setValue(bar->value() - bar->pageStep());
        look();
    }
    return seen;
}

// Compares what rows shown again showed with what new rows showed at the same steps; the number of
// rows compared, or -1 at the first difference (reported through QTest).
inline int compareRowsSeen(const RowsSeen &shownAgain, const RowsSeen &made)
{
    if (shownAgain.steps.size() != made.steps.size()) {
        qWarning("the two scrolls took %lld and %lld steps", qlonglong(shownAgain.steps.size()), qlonglong(made.steps.size()));
        return -1;
    }
    int compared = 0;
    for (qsizetype step = 0; step < made.steps.size(); ++step) {
        for (auto it = made.steps[step].cbegin(); it != made.steps[step].cend(); ++it) {
            const auto again = shownAgain.steps[step].constFind(it.key());
            if (again == shownAgain.steps[step].cend())
                continue;
            if (*again != it.value()) {
                qWarning("step %lld, row %d differs:\nshown again:\n%s\nnew:\n%s", qlonglong(step), it.key(),
                         qPrintable(again->join(u'\n')), qPrintable(it.value().join(u'\n')));
                return -1;
            }
            ++compared;
        }
    }
    return compared;
}
