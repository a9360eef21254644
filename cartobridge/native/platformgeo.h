#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "platform/mapkit/mapcamera.h"

namespace cartobridge {

// Conversions between the bridge's geometry records and the map's own values.
mapkit::Coordinate toCoordinate(const PlatformCoordinate &coordinate);
PlatformCoordinate toPlatformCoordinate(mapkit::Coordinate coordinate);
mapkit::CoordinateRegion toRegion(const PlatformCoordinateRegion &region);
PlatformCoordinateRegion toPlatformRegion(const mapkit::CoordinateRegion &region);
// The record's order is centre, distance, heading, pitch; the camera is made looking at the
// centre from the distance with the pitch and then the heading.
mapkit::MapCamera toCamera(const PlatformMapCamera &camera);
PlatformMapCamera toPlatformCamera(const mapkit::MapCamera &camera);

} // namespace cartobridge
