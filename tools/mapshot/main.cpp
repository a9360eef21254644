#include "mapshotoptions.h"
#include "mapshotrenderer.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // A developer tool run from scripts: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("roamwell-mapshot"));

    QString error;
    const auto options = MapshotOptions::parse(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "roamwell-mapshot: %s\n%s", qPrintable(error), qPrintable(MapshotOptions::usage()));
        return 2;
    }
    const QImage image = renderMapshot(*options);
    if (!image.save(options->out, "PNG")) {
        std::fprintf(stderr, "roamwell-mapshot: could not write \"%s\".\n", qPrintable(options->out));
        return 1;
    }
    return 0;
}
