#pragma once

#include "platform/mapkit/basemap.h"

#include <QColor>

namespace mapkit {

// The colours of one look of the base map.
struct BaseMapPalette
{
    QColor water;
    QColor land;
    QColor landPolar;    // land near the poles; the same as `land` where the look has no ice
    QColor landTropics;  // land near the equator; the same as `land` where the look has no vegetation
    QColor landDry;      // the desert belts; the same as `land` where the look has none
    QColor countryBorder;
    QColor stateBorder;
    QColor countryText;
    QColor stateText;
    QColor cityText;
    QColor cityDot;
    QColor halo;
    bool borders = true;
    bool labels = true;

    static BaseMapPalette forStyle(const BaseMapStyle &style);
};

} // namespace mapkit
