/*
 * Applies the delegate's choice about closing the last window to Qt's application-wide setting.
 */
#include "host/appdelegate.h"

#include <QGuiApplication>

namespace host {

AppDelegate::AppDelegate(QGuiApplication &app)
    : QObject(&app)
{
    QGuiApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}

} // namespace host
