#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "platform/mapkit/geo.h"
#include "platform/mapkit/mapsnapshotter.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class QPainter;

namespace cartobridge {

class AnnotationController;
class WeftAnnotation;
class WeftMapView;

// What a snapshot needs of the map view, read at one moment before any waiting.
struct SnapshotInput
{
    mapkit::CoordinateRegion region;
    QSizeF size;
    PlatformMapCamera camera;
    std::optional<PlatformMapConfiguration> configuration;
    bool isDark = false;
    double scale = 1.0;
    PlatformSnapshotOptions options;
};

// A PNG picture of what a map view shows, with the bridge's overlays and annotation views
// painted over the base map when asked.
class WeftSnapshot
{
public:
    WeftSnapshot() = delete;

    // The PNG bytes; fails with a MapKitHostError ("snapshot-failed" for a view without size,
    // or the configuration's own failure).
    static QByteArray takeSnapshot(const WeftMapView &mapView, AnnotationController &annotations,
                                   const PlatformSnapshotOptions &options);

    static SnapshotInput captureSnapshotInput(const WeftMapView &mapView,
                                              const PlatformSnapshotOptions &options);
    static mapkit::MapSnapshotOptions makeSnapshotOptions(const WeftMapView &mapView,
                                                          const SnapshotInput &input);
    // Empty when the image cannot be made or encoded.
    static QByteArray renderSnapshotImage(const mapkit::MapSnapshot &snapshot,
                                          const PlatformSnapshotOptions &flags,
                                          const WeftMapView &mapView,
                                          AnnotationController &annotations);
    static void drawSnapshotOverlays(const WeftMapView &mapView,
                                     const mapkit::MapSnapshot &snapshot, QPainter &painter,
                                     const mapkit::MapRect &mapRect);
    static void drawSnapshotAnnotationView(const std::shared_ptr<WeftAnnotation> &annotation,
                                           QPointF position, const QRectF &canvas,
                                           AnnotationController &annotations, QPainter &painter);
};

} // namespace cartobridge
