#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QWidget>

// Pictures of the screen for a person to look at, when ROAMWELL_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget *widget, const QString &name)
{
    if (const QByteArray dir = qgetenv("ROAMWELL_SCREENSHOT_DIR"); !dir.isEmpty() && widget) {
        // What a person would see: layouts asked for have been done before the next paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        widget->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + u".png");
    }
}
