/*
 * Joins one native map view to the UI side in both directions. Calls from the UI side arrive as
 * the host methods, which convert the platform records and pass them to the map view, the
 * annotation controller or the overlay controller. Events from the map arrive as delegate calls
 * and leave either through the callback tasks or through the annotation controller. Use starts
 * with create, which wires the object up and opens its channels, and ends with dispose, which
 * closes the channels first and then empties the map. The query methods and the camera reports
 * share one rule: a map view without size has no camera, region or projection to give.
 */
#include "cartobridge/native/mapkitviewhost.h"

#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/mapkitweftapi.h"
#include "cartobridge/native/mapkitweftapitasks.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftannotation.h"
#include "cartobridge/native/weftmapview.h"
#include "cartobridge/native/weftsnapshot.h"

#include <QCoreApplication>

namespace cartobridge::native {

// Construction and registration are separate steps because setUp needs a shared_ptr to the
// finished host, which does not exist while the constructor runs.
std::shared_ptr<MapKitViewHost> MapKitViewHost::create(engine::BinaryMessenger &messenger, int64_t viewId)
{
    // The constructor is private, so make_shared could not reach it; the new object goes straight
    // into its shared_ptr, which also makes shared_from_this usable from here on.
    std::shared_ptr<MapKitViewHost> host(new MapKitViewHost(messenger, viewId));
    // From here on host calls can arrive; each handler keeps the host alive.
    MapKitHostApiSetup::setUp(host->m_hostMessenger, host, host->m_suffix);
    // The caller's pointer is an additional owner: letting it go does not end the host while its
    // handlers are registered.
    return host;
}

// Members are built in the order the header declares them: the suffix before the sender that takes
// it, and the map view before the two controllers that refer to it. View id 7 gives the suffix "7"
// for host channels and callbacks alike. The callback sender gets the engine's messenger itself,
// not the tracking one, so cleaning up the host connections does not touch it.
MapKitViewHost::MapKitViewHost(engine::BinaryMessenger &messenger, int64_t viewId)
    : m_suffix(QString::number(viewId))
    , m_hostMessenger(messenger)
    , m_weftApi(std::make_shared<MapKitWeftApi>(messenger, m_suffix))
    , m_callbacks(std::make_unique<MapKitWeftApiTasks>(m_weftApi))
    , m_mapView(std::make_unique<WeftMapView>())
    , m_annotations(*m_mapView)
    , m_overlays(*m_mapView)
{
    // Set in the body, when every member exists, because a delegate call may use the callbacks and
    // both controllers.
    m_mapView->setDelegate(this);
    // The map view and the annotation controller get a plain pointer to the sink; m_callbacks
    // stays its owner and is destroyed after both.
    m_mapView->setWeftApi(m_callbacks.get());
    m_annotations.setWeftApi(m_callbacks.get());
}

MapKitViewHost::~MapKitViewHost()
{
    // The map view may outlive nothing of ours: it goes with this host, after its controllers.
    m_mapView->setDelegate(nullptr);
    // These pointers are cleared while all members still exist, so nothing that happens during the
    // teardown of the controllers and the map view can call into a half-destroyed host. After
    // dispose they are null already and this only repeats it.
    m_mapView->setWeftApi(nullptr);
    m_annotations.setWeftApi(nullptr);
}

// Makes no size check of its own. Each caller has to test hasZeroSize first, as getCamera and the
// two region callbacks do.
PlatformMapCamera MapKitViewHost::currentCamera() const
{
    return toPlatformCamera(m_mapView->camera());
}

// Fills a new view in one call: settings, then camera, then content. It only adds, so it expects a
// map that does not yet hold the same items.
void MapKitViewHost::initialize(const PlatformMapViewCreationParams &params)
{
    // Every annotation is made first, so a bad icon fails the call before anything changed.
    std::vector<std::shared_ptr<WeftAnnotation>> annotations;
    // The final size is known, so the vector allocates once.
    annotations.reserve(params.annotations.size());
    for (const PlatformAnnotation &record : params.annotations)
        annotations.push_back(WeftAnnotation::fromRecord(record));
    m_mapView->applyConfiguration(params.configuration);
    // Not animated, so the view starts at its first camera instead of travelling there.
    m_mapView->moveCamera(WeftMapView::CameraMove::toCamera(toCamera(params.initialCamera)), false);
    m_annotations.addWeftAnnotations(annotations);
    // The empty lists mean nothing to change and nothing to remove. The same update path as for
    // later calls therefore applies, including its z-index order and its treatment of an id that
    // occurs twice.
    m_overlays.updatePolylines(params.polylines, {}, {});
    m_overlays.updatePolygons(params.polygons, {}, {});
    m_overlays.updateCircles(params.circles, {}, {});
}

// This and the next two methods share moveCamera and differ only in the target they build: a whole
// camera, a region to fit, or a new center. None of them checks the size of the view.
void MapKitViewHost::setCamera(const PlatformMapCamera &camera, bool animated)
{
    m_mapView->moveCamera(WeftMapView::CameraMove::toCamera(toCamera(camera)), animated);
}

void MapKitViewHost::setRegion(const PlatformCoordinateRegion &region, bool animated)
{
    m_mapView->moveCamera(WeftMapView::CameraMove::toRegion(toRegion(region)), animated);
}

void MapKitViewHost::setCenter(const PlatformCoordinate &center, bool animated)
{
    m_mapView->moveCamera(WeftMapView::CameraMove::toCenter(toCoordinate(center)), animated);
}

// An empty answer means that the view has no size yet, not that the call failed; the caller can
// ask again after layout.
std::optional<PlatformMapCamera> MapKitViewHost::getCamera()
{
    if (m_mapView->hasZeroSize())
        return std::nullopt;
    return currentCamera();
}

std::optional<PlatformCoordinateRegion> MapKitViewHost::getRegion()
{
    if (m_mapView->hasZeroSize())
        return std::nullopt;
    return toPlatformRegion(m_mapView->region());
}

// The point is in the map view's own coordinates, and convertToCoordinate takes a point in the
// same system, so the two are each other's counterpart.
std::optional<PlatformPoint> MapKitViewHost::convertToPoint(const PlatformCoordinate &coordinate)
{
    if (m_mapView->hasZeroSize())
        return std::nullopt;
    const QPointF point = m_mapView->convertCoordinateToPoint(toCoordinate(coordinate));
    return PlatformPoint{point.x(), point.y()};
}

std::optional<PlatformCoordinate> MapKitViewHost::convertToCoordinate(const PlatformPoint &point)
{
    if (m_mapView->hasZeroSize())
        return std::nullopt;
    return toPlatformCoordinate(m_mapView->convertPointToCoordinate(QPointF(point.x, point.y)));
}

void MapKitViewHost::updateAnnotations(const std::vector<PlatformAnnotation> &toAdd,
                                       const std::vector<PlatformAnnotation> &toChange,
                                       const std::vector<std::string> &idsToRemove)
{
    m_annotations.updateAnnotations(toAdd, toChange, idsToRemove);
}

// The three shape updates go to one controller but to separate stores, so a polyline and a circle
// may carry the same id without replacing each other.
void MapKitViewHost::updatePolylines(const std::vector<PlatformPolyline> &toAdd,
                                     const std::vector<PlatformPolyline> &toChange,
                                     const std::vector<std::string> &idsToRemove)
{
    m_overlays.updatePolylines(toAdd, toChange, idsToRemove);
}

void MapKitViewHost::updatePolygons(const std::vector<PlatformPolygon> &toAdd,
                                    const std::vector<PlatformPolygon> &toChange,
                                    const std::vector<std::string> &idsToRemove)
{
    m_overlays.updatePolygons(toAdd, toChange, idsToRemove);
}

void MapKitViewHost::updateCircles(const std::vector<PlatformCircle> &toAdd,
                                   const std::vector<PlatformCircle> &toChange,
                                   const std::vector<std::string> &idsToRemove)
{
    m_overlays.updateCircles(toAdd, toChange, idsToRemove);
}

// Takes the same path as the configuration in initialize, so a setting behaves alike at creation
// and later.
void MapKitViewHost::updateMapConfiguration(const PlatformMapConfiguration &configuration)
{
    m_mapView->applyConfiguration(configuration);
}

bool MapKitViewHost::selectAnnotation(const std::string &annotationId)
{
    return m_annotations.selectAnnotation(annotationId);
}

bool MapKitViewHost::deselectAnnotation(const std::string &annotationId)
{
    return m_annotations.deselectAnnotation(annotationId);
}

bool MapKitViewHost::isAnnotationSelected(const std::string &annotationId)
{
    return m_annotations.isAnnotationSelected(annotationId);
}

// Returns before the picture exists. The options are copied into the task because the caller's
// reference need not live until the task runs, and the answer function is moved in for the same
// reason.
void MapKitViewHost::takeSnapshot(const PlatformSnapshotOptions &options, SnapshotDone done)
{
    // Answered from its own turn of the event loop; the task holds this host, so a dispose
    // that arrives meanwhile does not stop it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = shared_from_this(), options, done = std::move(done)] {
            // The task runs straight from the event loop, where no caller could receive an
            // exception. It is caught here and handed over as the answer, so the UI side gets a
            // failure instead of waiting.
            try {
                const QByteArray png = WeftSnapshot::takeSnapshot(*self->m_mapView, self->m_annotations,
                                                                  options);
                done(Bytes(png.begin(), png.end()), nullptr);
            } catch (...) {
                done(std::nullopt, std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

// Throws for every coordinate, which is why the parameter has no name.
void MapKitViewHost::openLookAround(const PlatformCoordinate &)
{
    throw MapKitHostError(QStringLiteral("unsupported-platform"), QStringLiteral("openLookAround is iOS only."));
}

void MapKitViewHost::addTileOverlay(const PlatformTileOverlay &overlay)
{
    m_overlays.addTileOverlay(overlay);
}

bool MapKitViewHost::removeTileOverlay(const std::string &overlayId)
{
    return m_overlays.removeTileOverlay(overlayId);
}

// The order matters: new calls are cut off first, then the map's reports, and only then is the
// content removed. The object itself lives on until its last owner lets go.
void MapKitViewHost::dispose()
{
    // NOTE: this drops the handlers that own this host; the messenger keeps the running one
    // (and so this host) alive until the answer has gone out.
    m_hostMessenger.cleanUpAllConnections();
    // Detached before the removals below, so that a deselection or a tracking change they cause is
    // not sent to the UI side as if the user had made it.
    m_mapView->setDelegate(nullptr);
    m_mapView->setWeftApi(nullptr);
    m_annotations.setWeftApi(nullptr);
    // Ends the display of the user's location explicitly, since the map view may still exist for a
    // while after this call.
    m_mapView->setShowsUserLocation(false);
    // Every annotation and overlay leaves the map and the stores, tile overlays included, and
    // the selection is forgotten.
    m_annotations.removeAll();
    m_overlays.removeAll();
}

// Carries no camera, so it needs no size check and is sent even for a view without size.
void MapKitViewHost::regionWillChange(mapkit::MapView &, bool)
{
    m_callbacks->onCameraMoveStarted();
}

void MapKitViewHost::visibleRegionDidChange(mapkit::MapView &)
{
    if (!m_mapView->hasZeroSize())
        m_callbacks->onCameraMove(currentCamera());
}

// Sends the final camera before the idle event, so a listener that acts on idle has already been
// sent the resting position. Without size the camera is left out, but idle still goes out and
// closes the move that regionWillChange opened.
void MapKitViewHost::regionDidChange(mapkit::MapView &, bool)
{
    if (!m_mapView->hasZeroSize())
        m_callbacks->onCameraMove(currentCamera());
    m_callbacks->onCameraIdle();
}

// Two outcomes only: Follow is reported as follow, and any other mode as none.
void MapKitViewHost::userTrackingModeDidChange(mapkit::MapView &, mapkit::UserTrackingMode mode, bool)
{
    m_callbacks->onUserTrackingModeChanged(mode == mapkit::UserTrackingMode::Follow
                                               ? PlatformUserTrackingMode::follow
                                               : PlatformUserTrackingMode::none);
}

// toStdString gives UTF-8, so messages with non-ASCII characters keep their text.
void MapKitViewHost::didFailLoadingMap(mapkit::MapView &, const QString &message)
{
    m_callbacks->onDidFailLoadingMap(message.toStdString());
}

void MapKitViewHost::didFailToLocateUser(mapkit::MapView &, const QString &message)
{
    m_callbacks->onDidFailToLocateUser(message.toStdString());
}

// Needs the overlay alone and no controller state, hence the call through the class.
std::unique_ptr<mapkit::OverlayRenderer>
MapKitViewHost::rendererForOverlay(mapkit::MapView &, const std::shared_ptr<mapkit::MapOverlay> &overlay)
{
    return OverlayController::rendererForOverlay(overlay);
}

std::unique_ptr<mapkit::AnnotationView>
MapKitViewHost::viewForAnnotation(mapkit::MapView &, const std::shared_ptr<mapkit::MapAnnotation> &annotation)
{
    return m_annotations.viewForAnnotation(annotation);
}

// Selection, deselection and dragging are not reported from here. The controller knows which
// annotation a view belongs to and has its own pointer to the callback sink.
void MapKitViewHost::didSelectAnnotationView(mapkit::MapView &, mapkit::AnnotationView &view)
{
    m_annotations.didSelectAnnotationView(view);
}

void MapKitViewHost::didDeselectAnnotationView(mapkit::MapView &, mapkit::AnnotationView &view)
{
    m_annotations.didDeselectAnnotationView(view);
}

void MapKitViewHost::annotationViewDragStateChanged(mapkit::MapView &, mapkit::AnnotationView &view,
                                                    mapkit::DragState now, mapkit::DragState before)
{
    m_annotations.didChangeDragState(view, now, before);
}

} // namespace cartobridge::native
