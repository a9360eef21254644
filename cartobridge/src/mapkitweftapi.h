#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "engine/value.h"

#include <QString>

#include <memory>

namespace engine {
class BinaryMessenger;
class PlatformError;
} // namespace engine

namespace cartobridge {

// The receiver of one map view's callbacks from the native side. Each operation runs when its
// callback arrives; throwing engine::PlatformError answers the native side with that error,
// throwing anything else answers code "error" with the exception's text.
class MapKitWeftApi
{
public:
    virtual ~MapKitWeftApi();

    virtual void onCameraMoveStarted() = 0;
    virtual void onCameraMove(const PlatformMapCamera &camera) = 0;
    virtual void onCameraIdle() = 0;
    virtual void onUserTrackingModeChanged(PlatformUserTrackingMode mode) = 0;
    virtual void onAnnotationSelect(const QString &annotationId) = 0;
    virtual void onAnnotationDeselect(const QString &annotationId) = 0;
    virtual void onMapFeatureSelected(const PlatformMapFeature &feature) = 0;
    virtual void onAnnotationDragStart(const QString &annotationId,
                                       const PlatformCoordinate &coordinate) = 0;
    virtual void onAnnotationDragEnd(const QString &annotationId,
                                     const PlatformCoordinate &coordinate) = 0;
    virtual void onCalloutTap(const QString &annotationId) = 0;
    virtual void onPolylineTap(const QString &polylineId) = 0;
    virtual void onPolygonTap(const QString &polygonId) = 0;
    virtual void onCircleTap(const QString &circleId) = 0;
    virtual void onMapTap(const PlatformCoordinate &coordinate) = 0;
    virtual void onMapLongPress(const PlatformCoordinate &coordinate) = 0;
    virtual void onDidFailLoadingMap(const QString &error) = 0;
    virtual void onDidFailToLocateUser(const QString &error) = 0;

    // Registers api on the 17 callback channels of the suffix, in callback order; a null api
    // removes their handlers instead. The handlers keep the api alive until they are removed.
    static void setUp(engine::BinaryMessenger &messenger, std::shared_ptr<MapKitWeftApi> api,
                      const QString &suffixText);
};

// What wrapResponse builds a callback reply from.
struct ResponseParts {
    const engine::PlatformError *error = nullptr;
    bool empty = false;
};

// A callback reply: [] when empty is set, [code, message, details] for an error, else [null].
engine::Value wrapResponse(const ResponseParts &parts);

} // namespace cartobridge
