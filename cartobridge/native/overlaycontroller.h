#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "platform/mapkit/mapoverlay.h"
#include "platform/mapkit/overlayrenderer.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cartobridge {

class WeftMapView;
class WeftTileOverlay;

// The overlays of one map view: polylines, polygons and circles by id, kept in zIndex order
// within their level, and tile overlays by id. The view's host owns one.
class OverlayController
{
public:
    using Store = std::unordered_map<std::string, std::shared_ptr<mapkit::MapOverlay>>;

    explicit OverlayController(WeftMapView &mapView);

    void updatePolylines(const std::vector<PlatformPolyline> &toAdd,
                         const std::vector<PlatformPolyline> &toChange,
                         const std::vector<std::string> &idsToRemove);
    void updatePolygons(const std::vector<PlatformPolygon> &toAdd,
                        const std::vector<PlatformPolygon> &toChange,
                        const std::vector<std::string> &idsToRemove);
    void updateCircles(const std::vector<PlatformCircle> &toAdd,
                       const std::vector<PlatformCircle> &toChange,
                       const std::vector<std::string> &idsToRemove);
    // Removes what is replaced or removed in one call, then inserts the changed and added
    // overlays, each below the first overlay of its level with a larger zIndex. An id given
    // twice in one call ends with the last overlay only.
    void updateOverlays(Store &store, const std::vector<std::shared_ptr<mapkit::MapOverlay>> &toAdd,
                        const std::vector<std::shared_ptr<mapkit::MapOverlay>> &toChange,
                        const std::vector<std::string> &idsToRemove);

    // Fails with "duplicate-id" when the id is on the map already.
    void addTileOverlay(const PlatformTileOverlay &record);
    bool removeTileOverlay(const std::string &id);

    // The renderer the map asks for: a bridge overlay's own, a tile renderer with the overlay's
    // alpha, or one that draws nothing.
    static std::unique_ptr<mapkit::OverlayRenderer> rendererForOverlay(
        const std::shared_ptr<mapkit::MapOverlay> &overlay);

    // Disposal: every overlay leaves the map and the stores.
    void removeAll();

    Store &polylinesById() { return m_polylines; }
    Store &polygonsById() { return m_polygons; }
    Store &circlesById() { return m_circles; }
    const std::unordered_map<std::string, std::shared_ptr<WeftTileOverlay>> &tileOverlays() const
    {
        return m_tileOverlays;
    }

private:
    void insertByZIndex(Store &store, const std::shared_ptr<mapkit::MapOverlay> &overlay);

    WeftMapView &m_mapView;
    Store m_polylines;
    Store m_polygons;
    Store m_circles;
    std::unordered_map<std::string, std::shared_ptr<WeftTileOverlay>> m_tileOverlays;
};

} // namespace cartobridge
