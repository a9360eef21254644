#pragma once

#include "platform/mapkit/geo.h"

#include <QSizeF>
#include <QTransform>

namespace mapkit {

// Where the map looks from: the distance in metres above the centre, the heading in degrees
// clockwise from north and the pitch in degrees from straight down.
struct MapCamera
{
    Coordinate centerCoordinate;
    double centerCoordinateDistance = 1000.0;
    double heading = 0.0;
    double pitch = 0.0;

    static MapCamera lookingAt(Coordinate center, double distance, double pitch, double heading)
    {
        return {center, distance, heading, pitch};
    }
    friend bool operator==(const MapCamera &, const MapCamera &) = default;
};

// The visible height in metres of a camera: twice the distance times tan 15 degrees.
double visibleHeightMeters(double distance);
// Map points per view point for a camera over a view of the given height.
double mapPointsPerPixel(const MapCamera &camera, double viewHeight);
// Map points to view points, the camera's centre in the middle of the view, north rotated by
// the heading. Pitch is not drawn.
QTransform mapToViewTransform(const MapCamera &camera, QSizeF viewSize);

} // namespace mapkit
