#pragma once

#include <QImage>
#include <QString>

#include <memory>

struct MapshotOptions;

namespace mapkit {
class MapLabelSource;
}

// Draws the picture roamwell-mapshot writes: a snapshot of the base map from a camera at the
// given distance over the point, as the map view would show it. A null image when the
// snapshotter refuses, with its reason in *error.
QImage renderMapshot(const MapshotOptions &options,
                     std::shared_ptr<const mapkit::MapLabelSource> labels = nullptr, QString *error = nullptr);
