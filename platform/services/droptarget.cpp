/*
 * Ties a zone to its widget through QObject parenthood, without another pointer.
 */
#include "platform/services/droptarget.h"

#include <QWidget>

namespace platform {

DropZone::DropZone(QWidget *zone)
    : QObject(zone)
{
}

QWidget *DropZone::zone() const
{
    return qobject_cast<QWidget *>(parent());
}

} // namespace platform
