#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

// The window size to look at the screens in, when ROAMWELL_SCREENSHOT_SIZE says one ("1280x900");
// otherwise an empty size.
inline QSize screenshotWindowSize()
{
    const QList<QByteArray> parts = qgetenv("ROAMWELL_SCREENSHOT_SIZE").split('x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// Pictures of the screen for a person to look at, when ROAMWELL_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget *widget, const QString &name)
{
    if (const QByteArray dir = qgetenv("ROAMWELL_SCREENSHOT_DIR"); !dir.isEmpty() && widget) {
        // What a person would see: layouts asked for have been done before the next paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        widget->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + u".png");
    }
}
