/*
 * Turns a command line into one PNG picture of a map: the arguments are parsed, the label source
 * is opened, the picture is rendered in memory and then written out. The exit status tells a
 * script where it stopped: 2 for bad arguments, 1 when rendering or saving fails, 0 once the PNG
 * is written.
 */
#include "mapshotoptions.h"
#include "mapshotrenderer.h"
#include "platform/appkit/datafiles.h"
#include "platform/places/gazetteer.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // A developer tool run from scripts: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is constructed, so the variable must be set
    // before it.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("roamwell-mapshot"));

    QString error;
    const auto options = MapshotOptions::parse(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "roamwell-mapshot: %s\n%s", qPrintable(error), qPrintable(MapshotOptions::usage()));
        return 2;
    }
    // City names come from the program's own place index, as on the live map.
    auto labels = std::make_shared<places::Gazetteer>(appkit::dataFilePath(QStringLiteral("gazetteer.bin")));
    if (!labels->isAvailable())
        std::fprintf(stderr, "roamwell-mapshot: the place index cannot be read; drawing no city names.\n");
    const QImage image = renderMapshot(*options, std::move(labels), &error);
    if (image.isNull()) {
        std::fprintf(stderr, "roamwell-mapshot: %s\n", qPrintable(error));
        return 1;
    }
    if (!image.save(options->out, "PNG")) {
        std::fprintf(stderr, "roamwell-mapshot: could not write \"%s\".\n", qPrintable(options->out));
        return 1;
    }
    return 0;
}
