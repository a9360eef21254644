#pragma once

#include <QObject>

namespace ui {

// Keeps the mouse wheel for scrolling: combo boxes, spin boxes and date or time fields take a
// wheel turn only while they have the keyboard focus; otherwise the turn scrolls the form they
// sit in. One filter for the whole application, installed by the first navigator.
class WheelGuard final : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the application once; later calls do nothing.
    static void ensureInstalled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace ui
