#pragma once

#include <QObject>

class QGuiApplication;

namespace host {

// The application's delegate: decides how the program's life ends.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    explicit AppDelegate(QGuiApplication &app);

    // Closing the last window ends the program.
    bool shouldTerminateAfterLastWindowClosed() const { return true; }
};

} // namespace host
