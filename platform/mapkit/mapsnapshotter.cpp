/*
 * Renders the base map off screen into an image. take() checks the pixel size, settles on a
 * camera, either the given one or one fitted to the region, and lets BaseMap paint through the
 * transform derived from it. The same transform goes into the MapSnapshot, so its conversions
 * match the picture.
 */
#include "platform/mapkit/mapsnapshotter.h"

#include "platform/mapkit/basemap.h"
#include "platform/mapkit/maplabelsource.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

namespace mapkit {

MapSnapshot::MapSnapshot(QImage image, QSizeF size, QTransform mapToImage)
    : m_image(std::move(image)), m_size(size), m_mapToImage(mapToImage)
{
}

QPointF MapSnapshot::pointForCoordinate(Coordinate coordinate) const
{
    const MapPoint p = mapPointForCoordinate(coordinate);
    return m_mapToImage.map(QPointF(p.x, p.y));
}

MapRect MapSnapshot::mapRect() const
{
    const QRectF r = m_mapToImage.inverted().mapRect(QRectF(QPointF(0, 0), m_size));
    return {r.x(), r.y(), r.width(), r.height()};
}

MapSnapshotter::MapSnapshotter(MapSnapshotOptions options) : m_options(std::move(options)) { }

void MapSnapshotter::setLabelSource(std::shared_ptr<const MapLabelSource> source)
{
    m_labels = std::move(source);
}

std::optional<MapSnapshot> MapSnapshotter::take(QString *error) const
{
    const QSizeF size = m_options.size;
    // A scale that is not finite or not above zero falls back to 1. Fractions of a pixel round up
    // below, so that the last one is covered.
    const double scale = std::isfinite(m_options.scale) && m_options.scale > 0 ? m_options.scale
                                                                               : 1.0;
    const QSize pixels(static_cast<int>(std::ceil(size.width() * scale)),
                       static_cast<int>(std::ceil(size.height() * scale)));
    // The limit applies to pixels: 9000 points fit at scale 1 but not at scale 2.
    if (!(size.width() > 0) || !(size.height() > 0) || pixels.width() > 16384
        || pixels.height() > 16384) {
        if (error)
            *error = QCoreApplication::translate("MapSnapshotter", "The snapshot size is not usable.");
        return std::nullopt;
    }
    MapCamera camera;
    if (m_options.camera) {
        camera = *m_options.camera;
    } else {
        // Fit the region's height into the image, as the live map does.
        const MapRect rect = mapRectForRegion(m_options.region);
        // The larger ratio keeps the whole region visible: 1000 by 600 map points in a 500 by 200
        // image give 2 and 3, and 3 is used.
        const double perPoint = std::max(rect.width / size.width(), rect.height / size.height());
        camera.centerCoordinate = m_options.region.center;
        camera.centerCoordinateDistance = perPoint * size.height()
            / mapPointsPerMeterAtLatitude(m_options.region.center.latitude)
            / visibleHeightMeters(1.0);
    }
    const QTransform toImage = mapToViewTransform(camera, size);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set the painter works in points, so toImage needs no scaling.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    BaseMap base;
    base.setLabelSource(m_labels);
    BaseMapStyle style;
    const MapKind kind = m_options.configuration ? m_options.configuration->kind : MapKind::Standard;
    style.kind = kind == MapKind::Hybrid    ? BaseMapKind::Hybrid
        : kind == MapKind::Imagery          ? BaseMapKind::Imagery
                                            : BaseMapKind::Standard;
    style.dark = m_options.dark;
    base.paint(painter, {size.toSize(), toImage, mapPointsPerPixel(camera, size.height())}, style);
    // The painter must let go of the image before it is moved into the snapshot.
    painter.end();
    return MapSnapshot(std::move(image), size, toImage);
}

} // namespace mapkit
