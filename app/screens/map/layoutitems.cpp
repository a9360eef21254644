/*
 * Empties a layout from the front; deleting an item spares its widget, which goes separately.
 */
#include "app/screens/map/layoutitems.h"

#include <QLayout>
#include <QWidget>

void removeLayoutItems(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}
