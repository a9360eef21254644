/*
 * Picks the colours and the border and label switches for a base-map style. Standard has separate
 * dark and light sets, while Hybrid and Imagery share one set whose ground colours are dimmed when
 * dark. The style's own label switch is applied last, over whatever the kind chose.
 */
#include "platform/mapkit/basemap/basemappalette.h"

namespace mapkit {

BaseMapPalette BaseMapPalette::forStyle(const BaseMapStyle &style)
{
    BaseMapPalette p;
    switch (style.kind) {
    case BaseMapKind::Standard:
        if (style.dark) {
            p.water = QColor(0x1b, 0x26, 0x36);
            // The four land colours are equal, so Standard shows no shading between them.
            p.land = p.landPolar = p.landTropics = p.landDry = QColor(0x2c, 0x2e, 0x33);
            p.countryBorder = QColor(0x8a, 0x86, 0x9a);
            p.stateBorder = QColor(0x5e, 0x5c, 0x6a);
            p.countryText = QColor(0xd8, 0xd6, 0xe0);
            p.stateText = QColor(0x9a, 0x98, 0xa6);
            p.cityText = QColor(0xee, 0xee, 0xf2);
            p.cityDot = QColor(0xc8, 0xc8, 0xd0);
            // The fourth value is alpha: the halo lets some of the map through.
            p.halo = QColor(0x1a, 0x1b, 0x1f, 0xd0);
        } else {
            p.water = QColor(0xa4, 0xcd, 0xf0);
            p.land = p.landPolar = p.landTropics = p.landDry = QColor(0xf4, 0xf1, 0xea);
            p.countryBorder = QColor(0xa2, 0x8e, 0xb4);
            p.stateBorder = QColor(0xc4, 0xba, 0xcc);
            p.countryText = QColor(0x4a, 0x44, 0x52);
            p.stateText = QColor(0x8c, 0x86, 0x94);
            p.cityText = QColor(0x26, 0x26, 0x2a);
            p.cityDot = QColor(0x55, 0x55, 0x5c);
            p.halo = QColor(0xff, 0xff, 0xff, 0xd8);
        }
        break;
    case BaseMapKind::Hybrid:
    case BaseMapKind::Imagery: {
        // Stands in for satellite imagery: deep ocean, vegetation, dry land and ice shading with
        // latitude; labels in white over it for the hybrid look.
        const int dim = style.dark ? 70 : 100;
        // QColor::darker(100) changes nothing. When dark, 100 * 100 / 70 = 142 in whole numbers,
        // which divides the brightness by 1.42, to about 70 percent.
        p.water = QColor(0x0e, 0x24, 0x3d).darker(100 * 100 / dim);
        p.land = QColor(0x4f, 0x5e, 0x3a).darker(100 * 100 / dim);
        p.landDry = QColor(0x86, 0x7b, 0x58).darker(100 * 100 / dim);
        p.landTropics = QColor(0x32, 0x4f, 0x28).darker(100 * 100 / dim);
        p.landPolar = QColor(0xd6, 0xdc, 0xe2).darker(100 * 100 / dim);
        // Borders and text are not dimmed, so they look the same in dark mode.
        p.countryBorder = QColor(0xf2, 0xe0, 0x8c, 0xc0);
        p.stateBorder = QColor(0xe8, 0xe0, 0xc0, 0x80);
        p.countryText = QColor(0xff, 0xff, 0xff);
        p.stateText = QColor(0xe6, 0xe6, 0xe6);
        p.cityText = QColor(0xff, 0xff, 0xff);
        p.cityDot = QColor(0xff, 0xff, 0xff);
        p.halo = QColor(0, 0, 0, 0xb0);
        p.borders = p.labels = style.kind == BaseMapKind::Hybrid;
        break;
    }
    }
    // This can only turn labels off: Imagery stays without them even when the style asks for them.
    p.labels = p.labels && style.labels;
    return p;
}

} // namespace mapkit
