/*
 * Lets map events be reported without anyone waiting for the reply. Every method starts the send,
 * gives its task to dropOutcome together with a share of the sender, and returns while the reply
 * is still open. QCoro tasks start at once and go on after their task object is discarded, so
 * ignoring the result of dropOutcome does not cancel the send.
 */
#include "cartobridge/native/mapkitweftapitasks.h"

#include "cartobridge/native/mapkitweftapi.h"

#include <QLoggingCategory>

namespace cartobridge::native {

namespace {

// Failures are logged at debug level under this category, so Qt's logging rules can show or hide
// them separately.
Q_LOGGING_CATEGORY(lcCallbacks, "roamwell.map.callbacks")

// Holds the sender until the reply has been read, then drops the outcome.
QCoro::Task<void> dropOutcome(std::shared_ptr<MapKitWeftApi>, QCoro::Task<void> send)
{
    // No one awaits this coroutine, so an exception that left it would be noticed by nobody. It
    // ends here in a log line.
    try {
        // The unnamed first parameter lives in the coroutine frame across this wait, which keeps
        // the sender's suffix and messenger reference valid even if the host has gone.
        co_await std::move(send);
    } catch (const std::exception &e) {
        qCDebug(lcCallbacks) << "a map callback was not delivered:" << e.what();
    }
}

} // namespace

void MapKitWeftApiTasks::onCameraMoveStarted()
{
    dropOutcome(m_api, m_api->onCameraMoveStarted());
}

// The camera is copied into the send, so the caller's reference is needed only during this call.
void MapKitWeftApiTasks::onCameraMove(const PlatformMapCamera &camera)
{
    dropOutcome(m_api, m_api->onCameraMove(camera));
}

void MapKitWeftApiTasks::onCameraIdle()
{
    dropOutcome(m_api, m_api->onCameraIdle());
}

void MapKitWeftApiTasks::onUserTrackingModeChanged(PlatformUserTrackingMode mode)
{
    dropOutcome(m_api, m_api->onUserTrackingModeChanged(mode));
}

void MapKitWeftApiTasks::onDidFailLoadingMap(const std::string &error)
{
    dropOutcome(m_api, m_api->onDidFailLoadingMap(error));
}

void MapKitWeftApiTasks::onDidFailToLocateUser(const std::string &error)
{
    dropOutcome(m_api, m_api->onDidFailToLocateUser(error));
}

// From here on the methods implement the callback sink, which the map view and the annotation
// controller use without knowing about channels.
void MapKitWeftApiTasks::onMapTap(const PlatformCoordinate &coordinate)
{
    dropOutcome(m_api, m_api->onMapTap(coordinate));
}

void MapKitWeftApiTasks::onMapLongPress(const PlatformCoordinate &coordinate)
{
    dropOutcome(m_api, m_api->onMapLongPress(coordinate));
}

void MapKitWeftApiTasks::onPolylineTap(const std::string &polylineId)
{
    dropOutcome(m_api, m_api->onPolylineTap(polylineId));
}

void MapKitWeftApiTasks::onPolygonTap(const std::string &polygonId)
{
    dropOutcome(m_api, m_api->onPolygonTap(polygonId));
}

void MapKitWeftApiTasks::onCircleTap(const std::string &circleId)
{
    dropOutcome(m_api, m_api->onCircleTap(circleId));
}

void MapKitWeftApiTasks::onAnnotationSelect(const std::string &annotationId)
{
    dropOutcome(m_api, m_api->onAnnotationSelect(annotationId));
}

void MapKitWeftApiTasks::onAnnotationDeselect(const std::string &annotationId)
{
    dropOutcome(m_api, m_api->onAnnotationDeselect(annotationId));
}

void MapKitWeftApiTasks::onAnnotationDragStart(const std::string &annotationId,
                                               const PlatformCoordinate &coordinate)
{
    dropOutcome(m_api, m_api->onAnnotationDragStart(annotationId, coordinate));
}

void MapKitWeftApiTasks::onAnnotationDragEnd(const std::string &annotationId,
                                             const PlatformCoordinate &coordinate)
{
    dropOutcome(m_api, m_api->onAnnotationDragEnd(annotationId, coordinate));
}

} // namespace cartobridge::native
