#pragma once

#include "platform/mapkit/geo.h"

#include <QPointF>

namespace cartobridge {

class WeftCallbackSink;
class WeftMapView;

// The hit tests behind a click on the map.
class TouchHandler
{
public:
    TouchHandler() = delete;

    // True when a visible annotation view (the user's location and clusters included) lies
    // under the point.
    static bool hitTestAnnotationViews(const WeftMapView &mapView, QPointF point);
    // Finds the topmost tappable overlay at the coordinate (above-labels before above-roads,
    // later before earlier) and sends its tap, or the map tap when none is hit.
    static void hitTestOverlays(WeftCallbackSink *api, const WeftMapView &mapView,
                                mapkit::Coordinate coordinate);
};

} // namespace cartobridge
