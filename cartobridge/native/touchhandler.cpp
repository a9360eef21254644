/*
 * Decides what a click on the map has hit. The map view first asks whether an annotation view lies
 * under the point and, if none does, hands the coordinate to the overlay test. That test walks the
 * overlays from the top down and sends at most one callback, falling back to a map tap. Nothing is
 * kept between clicks.
 */
#include "cartobridge/native/touchhandler.h"

#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftcallbacksink.h"
#include "cartobridge/native/weftcircle.h"
#include "cartobridge/native/weftmapview.h"
#include "cartobridge/native/weftpolygon.h"
#include "cartobridge/native/weftpolyline.h"

namespace cartobridge {

bool TouchHandler::hitTestAnnotationViews(const WeftMapView &mapView, QPointF point)
{
    return mapView.annotationViewAt(point) != nullptr;
}

namespace {

bool polylineHit(const WeftPolyline &line, const WeftMapView &mapView,
                 mapkit::Coordinate coordinate, mapkit::MapPoint tap)
{
    // A line with fewer than two points has no segment to be near.
    if (line.pointCount() < 2)
        return false;
    const double tolerance = line.tapTolerance();
    // The bounding box rules out far lines before the metre distances are measured.
    if (!line.boundingMapRect().outset(2 * tolerance * mapView.mapPointsPerPixel()).contains(tap))
        return false;
    const QPointF at = mapView.convertCoordinateToPoint(coordinate);
    const mapkit::Coordinate moved = mapView.convertPointToCoordinate(at + QPointF(tolerance, 0));
    const double toleranceMeters
        = mapkit::metersBetweenMapPoints(tap, mapkit::mapPointForCoordinate(moved));
    return toleranceMeters >= line.distanceInMeters(tap);
}

} // namespace

void TouchHandler::hitTestOverlays(WeftCallbackSink *api, const WeftMapView &mapView,
                                   mapkit::Coordinate coordinate)
{
    const mapkit::MapPoint tap = mapkit::mapPointForCoordinate(coordinate);
    for (const auto level : {mapkit::OverlayLevel::AboveLabels, mapkit::OverlayLevel::AboveRoads}) {
        const auto candidates = mapView.overlaysInLevel(level);
        // Walked in reverse because later overlays of a level lie above earlier ones.
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            const mapkit::MapOverlay *overlay = it->get();
            if (const auto *line = dynamic_cast<const WeftPolyline *>(overlay)) {
                // A hidden, non-consuming or missed line is skipped, so the tap can still reach an
                // overlay beneath it.
                if (line->isHidden || !line->isConsumingTapEvents
                    || !polylineHit(*line, mapView, coordinate, tap))
                    continue;
                // Without a sink the tap still counts as taken: the search ends here either way.
                if (api)
                    api->onPolylineTap(line->id);
                return;
            }
            if (const auto *polygon = dynamic_cast<const WeftPolygon *>(overlay)) {
                // The cheap bounding box test comes before the exact polygon test.
                if (polygon->isHidden || !polygon->isConsumingTapEvents
                    || !polygon->boundingMapRect().contains(tap)
                    || !polygon->containsCoordinate(coordinate))
                    continue;
                if (api)
                    api->onPolygonTap(polygon->id);
                return;
            }
            if (const auto *circle = dynamic_cast<const WeftCircle *>(overlay)) {
                if (circle->isHidden || !circle->isConsumingTapEvents
                    || !circle->containsCoordinate(coordinate))
                    continue;
                if (api)
                    api->onCircleTap(circle->id);
                return;
            }
        }
    }
    if (api)
        api->onMapTap(toPlatformCoordinate(coordinate));
}

} // namespace cartobridge
