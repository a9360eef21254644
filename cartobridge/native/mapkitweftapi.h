#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "engine/value.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <string>

namespace engine {
class BinaryMessenger;
}

namespace cartobridge::native {

// Sends one map view's callbacks to the UI side, each on a channel made for that send, and
// reads the reply. Each completes when the reply has been read and fails with MapKitHostError:
// "channel-error" when nobody answered, or the code, message and details the UI side answered.
// NOTE: the messenger must outlive every send in flight.
class MapKitWeftApi final
{
public:
    // suffixText is the platform view id in decimal; an empty text gives names without suffix.
    MapKitWeftApi(engine::BinaryMessenger &messenger, const QString &suffixText);

    QCoro::Task<void> onCameraMoveStarted();
    QCoro::Task<void> onCameraMove(PlatformMapCamera camera);
    QCoro::Task<void> onCameraIdle();
    QCoro::Task<void> onUserTrackingModeChanged(PlatformUserTrackingMode mode);
    QCoro::Task<void> onAnnotationSelect(std::string annotationId);
    QCoro::Task<void> onAnnotationDeselect(std::string annotationId);
    QCoro::Task<void> onAnnotationDragStart(std::string annotationId, PlatformCoordinate coordinate);
    QCoro::Task<void> onAnnotationDragEnd(std::string annotationId, PlatformCoordinate coordinate);
    QCoro::Task<void> onPolylineTap(std::string polylineId);
    QCoro::Task<void> onPolygonTap(std::string polygonId);
    QCoro::Task<void> onCircleTap(std::string circleId);
    QCoro::Task<void> onMapTap(PlatformCoordinate coordinate);
    QCoro::Task<void> onMapLongPress(PlatformCoordinate coordinate);
    QCoro::Task<void> onDidFailLoadingMap(std::string error);
    QCoro::Task<void> onDidFailToLocateUser(std::string error);

    // The full channel name of a callback for this view.
    QString channelName(const char *callback) const;

private:
    QCoro::Task<void> send(QString channelName, engine::Value message);

    engine::BinaryMessenger &m_messenger;
    std::string m_suffixText;
};

} // namespace cartobridge::native
