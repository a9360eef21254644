/*
 * Turns a camera into the scale and transform that place map points in a view, taking the view's
 * height as a 30 degree field of view.
 */
#include "platform/mapkit/mapcamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mapkit {

double visibleHeightMeters(double distance)
{
    return 2.0 * distance * std::tan(15.0 * std::numbers::pi / 180.0);
}

double mapPointsPerPixel(const MapCamera &camera, double viewHeight)
{
    // The lower limit of 1 avoids dividing by zero for a view without height.
    return visibleHeightMeters(camera.centerCoordinateDistance)
        * mapPointsPerMeterAtLatitude(camera.centerCoordinate.latitude) / std::max(1.0, viewHeight);
}

QTransform mapToViewTransform(const MapCamera &camera, QSizeF viewSize)
{
    const MapPoint c = mapPointForCoordinate(camera.centerCoordinate);
    const double scale = 1.0 / mapPointsPerPixel(camera, viewSize.height());
    // Qt applies these calls to a point in reverse order: centre to origin, scale, rotate, then
    // move to the view's middle.
    QTransform t;
    t.translate(viewSize.width() / 2.0, viewSize.height() / 2.0);
    t.rotate(-camera.heading);
    t.scale(scale, scale);
    t.translate(-c.x, -c.y);
    return t;
}

} // namespace mapkit
