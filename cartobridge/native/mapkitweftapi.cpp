/*
 * Turns each callback into one message on a channel named after the callback and the view. The
 * public methods only pack their arguments and call send, which is the sole coroutine here: it
 * sends, waits for the reply and lets an error reply fail the task. Parameters travel by value
 * because they must survive the wait.
 */
#include "cartobridge/native/mapkitweftapi.h"

#include "cartobridge/messages/bridgevalue.h"
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/messagesrelaycodec.h"
#include "engine/basicmessagechannel.h"

#include <QThread>

namespace cartobridge::native {

namespace {

// Arguments go out as one list even when there is a single one, so a camera is sent as a list
// holding one camera record.
engine::Value args(std::initializer_list<engine::Value> items)
{
    return engine::Value::list(items);
}

// Does for strings what toValue does for records, so that both can stand in the same argument
// list.
engine::Value text(const std::string &value)
{
    return engine::Value(value);
}

} // namespace

MapKitWeftApi::MapKitWeftApi(engine::BinaryMessenger &messenger, const QString &suffixText)
    : m_messenger(messenger)
    , m_suffixText(suffixText.toStdString())
{
}

// The suffix is the one the host channels use: for view 7 each callback name is combined with "7",
// so two maps do not receive each other's events.
QString MapKitWeftApi::channelName(const char *callback) const
{
    return QString::fromStdString(weftApiChannelName(callback, m_suffixText));
}

// Both parameters are values because the coroutine keeps them in its frame. A reference to the
// caller's temporary name would dangle by the time the reply is read.
QCoro::Task<void> MapKitWeftApi::send(QString name, engine::Value message)
{
    // Sends belong on the messenger's thread; the assertion checks this in debug builds only.
    Q_ASSERT(QThread::currentThread() == m_messenger.thread());
    // A channel object for this one send; the messenger carries the reply back.
    const engine::BasicMessageChannel channel(name, m_messenger, MessagesRelayCodec::shared());
    // The request is made before the first suspension, so sends leave in the order in which the
    // callbacks were called.
    QCoro::Task<engine::Value> request = channel.request(std::move(message));
    const engine::Value reply = co_await std::move(request);
    // An error reply or a missing one becomes an exception here, which the awaiting coroutine then
    // sees.
    readCallbackReply(reply, name);
}

// No arguments, so an empty value is sent in place of a list.
QCoro::Task<void> MapKitWeftApi::onCameraMoveStarted()
{
    return send(channelName("onCameraMoveStarted"), engine::Value());
}

QCoro::Task<void> MapKitWeftApi::onCameraMove(PlatformMapCamera camera)
{
    return send(channelName("onCameraMove"), args({toValue(camera)}));
}

QCoro::Task<void> MapKitWeftApi::onCameraIdle()
{
    return send(channelName("onCameraIdle"), engine::Value());
}

QCoro::Task<void> MapKitWeftApi::onUserTrackingModeChanged(PlatformUserTrackingMode mode)
{
    return send(channelName("onUserTrackingModeChanged"), args({toValue(mode)}));
}

QCoro::Task<void> MapKitWeftApi::onAnnotationSelect(std::string annotationId)
{
    return send(channelName("onAnnotationSelect"), args({text(annotationId)}));
}

QCoro::Task<void> MapKitWeftApi::onAnnotationDeselect(std::string annotationId)
{
    return send(channelName("onAnnotationDeselect"), args({text(annotationId)}));
}

// The order in the list is the contract with the receiver: the id first, then the coordinate.
QCoro::Task<void> MapKitWeftApi::onAnnotationDragStart(std::string annotationId,
                                                       PlatformCoordinate coordinate)
{
    return send(channelName("onAnnotationDragStart"), args({text(annotationId), toValue(coordinate)}));
}

QCoro::Task<void> MapKitWeftApi::onAnnotationDragEnd(std::string annotationId,
                                                     PlatformCoordinate coordinate)
{
    return send(channelName("onAnnotationDragEnd"), args({text(annotationId), toValue(coordinate)}));
}

QCoro::Task<void> MapKitWeftApi::onPolylineTap(std::string polylineId)
{
    return send(channelName("onPolylineTap"), args({text(polylineId)}));
}

QCoro::Task<void> MapKitWeftApi::onPolygonTap(std::string polygonId)
{
    return send(channelName("onPolygonTap"), args({text(polygonId)}));
}

QCoro::Task<void> MapKitWeftApi::onCircleTap(std::string circleId)
{
    return send(channelName("onCircleTap"), args({text(circleId)}));
}

QCoro::Task<void> MapKitWeftApi::onMapTap(PlatformCoordinate coordinate)
{
    return send(channelName("onMapTap"), args({toValue(coordinate)}));
}

QCoro::Task<void> MapKitWeftApi::onMapLongPress(PlatformCoordinate coordinate)
{
    return send(channelName("onMapLongPress"), args({toValue(coordinate)}));
}

// The text is passed on as it came from the map; it is an event argument and does not make this
// task fail.
QCoro::Task<void> MapKitWeftApi::onDidFailLoadingMap(std::string error)
{
    return send(channelName("onDidFailLoadingMap"), args({text(error)}));
}

QCoro::Task<void> MapKitWeftApi::onDidFailToLocateUser(std::string error)
{
    return send(channelName("onDidFailToLocateUser"), args({text(error)}));
}

} // namespace cartobridge::native
