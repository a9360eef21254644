#pragma once

#include "platform/mapkit/basemap.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What roamwell-mapshot is asked to draw: a camera over a point, the picture size and the look.
struct MapshotOptions
{
    double latitude = 0;
    double longitude = 0;
    double distance = 0;  // metres from the camera to the ground
    QSize size;
    mapkit::BaseMapStyle style;
    QString out;

    // Reads the command line (without the program name); on a fault returns nothing and says
    // what is wrong in `error`.
    static std::optional<MapshotOptions> parse(const QStringList &arguments, QString &error);
    static QString usage();
};
