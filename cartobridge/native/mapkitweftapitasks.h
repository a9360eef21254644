#pragma once

#include "cartobridge/native/weftcallbacksink.h"

#include <memory>

namespace cartobridge::native {

class MapKitWeftApi;

// Starts one task per map event that sends the callback and drops its outcome, so the event
// handler never waits for the UI side and a send that finds nobody changes nothing here.
class MapKitWeftApiTasks final : public WeftCallbackSink
{
public:
    explicit MapKitWeftApiTasks(std::shared_ptr<MapKitWeftApi> api) : m_api(std::move(api)) { }

    void onCameraMoveStarted();
    void onCameraMove(const PlatformMapCamera &camera);
    void onCameraIdle();
    void onUserTrackingModeChanged(PlatformUserTrackingMode mode);
    void onDidFailLoadingMap(const std::string &error);
    void onDidFailToLocateUser(const std::string &error);

    void onMapTap(const PlatformCoordinate &coordinate) override;
    void onMapLongPress(const PlatformCoordinate &coordinate) override;
    void onPolylineTap(const std::string &polylineId) override;
    void onPolygonTap(const std::string &polygonId) override;
    void onCircleTap(const std::string &circleId) override;
    void onAnnotationSelect(const std::string &annotationId) override;
    void onAnnotationDeselect(const std::string &annotationId) override;
    void onAnnotationDragStart(const std::string &annotationId,
                               const PlatformCoordinate &coordinate) override;
    void onAnnotationDragEnd(const std::string &annotationId,
                             const PlatformCoordinate &coordinate) override;

private:
    std::shared_ptr<MapKitWeftApi> m_api;
};

} // namespace cartobridge::native
