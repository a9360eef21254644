/*
 * Declares the object that stands between the UI side's calls and the map's events. It has two
 * interfaces for this: the host API is called through the channels, and the delegate interface is
 * called by the map view. Both work on the same map view and controllers, so a change made through
 * one can come back as an event through the other. The order of the data members is part of the
 * design, because several of them keep references or plain pointers to earlier ones.
 */
#pragma once

#include "cartobridge/native/annotationcontroller.h"
#include "cartobridge/native/connectiontrackingmessenger.h"
#include "cartobridge/native/mapkithostapi.h"
#include "cartobridge/native/overlaycontroller.h"
#include "platform/mapkit/mapviewdelegate.h"

#include <QString>

#include <memory>

namespace engine {
class BinaryMessenger;
}

namespace cartobridge {
class WeftMapView;
}

namespace cartobridge::native {

// Declared only, because the header holds these types just through smart pointers.
class MapKitWeftApi;
class MapKitWeftApiTasks;

// Stands behind one platform view of the map: owns its WeftMapView, serves the view's 21 host
// channels and, as the map's delegate, sends the camera, tracking and failure callbacks.
// NOTE: lives in a shared_ptr. Its channel handlers own it until dispose(), and the platform
// view's container owns it while the engine shows the view; it goes with the last of them.
class MapKitViewHost final : public MapKitHostApi,
                             public mapkit::MapViewDelegate,
                             public std::enable_shared_from_this<MapKitViewHost>
{
public:
    // Registers the view's host channels before returning.
    static std::shared_ptr<MapKitViewHost> create(engine::BinaryMessenger &messenger, int64_t viewId);
    // Defined in the source file, since destroying the unique_ptr members needs their complete
    // types.
    ~MapKitViewHost() override;

    // The references handed out here and below belong to the host and are valid only while the
    // caller keeps it alive.
    WeftMapView &mapView() const { return *m_mapView; }
    const AnnotationController &annotations() const { return m_annotations; }
    OverlayController &overlays() { return m_overlays; }
    const ConnectionTrackingMessenger &hostMessenger() const { return m_hostMessenger; }

    void initialize(const PlatformMapViewCreationParams &params) override;
    void setCamera(const PlatformMapCamera &camera, bool animated) override;
    void setRegion(const PlatformCoordinateRegion &region, bool animated) override;
    void setCenter(const PlatformCoordinate &center, bool animated) override;
    // This and the next three return nothing while the map view has zero size.
    std::optional<PlatformMapCamera> getCamera() override;
    std::optional<PlatformCoordinateRegion> getRegion() override;
    std::optional<PlatformPoint> convertToPoint(const PlatformCoordinate &coordinate) override;
    std::optional<PlatformCoordinate> convertToCoordinate(const PlatformPoint &point) override;
    // The three lists form one update. For shapes, removals are done first, and an id in toChange
    // that is not stored is simply added.
    void updateAnnotations(const std::vector<PlatformAnnotation> &toAdd,
                           const std::vector<PlatformAnnotation> &toChange,
                           const std::vector<std::string> &idsToRemove) override;
    void updatePolylines(const std::vector<PlatformPolyline> &toAdd,
                         const std::vector<PlatformPolyline> &toChange,
                         const std::vector<std::string> &idsToRemove) override;
    void updatePolygons(const std::vector<PlatformPolygon> &toAdd,
                        const std::vector<PlatformPolygon> &toChange,
                        const std::vector<std::string> &idsToRemove) override;
    void updateCircles(const std::vector<PlatformCircle> &toAdd,
                       const std::vector<PlatformCircle> &toChange,
                       const std::vector<std::string> &idsToRemove) override;
    void updateMapConfiguration(const PlatformMapConfiguration &configuration) override;
    bool selectAnnotation(const std::string &annotationId) override;
    bool deselectAnnotation(const std::string &annotationId) override;
    bool isAnnotationSelected(const std::string &annotationId) override;
    // done is called from a later turn of the event loop, never before this method returns.
    void takeSnapshot(const PlatformSnapshotOptions &options, SnapshotDone done) override;
    void openLookAround(const PlatformCoordinate &coordinate) override;
    void addTileOverlay(const PlatformTileOverlay &overlay) override;
    // False when no tile overlay has this id; the map is then left as it is.
    bool removeTileOverlay(const std::string &overlayId) override;
    // Leaves the object alive but silent: no host channel, no delegate and no annotations or
    // overlays.
    void dispose() override;

    // The map's delegate calls.
    void regionWillChange(mapkit::MapView &, bool animated) override;
    void visibleRegionDidChange(mapkit::MapView &) override;
    void regionDidChange(mapkit::MapView &, bool animated) override;
    void userTrackingModeDidChange(mapkit::MapView &, mapkit::UserTrackingMode mode, bool animated) override;
    void didFailLoadingMap(mapkit::MapView &, const QString &message) override;
    void didFailToLocateUser(mapkit::MapView &, const QString &message) override;
    std::unique_ptr<mapkit::OverlayRenderer> rendererForOverlay(
        mapkit::MapView &, const std::shared_ptr<mapkit::MapOverlay> &overlay) override;
    std::unique_ptr<mapkit::AnnotationView> viewForAnnotation(
        mapkit::MapView &, const std::shared_ptr<mapkit::MapAnnotation> &annotation) override;
    void didSelectAnnotationView(mapkit::MapView &, mapkit::AnnotationView &view) override;
    void didDeselectAnnotationView(mapkit::MapView &, mapkit::AnnotationView &view) override;
    void annotationViewDragStateChanged(mapkit::MapView &, mapkit::AnnotationView &view,
                                        mapkit::DragState now, mapkit::DragState before) override;

private:
    // Private so that each host is made by create and is owned by a shared_ptr, which
    // shared_from_this requires.
    MapKitViewHost(engine::BinaryMessenger &messenger, int64_t viewId);

    // Precondition: the map view has a size.
    PlatformMapCamera currentCamera() const;

    // The view id in decimal, which keeps the channels of several map views apart.
    QString m_suffix;
    // Carries the host handlers only. It remembers what was registered, so that dispose can drop
    // all of it at once.
    ConnectionTrackingMessenger m_hostMessenger;
    // Shared, because every callback in flight holds it too: a reply may arrive after this host is
    // gone.
    std::shared_ptr<MapKitWeftApi> m_weftApi;
    // Declared before the map view and the annotation controller, which keep plain pointers to it,
    // so it is destroyed after them.
    std::unique_ptr<MapKitWeftApiTasks> m_callbacks;
    // Before the controllers, which refer to it and so must go first.
    std::unique_ptr<WeftMapView> m_mapView;
    // Both controllers keep a reference to the map view and their own stores of what they put on
    // it.
    AnnotationController m_annotations;
    OverlayController m_overlays;
};

} // namespace cartobridge::native
