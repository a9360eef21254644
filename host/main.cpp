/*
 * Starts the Qt application, then gives the window its frame before awake(), which fills the
 * window and keeps that frame.
 */
#include "host/appdelegate.h"
#include "host/mainweftwindow.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Roamwell"));
    QApplication::setApplicationName(QStringLiteral("Roamwell"));

    host::AppDelegate delegate(app);
    host::MainWeftWindow window;
    window.setWindowTitle(QStringLiteral("Roamwell"));
    const QScreen *screen = window.screen();
    // Without a screen, the invalid QRect gives 1200 by 800 at the origin.
    window.setGeometry(host::MainWeftWindow::firstFrame(screen ? screen->availableGeometry() : QRect()));
    window.awake();
    window.show();
    return app.exec();
}
