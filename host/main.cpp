#include "host/appdelegate.h"
#include "host/mainweftwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Roamwell"));
    QApplication::setApplicationName(QStringLiteral("Roamwell"));

    host::AppDelegate delegate(app);
    host::MainWeftWindow window;
    window.setWindowTitle(QStringLiteral("Roamwell"));
    window.resize(1200, 800);
    window.awake();
    window.show();
    return app.exec();
}
