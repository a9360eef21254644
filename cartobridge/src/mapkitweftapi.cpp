/*
 * Receives one map view's callbacks and answers each over the channel it arrived on. setUp pairs
 * every callback name with a member function, and handlerFor wraps that function in a handler that
 * decodes the message by position. answer() then runs the operation and turns its outcome into a
 * reply: an empty list on return, or a code, message and details on an exception. A message that
 * cannot be decoded never reaches the receiver.
 */
#include "cartobridge/src/mapkitweftapi.h"

#include "cartobridge/messages/bridgevalue.h"
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/src/relaycodec.h"
#include "engine/basicmessagechannel.h"
#include "engine/channelerrors.h"

#include <optional>
#include <tuple>

namespace cartobridge {

MapKitWeftApi::~MapKitWeftApi() = default;

engine::Value wrapResponse(const ResponseParts &parts)
{
    // Tested before the error, so parts with both set count as a success.
    if (parts.empty)
        return engine::Value(engine::ValueList{});
    if (parts.error) {
        const auto &message = parts.error->message();
        return engine::Value::list(
            {engine::Value(parts.error->code().toStdString()),
             message ? engine::Value(message->toStdString()) : engine::Value(),
             parts.error->details()});
    }
    return engine::Value::list({engine::Value()});
}

namespace {

using Reply = engine::BasicMessageChannel::Reply;

// One callback argument taken from the message by position; none when it is missing or of
// another kind.
template<class T>
std::optional<T> argument(const engine::Value &value)
{
    // Text has its own branch because the message holds UTF-8 bytes while the operations take
    // QString; other kinds are copied out as they are.
    if constexpr (std::is_same_v<T, QString>) {
        if (const auto s = value.asString())
            return QString::fromUtf8(*s);
        return std::nullopt;
    } else {
        if (const T *v = valueAs<T>(value))
            return *v;
        return std::nullopt;
    }
}

// Runs the operation and answers: [] when it returns, the error triple when it throws.
template<class Call>
void answer(const Reply &reply, Call call)
{
    try {
        call();
    } catch (const engine::PlatformError &error) {
        // Handled apart from the cases below so that the error's own code and details reach the
        // native side; those flatten everything to the code "error".
        reply(wrapResponse({.error = &error}));
        return;
    } catch (const std::exception &error) {
        reply(engine::Value::list({engine::Value("error"), engine::Value(error.what()),
                                   engine::Value()}));
        return;
    } catch (...) {
        reply(engine::Value::list(
            {engine::Value("error"), engine::Value("unknown failure"), engine::Value()}));
        return;
    }
    // Reached only when the operation returned, since each handler above replies and leaves. It
    // stands outside the try, so an exception thrown while sending this reply is not answered a
    // second time.
    reply(wrapResponse({.empty = true}));
}

template<class... Args, std::size_t... I>
std::optional<std::tuple<Args...>> arguments(const engine::Value &message,
                                             std::index_sequence<I...>)
{
    const auto *items = message.asList();
    // Only too few elements fail here; extra ones at the end are ignored.
    if (!items || items->size() < sizeof...(Args))
        return std::nullopt;
    // Every argument is decoded before any is used, so the operation gets the complete set or is
    // not called at all.
    std::tuple<std::optional<Args>...> taken{argument<Args>(items->at(I))...};
    if (!(std::get<I>(taken).has_value() && ...))
        return std::nullopt;
    return std::tuple<Args...>{*std::move(std::get<I>(taken))...};
}

// The handler of a callback with arguments: a message that is not a list of the arguments,
// each present and of its kind, reaches no operation and is answered without a reply value.
template<class... Params>
engine::BasicMessageChannel::Handler handlerFor(std::shared_ptr<MapKitWeftApi> api,
                                                void (MapKitWeftApi::*operation)(Params...))
{
    return [api = std::move(api), operation](const engine::Value &message, const Reply &reply) {
        // Parameters such as const QString & are stripped to plain types so that the tuple owns
        // the decoded values. The operation's references point into that tuple and end with the
        // handler call, so a receiver that needs an argument later must copy it.
        auto args = arguments<std::remove_cvref_t<Params>...>(
            message, std::index_sequence_for<Params...>{});
        if (!args) {
            // Null is distinct from both the empty list of a success and the three elements of a
            // failure.
            reply(engine::Value());
            return;
        }
        // Capturing by reference works because answer() runs the operation before it returns.
        answer(reply, [&] {
            std::apply([&](const auto &...a) { (api.get()->*operation)(a...); }, *args);
        });
    };
}

// The handler of a callback without arguments, which does not look at the message.
engine::BasicMessageChannel::Handler handlerFor(std::shared_ptr<MapKitWeftApi> api,
                                                void (MapKitWeftApi::*operation)())
{
    return [api = std::move(api), operation](const engine::Value &, const Reply &reply) {
        answer(reply, [&] { (api.get()->*operation)(); });
    };
}

} // namespace

void MapKitWeftApi::setUp(engine::BinaryMessenger &messenger, std::shared_ptr<MapKitWeftApi> api,
                          const QString &suffixText)
{
    const std::string suffix = suffixText.toStdString();
    // In callback order: the handlers register in this order.
    const auto install = [&](const char *callback, auto operation) {
        const engine::BasicMessageChannel channel(
            QString::fromStdString(weftApiChannelName(callback, suffix)), messenger,
            RelayCodec::instance());
        // An empty handler takes the place of the registered one, so removal must be given the
        // same suffix as the registration to reach the same channels.
        channel.setMessageHandler(api ? handlerFor(api, operation)
                                      : engine::BasicMessageChannel::Handler());
    };
    // The member function's signature selects the handlerFor overload and the expected message:
    // onCameraMoveStarted accepts any message, while onCameraMove needs a camera record as the
    // first element. A changed parameter list therefore changes what the native side has to send.
    install("onCameraMoveStarted", &MapKitWeftApi::onCameraMoveStarted);
    install("onCameraMove", &MapKitWeftApi::onCameraMove);
    install("onCameraIdle", &MapKitWeftApi::onCameraIdle);
    install("onUserTrackingModeChanged", &MapKitWeftApi::onUserTrackingModeChanged);
    install("onAnnotationSelect", &MapKitWeftApi::onAnnotationSelect);
    install("onAnnotationDeselect", &MapKitWeftApi::onAnnotationDeselect);
    install("onMapFeatureSelected", &MapKitWeftApi::onMapFeatureSelected);
    // Two elements are needed here, the id and then the coordinate; a message with the id alone
    // gets a null reply and the receiver is not called.
    install("onAnnotationDragStart", &MapKitWeftApi::onAnnotationDragStart);
    install("onAnnotationDragEnd", &MapKitWeftApi::onAnnotationDragEnd);
    install("onCalloutTap", &MapKitWeftApi::onCalloutTap);
    install("onPolylineTap", &MapKitWeftApi::onPolylineTap);
    install("onPolygonTap", &MapKitWeftApi::onPolygonTap);
    install("onCircleTap", &MapKitWeftApi::onCircleTap);
    install("onMapTap", &MapKitWeftApi::onMapTap);
    install("onMapLongPress", &MapKitWeftApi::onMapLongPress);
    install("onDidFailLoadingMap", &MapKitWeftApi::onDidFailLoadingMap);
    install("onDidFailToLocateUser", &MapKitWeftApi::onDidFailToLocateUser);
}

} // namespace cartobridge
