/*
 * Keeps the map's overlays in step with the records from the UI side. Polylines, polygons and
 * circles share one update path: new overlays are built, old ones with the same ids leave store
 * and map, and the new ones are inserted by z-index. Tile overlays have their own store and are
 * added or removed one at a time. Each store must match what the map shows, since a later change
 * or removal finds its overlay through the store.
 */
#include "cartobridge/native/overlaycontroller.h"

#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/weftcircle.h"
#include "cartobridge/native/weftmapview.h"
#include "cartobridge/native/weftpolygon.h"
#include "cartobridge/native/weftpolyline.h"
#include "cartobridge/native/wefttileoverlay.h"

namespace cartobridge {

namespace {

// Both lists are built before updateOverlays starts, so a record that fails to convert leaves the
// store and the map as they were.
template<class Weft, class Record>
std::vector<std::shared_ptr<mapkit::MapOverlay>> make(const std::vector<Record> &records)
{
    std::vector<std::shared_ptr<mapkit::MapOverlay>> out;
    out.reserve(records.size());
    for (const auto &record : records)
        out.push_back(Weft::fromRecord(record));
    return out;
}

// Dereferences without a check, so it may be used only on overlays that make built, not on ones
// read back from the map.
const WeftOverlay &weft(const std::shared_ptr<mapkit::MapOverlay> &overlay)
{
    return *asWeftOverlay(overlay.get());
}

} // namespace

OverlayController::OverlayController(WeftMapView &mapView) : m_mapView(mapView) { }

void OverlayController::updatePolylines(const std::vector<PlatformPolyline> &toAdd,
                                        const std::vector<PlatformPolyline> &toChange,
                                        const std::vector<std::string> &idsToRemove)
{
    updateOverlays(m_polylines, make<WeftPolyline>(toAdd), make<WeftPolyline>(toChange),
                   idsToRemove);
}

void OverlayController::updatePolygons(const std::vector<PlatformPolygon> &toAdd,
                                       const std::vector<PlatformPolygon> &toChange,
                                       const std::vector<std::string> &idsToRemove)
{
    updateOverlays(m_polygons, make<WeftPolygon>(toAdd), make<WeftPolygon>(toChange), idsToRemove);
}

void OverlayController::updateCircles(const std::vector<PlatformCircle> &toAdd,
                                      const std::vector<PlatformCircle> &toChange,
                                      const std::vector<std::string> &idsToRemove)
{
    updateOverlays(m_circles, make<WeftCircle>(toAdd), make<WeftCircle>(toChange), idsToRemove);
}

// A change is a replacement, not an edit in place. With a and b stored, removing a and changing b
// takes both off the map in one call and then inserts the new b. Unknown ids are skipped, so
// changing an unknown id amounts to adding it, and adding a stored id replaces it.
void OverlayController::updateOverlays(
    Store &store, const std::vector<std::shared_ptr<mapkit::MapOverlay>> &toAdd,
    const std::vector<std::shared_ptr<mapkit::MapOverlay>> &toChange,
    const std::vector<std::string> &idsToRemove)
{
    std::vector<std::shared_ptr<mapkit::MapOverlay>> collected;
    // Erasing at once means that an id named in several lists is collected only once.
    const auto take = [&](const std::string &id) {
        if (const auto it = store.find(id); it != store.end()) {
            collected.push_back(it->second);
            store.erase(it);
        }
    };
    for (const auto &id : idsToRemove)
        take(id);
    for (const auto &overlay : toChange)
        take(weft(overlay).id);
    for (const auto &overlay : toAdd)
        take(weft(overlay).id);
    // Done before any insertion, so the z-index search below does not meet overlays that are about
    // to go.
    if (!collected.empty())
        m_mapView.removeOverlays(collected);
    for (const auto &overlay : toChange)
        insertByZIndex(store, overlay);
    for (const auto &overlay : toAdd)
        insertByZIndex(store, overlay);
}

// Places the overlay before the first one in its level with a greater z-index, so equal ones keep
// their order of arrival. With z-indexes 0, 2, 2, 5 a new 2 goes to index 3, before the 5, and a
// new 7 goes to the end. All shape kinds in the level are compared together.
void OverlayController::insertByZIndex(Store &store,
                                       const std::shared_ptr<mapkit::MapOverlay> &overlay)
{
    const WeftOverlay &added = weft(overlay);
    // Stored already means inserted earlier in this same call (toChange and toAdd, or one list
    // twice): that one gives way, or it would stay on the map with no entry in the store.
    if (const auto it = store.find(added.id); it != store.end())
        m_mapView.removeOverlay(it->second);
    store[added.id] = overlay;
    // Read after the removal above, so that the index counts only overlays still in the level.
    const auto level = m_mapView.overlaysInLevel(added.overlayLevel);
    for (std::size_t i = 0; i < level.size(); ++i) {
        const WeftOverlay *other = asWeftOverlay(level[i].get());
        // Overlays that are not a WeftOverlay have no z-index to compare; they are passed over but
        // still count in the index.
        if (other && other->zIndex > added.zIndex) {
            m_mapView.insertOverlay(overlay, i, added.overlayLevel);
            return;
        }
    }
    m_mapView.addOverlay(overlay, added.overlayLevel);
}

// Unlike a shape, a tile overlay with a known id is refused and not replaced, and the existing one
// stays untouched.
void OverlayController::addTileOverlay(const PlatformTileOverlay &record)
{
    if (m_tileOverlays.contains(record.id)) {
        throw MapKitHostError(QStringLiteral("duplicate-id"),
                              QStringLiteral("A tile overlay with id \"%1\" is already on the map.")
                                  .arg(QString::fromStdString(record.id)));
    }
    // Built before it is stored, so a failing record leaves no entry behind.
    auto overlay = WeftTileOverlay::fromRecord(record);
    m_tileOverlays[record.id] = overlay;
    m_mapView.addOverlay(overlay, overlay->overlayLevel);
}

bool OverlayController::removeTileOverlay(const std::string &id)
{
    const auto it = m_tileOverlays.find(id);
    if (it == m_tileOverlays.end())
        return false;
    // A copy of the pointer, because erasing the entry destroys the one that the iterator refers
    // to.
    const auto overlay = it->second;
    m_tileOverlays.erase(it);
    m_mapView.removeOverlay(overlay);
    return true;
}

// The tile case sets alpha on the renderer, since the map draws through that and not through the
// record. An overlay of neither kind gets a plain renderer.
std::unique_ptr<mapkit::OverlayRenderer> OverlayController::rendererForOverlay(
    const std::shared_ptr<mapkit::MapOverlay> &overlay)
{
    if (auto tiles = std::dynamic_pointer_cast<WeftTileOverlay>(overlay)) {
        auto renderer = std::make_unique<mapkit::TileOverlayRenderer>(tiles);
        renderer->alpha = tiles->alpha;
        return renderer;
    }
    if (const WeftOverlay *weftOverlay = asWeftOverlay(overlay.get()))
        return weftOverlay->makeRenderer();
    return std::make_unique<mapkit::OverlayRenderer>(overlay);
}

// Asks the map for its overlays instead of going through the four stores, so one call clears both
// levels and all kinds.
void OverlayController::removeAll()
{
    m_mapView.removeOverlays(m_mapView.overlays());
    m_polylines.clear();
    m_polygons.clear();
    m_circles.clear();
    m_tileOverlays.clear();
}

} // namespace cartobridge
