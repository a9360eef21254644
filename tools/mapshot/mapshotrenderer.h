#pragma once

#include <QImage>

#include <memory>

struct MapshotOptions;

namespace mapkit {
class MapLabelSource;
}

// Draws the picture roamwell-mapshot writes. The camera maths are the map view's: the visible
// height in metres is 2 x distance x tan 15°, over a spherical-Mercator world of 2^28 map points.
QImage renderMapshot(const MapshotOptions &options,
                     std::shared_ptr<const mapkit::MapLabelSource> labels = nullptr);
