/*
 * Copies geometry field by field between the bridge's records and the map's value types, in both
 * directions, with no range checks or rounding. The region and camera conversions go through the
 * coordinate ones, so a change to those reaches all of them.
 */
#include "cartobridge/native/platformgeo.h"

namespace cartobridge {

mapkit::Coordinate toCoordinate(const PlatformCoordinate &coordinate)
{
    return {coordinate.latitude, coordinate.longitude};
}

PlatformCoordinate toPlatformCoordinate(mapkit::Coordinate coordinate)
{
    return {coordinate.latitude, coordinate.longitude};
}

mapkit::CoordinateRegion toRegion(const PlatformCoordinateRegion &region)
{
    return {toCoordinate(region.center), {region.span.latitudeDelta, region.span.longitudeDelta}};
}

PlatformCoordinateRegion toPlatformRegion(const mapkit::CoordinateRegion &region)
{
    return {toPlatformCoordinate(region.center),
            {region.span.latitudeDelta, region.span.longitudeDelta}};
}

mapkit::MapCamera toCamera(const PlatformMapCamera &camera)
{
    // lookingAt takes pitch before heading while the record lists heading first. Both are passed
    // by position, so take care not to swap them.
    return mapkit::MapCamera::lookingAt(toCoordinate(camera.centerCoordinate), camera.distance,
                                        camera.pitch, camera.heading);
}

PlatformMapCamera toPlatformCamera(const mapkit::MapCamera &camera)
{
    return {toPlatformCoordinate(camera.centerCoordinate), camera.centerCoordinateDistance,
            camera.heading, camera.pitch};
}

} // namespace cartobridge
