/*
 * Makes a PNG of a map view in two stages: the snapshotter draws the base map, then overlays and
 * annotations are painted over it if the options ask for them. takeSnapshot runs the whole path,
 * from captureSnapshotInput through makeSnapshotOptions to renderSnapshotImage. The captured input
 * fixes region, size, camera and appearance, but overlays and annotations are read from the view
 * only while painting. Failures in the helpers come back as empty bytes, which takeSnapshot turns
 * into a MapKitHostError.
 */
#include "cartobridge/native/weftsnapshot.h"

#include "cartobridge/native/annotationcontroller.h"
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftannotation.h"
#include "cartobridge/native/weftmapview.h"
#include "cartobridge/native/weftoverlay.h"
#include "platform/mapkit/basemap.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>

namespace cartobridge {

// Copies the view's settings into one value, so the later steps work from a single reading of
// them. The scale is the view's device pixel ratio.
SnapshotInput WeftSnapshot::captureSnapshotInput(const WeftMapView &mapView,
                                                 const PlatformSnapshotOptions &options)
{
    SnapshotInput input;
    input.region = mapView.region();
    input.size = QSizeF(mapView.size());
    input.camera = toPlatformCamera(mapView.camera());
    input.configuration = mapView.appliedConfiguration();
    input.isDark = mapView.isDarkAppearance();
    input.scale = mapView.devicePixelRatioF();
    input.options = options;
    return input;
}

mapkit::MapSnapshotOptions WeftSnapshot::makeSnapshotOptions(const WeftMapView &mapView,
                                                             const SnapshotInput &input)
{
    mapkit::MapSnapshotOptions options;
    options.region = input.region;
    options.size = input.size;
    options.camera = toCamera(input.camera);
    // A view with no applied configuration leaves the snapshotter's default in place. The flag is
    // negated because the option says what to show and the second argument what to leave out.
    if (input.configuration) {
        options.configuration = mapView.makeMapConfiguration(
            *input.configuration, !input.options.showsPointsOfInterest);
    }
    options.dark = input.isDark;
    options.scale = input.scale;
    return options;
}

QByteArray WeftSnapshot::takeSnapshot(const WeftMapView &mapView,
                                      AnnotationController &annotations,
                                      const PlatformSnapshotOptions &options)
{
    const SnapshotInput input = captureSnapshotInput(mapView, options);
    // Written as a negated comparison so that a NaN size fails as well as zero or a negative one.
    if (!(input.size.width() > 0) || !(input.size.height() > 0)) {
        throw MapKitHostError(QStringLiteral("snapshot-failed"),
                              QStringLiteral("Map view has zero size."));
    }
    const mapkit::MapSnapshotOptions snapshotOptions = makeSnapshotOptions(mapView, input);
    QString error;
    mapkit::MapSnapshotter snapshotter(snapshotOptions);
    // A snapshot names the places the live map names.
    snapshotter.setLabelSource(mapView.baseMap().labelSource());
    const auto snapshot = snapshotter.take(&error);
    if (!snapshot)
        throw MapKitHostError(QStringLiteral("snapshot-failed"), error);
    QByteArray bytes = renderSnapshotImage(*snapshot, options, mapView, annotations);
    if (bytes.isEmpty()) {
        throw MapKitHostError(QStringLiteral("snapshot-failed"),
                              QStringLiteral("Snapshot produced no image data."));
    }
    return bytes;
}

QByteArray WeftSnapshot::renderSnapshotImage(const mapkit::MapSnapshot &snapshot,
                                             const PlatformSnapshotOptions &flags,
                                             const WeftMapView &mapView,
                                             AnnotationController &annotations)
{
    // Premultiplied ARGB is a format QPainter can draw on directly. A null image stays null
    // through the conversion and is caught below, before a painter is opened on it.
    QImage image = snapshot.image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const QSizeF size = snapshot.size();
    {
        // The enclosing block ends the painter before the image is changed and saved; QPainter
        // must be finished with its device by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Overlays go first so that annotations lie above them.
        if (flags.showsOverlays)
            drawSnapshotOverlays(mapView, snapshot, painter, snapshot.mapRect());
        if (flags.showsAnnotations) {
            const QRectF canvas(QPointF(0, 0), size);
            // Later annotations cover earlier ones, so this order decides which is on top.
            for (const auto &annotation : mapView.weftAnnotationsByZPriority()) {
                if (annotation->isHidden)
                    continue;
                drawSnapshotAnnotationView(annotation,
                                           snapshot.pointForCoordinate(annotation->coordinate()),
                                           canvas, annotations, painter);
            }
        }
    }
    // The stated size in points is the view's; the pixels stay as drawn.
    const double scale = size.width() > 0 ? image.width() / size.width() : 1.0;
    // One point is 1/72 inch and an inch is 0.0254 m. An image 800 pixels wide for 400 points has
    // scale 2, which is 144 dots per inch or 5669 per metre, so a reader of the PNG can work back
    // to 400 points.
    const int dotsPerMeter = static_cast<int>(std::lround(scale * 72.0 / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

void WeftSnapshot::drawSnapshotOverlays(const WeftMapView &mapView,
                                        const mapkit::MapSnapshot &snapshot, QPainter &painter,
                                        const mapkit::MapRect &mapRect)
{
    // Painted in the order the view lists them, so a later overlay covers an earlier one. Those
    // that miss the visible rectangle are skipped.
    for (const auto &overlay : mapView.overlays()) {
        if (!overlay->intersectsMapRect(mapRect))
            continue;
        // Tile overlays give null here and are not painted.
        if (const WeftOverlay *weft = asWeftOverlay(overlay.get()))
            weft->drawInSnapshot(snapshot, painter);
    }
}

void WeftSnapshot::drawSnapshotAnnotationView(const std::shared_ptr<WeftAnnotation> &annotation,
                                              QPointF position, const QRectF &canvas,
                                              AnnotationController &annotations,
                                              QPainter &painter)
{
    const auto view = annotations.annotationView(annotation);
    if (!view)
        return;
    // Markers paint themselves, centred on the position; the annotation's anchorPoint is not used
    // for them.
    if (const auto *marker = dynamic_cast<const mapkit::MarkerAnnotationView *>(view.get())) {
        const QSizeF s = marker->size();
        const QRectF rect(position.x() - s.width() * 0.5, position.y() - s.height() * 0.5,
                          s.width(), s.height());
        if (!rect.intersects(canvas))
            return;
        // A marker is painted at full opacity whatever its alpha.
        marker->paint(painter, rect);
        return;
    }
    if (view->image.isNull())
        return;
    const QSizeF s = view->image.deviceIndependentSize();
    // anchorPoint is a fraction of the image's size that lands on the position. A 40 by 40 image
    // anchored at (0.5, 1) and placed at (100, 100) covers x 80 to 120 and y 60 to 100.
    const QRectF rect(position.x() - s.width() * annotation->anchorPoint.x(),
                      position.y() - s.height() * annotation->anchorPoint.y(), s.width(),
                      s.height());
    if (!rect.intersects(canvas))
        return;
    // Saved and restored so that this opacity does not carry over to the next annotation.
    painter.save();
    painter.setOpacity(annotation->alpha);
    painter.drawImage(rect, view->image);
    painter.restore();
}

} // namespace cartobridge
