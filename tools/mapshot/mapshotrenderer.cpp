/*
 * Translates the parsed options into a snapshot request, hands it to a MapSnapshotter together
 * with the label source, and returns the resulting image.
 */
#include "mapshotrenderer.h"

#include "mapshotoptions.h"
#include "platform/mapkit/mapsnapshotter.h"

#include <QCoreApplication>

QImage renderMapshot(const MapshotOptions &options, std::shared_ptr<const mapkit::MapLabelSource> labels,
                     QString *error)
{
    mapkit::MapSnapshotOptions snapshot;
    snapshot.size = QSizeF(options.size);
    snapshot.camera = mapkit::MapCamera::lookingAt({options.latitude, options.longitude}, options.distance, 0, 0);
    snapshot.region = {{options.latitude, options.longitude}, {}};
    mapkit::MapConfiguration configuration;
    // The command line and the snapshotter use separate enums, so a new base map kind needs a case
    // here; without one, configuration.kind would keep its default.
    switch (options.style.kind) {
    case mapkit::BaseMapKind::Standard: configuration.kind = mapkit::MapKind::Standard; break;
    case mapkit::BaseMapKind::Hybrid: configuration.kind = mapkit::MapKind::Hybrid; break;
    case mapkit::BaseMapKind::Imagery: configuration.kind = mapkit::MapKind::Imagery; break;
    }
    snapshot.configuration = configuration;
    snapshot.dark = options.style.dark;

    // The request is moved from here, so it must be complete by now.
    mapkit::MapSnapshotter snapshotter(std::move(snapshot));
    snapshotter.setLabelSource(std::move(labels));
    const auto taken = snapshotter.take(error);
    return taken ? taken->image() : QImage();
}
