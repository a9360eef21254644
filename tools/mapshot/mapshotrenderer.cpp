#include "mapshotrenderer.h"

#include "mapshotoptions.h"
#include "platform/mapkit/basemap.h"
#include "platform/mapkit/basemap/mercator.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// The map-point scale: the equator of the WGS 84 ellipsoid over the 2^28 points of the world.
constexpr double equatorMetres = 2 * std::numbers::pi * 6378137.0;

double metresPerMapPoint(double latitude)
{
    const double clamped = std::clamp(latitude, -mapkit::mercator::maxLatitude, mapkit::mercator::maxLatitude);
    return equatorMetres / mapkit::mercator::worldSize * std::cos(clamped * std::numbers::pi / 180);
}

} // namespace

QImage renderMapshot(const MapshotOptions &options, std::shared_ptr<const mapkit::MapLabelSource> labels)
{
    // NOTE: once the map view's snapshotter is in, this becomes one snapshot of a camera with
    // the same centre and distance; the maths below are the camera's.
    const double visibleMetres = 2 * options.distance * std::tan(15 * std::numbers::pi / 180);
    const double mapPoints = visibleMetres / metresPerMapPoint(options.latitude);
    const double perPixel = mapPoints / options.size.height();
    const QPointF centre = mapkit::mercator::toMapPoint(options.latitude, options.longitude);

    mapkit::BaseMapFrame frame;
    frame.size = options.size;
    frame.mapPointsPerPixel = perPixel;
    frame.mapToView = QTransform::fromTranslate(-centre.x(), -centre.y())
                      * QTransform::fromScale(1 / perPixel, 1 / perPixel)
                      * QTransform::fromTranslate(options.size.width() / 2.0, options.size.height() / 2.0);

    QImage image(options.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    mapkit::BaseMap map;
    map.setLabelSource(std::move(labels));
    QPainter painter(&image);
    map.paint(painter, frame, options.style);
    painter.end();
    return image;
}
