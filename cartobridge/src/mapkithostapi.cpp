/*
 * Turns each host operation into one request and one reply on the channel named for that method
 * and view. A sender encodes its arguments as a message and passes it with the channel name to
 * call(), which sends it through the relay codec and has extractReplyValueOrThrow turn the reply
 * into a value or an exception. The senders share only the messenger pointer and the suffix text,
 * and nothing here queues or orders calls that overlap.
 */
#include "cartobridge/src/mapkithostapi.h"

#include "cartobridge/messages/bridgevalue.h"
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/src/relaycodec.h"
#include "engine/basicmessagechannel.h"
#include "engine/bytes.h"
#include "engine/channelerrors.h"

namespace cartobridge {

namespace {

// Keeps the vector's order, and an empty vector becomes an empty list rather than null.
template<class R>
engine::Value recordList(const std::vector<R> &records)
{
    engine::ValueList items;
    items.reserve(records.size());
    for (const R &record : records)
        items.push_back(toValue(record));
    return engine::Value(std::move(items));
}

engine::Value idList(const QStringList &ids)
{
    engine::ValueList items;
    items.reserve(ids.size());
    for (const QString &id : ids)
        items.emplace_back(id.toStdString());
    return engine::Value(std::move(items));
}

// The receiver can tell the three lists apart only by position: additions, changes, then ids to
// remove. An empty part is still sent, so the ones after it keep their index.
template<class R>
engine::Value updateMessage(const std::vector<R> &toAdd, const std::vector<R> &toChange,
                            const QStringList &idsToRemove)
{
    return engine::Value::list({recordList(toAdd), recordList(toChange), idList(idsToRemove)});
}

} // namespace

MapKitHostApi::MapKitHostApi(engine::BinaryMessenger &messenger, const QString &suffixText)
    : m_messenger(&messenger)
    , m_suffixText(suffixText)
{
}

QString MapKitHostApi::channelName(const char *method) const
{
    return QString::fromStdString(hostApiChannelName(method, m_suffixText.toStdString()));
}

// The senders take their arguments by value, so the coroutine frame owns them and does not depend
// on the caller's objects across the suspension.
QCoro::Task<void> MapKitHostApi::initialize(PlatformMapViewCreationParams params)
{
    engine::Value message = engine::Value::list({toValue(std::move(params))});
    // The reply value is dropped, but the await is still needed: a failure reply is thrown from
    // here to whoever awaits the task.
    co_await call(channelName("initialize"), std::move(message));
}

QCoro::Task<void> MapKitHostApi::updateAnnotations(std::vector<PlatformAnnotation> toAdd,
                                                   std::vector<PlatformAnnotation> toChange,
                                                   QStringList idsToRemove)
{
    engine::Value message = updateMessage(toAdd, toChange, idsToRemove);
    co_await call(channelName("updateAnnotations"), std::move(message));
}

QCoro::Task<void> MapKitHostApi::updatePolylines(std::vector<PlatformPolyline> toAdd,
                                                 std::vector<PlatformPolyline> toChange,
                                                 QStringList idsToRemove)
{
    engine::Value message = updateMessage(toAdd, toChange, idsToRemove);
    co_await call(channelName("updatePolylines"), std::move(message));
}

QCoro::Task<void> MapKitHostApi::updatePolygons(std::vector<PlatformPolygon> toAdd,
                                                std::vector<PlatformPolygon> toChange,
                                                QStringList idsToRemove)
{
    engine::Value message = updateMessage(toAdd, toChange, idsToRemove);
    co_await call(channelName("updatePolygons"), std::move(message));
}

QCoro::Task<void> MapKitHostApi::updateCircles(std::vector<PlatformCircle> toAdd,
                                               std::vector<PlatformCircle> toChange,
                                               QStringList idsToRemove)
{
    engine::Value message = updateMessage(toAdd, toChange, idsToRemove);
    co_await call(channelName("updateCircles"), std::move(message));
}

QCoro::Task<void> MapKitHostApi::updateMapConfiguration(PlatformMapConfiguration configuration)
{
    engine::Value message = engine::Value::list({toValue(std::move(configuration))});
    co_await call(channelName("updateMapConfiguration"), std::move(message));
}

QCoro::Task<void> MapKitHostApi::setCenter(PlatformCoordinate center)
{
    // The animated flag travels as the second list element, after the coordinate.
    engine::Value message = engine::Value::list({toValue(center), engine::Value(true)});
    co_await call(channelName("setCenter"), std::move(message));
}

QCoro::Task<void> MapKitHostApi::setRegion(PlatformCoordinateRegion region)
{
    engine::Value message = engine::Value::list({toValue(region), engine::Value(true)});
    co_await call(channelName("setRegion"), std::move(message));
}

QCoro::Task<void> MapKitHostApi::dispose()
{
    // With no arguments to send, the message is null rather than an empty list.
    engine::Value message = engine::Value();
    co_await call(channelName("dispose"), std::move(message));
}

// The name is taken by value because it is read again after the suspension, for the error text; a
// reference to the caller's temporary could dangle by then.
QCoro::Task<engine::Value> MapKitHostApi::call(QString name, engine::Value message)
{
    const engine::BasicMessageChannel channel(name, *m_messenger, RelayCodec::instance());
    const engine::Value reply = co_await channel.request(std::move(message));
    co_return extractReplyValueOrThrow(reply, name);
}

engine::Value MapKitHostApi::extractReplyValueOrThrow(const engine::Value &reply,
                                                      const QString &channelName)
{
    // This test has to come before the list check, or an unanswered call would surface as a
    // DecodingError. A host method with nothing to return still answers with a list, so null is
    // left to mean that nobody replied.
    if (reply.isNull()) {
        throw engine::PlatformError(
            QStringLiteral("channel-error"),
            QStringLiteral("Unable to establish connection on channel: \"%1\".").arg(channelName));
    }
    const auto *items = reply.asList();
    if (!items)
        throw engine::DecodingError("a host reply is not a list");
    // The length alone separates success from failure: [5] returns 5, while ["busy", null, null]
    // throws a PlatformError with code busy and no message.
    if (items->size() > 1) {
        // A failure: [code, message, details]. A two-element failure (no writer makes one)
        // reads with null details.
        const auto code = items->at(0).asString();
        const engine::Value &message = items->at(1);
        if (!code || !(message.isNull() || message.isString()))
            throw engine::DecodingError("a failure reply without a text code and message");
        // A null message stays an empty optional instead of becoming empty text, which lets
        // MapKitException::fromPlatform fall back to its default wording.
        std::optional<QString> text;
        if (message.isString())
            text = QString::fromUtf8(*message.asString());
        throw engine::PlatformError(QString::fromUtf8(*code), std::move(text),
                                    items->size() > 2 ? items->at(2) : engine::Value());
    }
    // Both [] and [null] come out as null, so callers cannot tell them apart.
    return items->empty() ? engine::Value() : items->front();
}

} // namespace cartobridge
