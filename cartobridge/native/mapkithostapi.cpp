/*
 * Turns raw channel messages into typed calls on a MapKitHostApi, and their results back into
 * replies. setUp walks one table of names and functions and registers a handler per name. When a
 * message arrives, the handler decodes it, the table's function converts the arguments and calls
 * the api, and the answer function encodes a one-element list and replies. Exceptions thrown while
 * decoding, converting or calling end in the handler and become an error reply, so the api's
 * methods need no error result.
 */
#include "cartobridge/native/mapkithostapi.h"

#include "cartobridge/messages/bridgevalue.h"
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/native/connectiontrackingmessenger.h"
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/messagesrelaycodec.h"
#include "cartobridge/native/wraperror.h"
#include "engine/bytes.h"
#include "engine/logging.h"

#include <QCoreApplication>
#include <QThread>

#include <type_traits>

namespace cartobridge::native {

MapKitHostApi::~MapKitHostApi() = default;

namespace {

using Answer = std::function<void(const engine::Value &reply)>;
using Operation = void (*)(MapKitHostApi &api, const engine::Value &message, const Answer &answer);

// What every host call relies on: a list holding each argument, present and of its kind.
[[noreturn]] void malformed(const char *what)
{
    // Throwing keeps one error code for all bad input, and since this never returns, the branches
    // of convert can end with a call to it.
    throw MapKitHostError(QStringLiteral("invalid-argument"),
                          QStringLiteral("Malformed host call message: %1.").arg(QLatin1String(what)));
}

// Tells convert at compile time whether it has a list to walk: false in general, true for the
// std::vector specialization.
template<class T>
struct IsVector : std::false_type { };
template<class T>
struct IsVector<std::vector<T>> : std::true_type { };

// Picks one branch by T at compile time. A vector recurses per item: for strings, a list of "a"
// and 5 copies "a", fails on 5, and the partial result is dropped with the exception.
template<class T>
T convert(const engine::Value &value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if (const auto s = value.asString())
            return std::string(*s);
        malformed("expected a string");
    } else if constexpr (std::is_same_v<T, bool>) {
        if (const auto b = value.asBool())
            return *b;
        malformed("expected a bool");
    } else if constexpr (IsVector<T>::value) {
        const auto *items = value.asList();
        if (!items)
            malformed("expected a list");
        T out;
        out.reserve(items->size());
        for (const engine::Value &item : *items)
            out.push_back(convert<typename T::value_type>(item));
        return out;
    } else {
        // The decoded value already holds the record, so it is only checked for its type and
        // copied out.
        if (const T *record = valueAs<T>(value))
            return *record;
        malformed("expected a record of the call's type");
    }
}

// Index 1 needs a list of at least two items; further items are ignored. The kind of the item is
// left to convert.
template<class T>
T argument(const engine::Value &message, std::size_t index)
{
    const auto *items = message.asList();
    if (!items || items->size() <= index)
        malformed("missing argument");
    return convert<T>(items->at(index));
}

// A list holding one null is how calls without a result report success. It differs from the empty
// reply sent when an answer cannot be encoded.
const engine::Value nullAnswer = engine::Value::list({engine::Value()});

// An absent result is still a success and is answered as a list holding null; a failure has to be
// thrown instead.
template<class T>
engine::Value answerOf(const std::optional<T> &result)
{
    return result ? engine::Value::list({toValue(*result)}) : nullAnswer;
}

engine::Value answerOf(bool result)
{
    return engine::Value::list({engine::Value(result)});
}

// The operation is a plain function pointer, which the lambdas below can convert to because they
// capture nothing. What they need comes in as parameters.
struct Entry {
    const char *name;
    Operation operation;
};

// In registration order.
const Entry entries[] = {
    {"initialize",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.initialize(argument<PlatformMapViewCreationParams>(m, 0));
         answer(nullAnswer);
     }},
    {"setCamera",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         // Both arguments are converted before the api is entered, so a bad second one leaves the
         // camera as it was.
         api.setCamera(argument<PlatformMapCamera>(m, 0), argument<bool>(m, 1));
         answer(nullAnswer);
     }},
    {"setRegion",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.setRegion(argument<PlatformCoordinateRegion>(m, 0), argument<bool>(m, 1));
         answer(nullAnswer);
     }},
    {"setCenter",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.setCenter(argument<PlatformCoordinate>(m, 0), argument<bool>(m, 1));
         answer(nullAnswer);
     }},
    {"getCamera",
     [](MapKitHostApi &api, const engine::Value &, const Answer &answer) {
         answer(answerOf(api.getCamera()));
     }},
    {"getRegion",
     [](MapKitHostApi &api, const engine::Value &, const Answer &answer) {
         answer(answerOf(api.getRegion()));
     }},
    {"convertToPoint",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         answer(answerOf(api.convertToPoint(argument<PlatformCoordinate>(m, 0))));
     }},
    {"convertToCoordinate",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         answer(answerOf(api.convertToCoordinate(argument<PlatformPoint>(m, 0))));
     }},
    {"updateAnnotations",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         // All three lists are complete before the call. One malformed record in the change list
         // therefore means that nothing is added or removed either.
         api.updateAnnotations(argument<std::vector<PlatformAnnotation>>(m, 0),
                               argument<std::vector<PlatformAnnotation>>(m, 1),
                               argument<std::vector<std::string>>(m, 2));
         answer(nullAnswer);
     }},
    {"updatePolylines",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.updatePolylines(argument<std::vector<PlatformPolyline>>(m, 0),
                             argument<std::vector<PlatformPolyline>>(m, 1),
                             argument<std::vector<std::string>>(m, 2));
         answer(nullAnswer);
     }},
    {"updatePolygons",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.updatePolygons(argument<std::vector<PlatformPolygon>>(m, 0),
                            argument<std::vector<PlatformPolygon>>(m, 1),
                            argument<std::vector<std::string>>(m, 2));
         answer(nullAnswer);
     }},
    {"updateCircles",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.updateCircles(argument<std::vector<PlatformCircle>>(m, 0),
                           argument<std::vector<PlatformCircle>>(m, 1),
                           argument<std::vector<std::string>>(m, 2));
         answer(nullAnswer);
     }},
    {"updateMapConfiguration",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.updateMapConfiguration(argument<PlatformMapConfiguration>(m, 0));
         answer(nullAnswer);
     }},
    {"selectAnnotation",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         answer(answerOf(api.selectAnnotation(argument<std::string>(m, 0))));
     }},
    {"deselectAnnotation",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         answer(answerOf(api.deselectAnnotation(argument<std::string>(m, 0))));
     }},
    {"isAnnotationSelected",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         answer(answerOf(api.isAnnotationSelected(argument<std::string>(m, 0))));
     }},
    {"takeSnapshot",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         // This call may finish after the operation has returned, so the callback takes its own
         // copy of the answer function instead of the reference. A failure wins over an image, and
         // having neither is reported as "snapshot-failed".
         api.takeSnapshot(argument<PlatformSnapshotOptions>(m, 0),
                          [answer](std::optional<Bytes> png, std::exception_ptr failure) {
                              if (failure || !png)
                                  answer(wrapError(failure ? failure
                                                           : std::make_exception_ptr(MapKitHostError(
                                                                 QStringLiteral("snapshot-failed")))));
                              else
                                  answer(engine::Value::list({engine::Value(engine::ByteArray(*png))}));
                          });
     }},
    {"openLookAround",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.openLookAround(argument<PlatformCoordinate>(m, 0));
         answer(nullAnswer);
     }},
    {"addTileOverlay",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         api.addTileOverlay(argument<PlatformTileOverlay>(m, 0));
         answer(nullAnswer);
     }},
    {"removeTileOverlay",
     [](MapKitHostApi &api, const engine::Value &m, const Answer &answer) {
         answer(answerOf(api.removeTileOverlay(argument<std::string>(m, 0))));
     }},
    {"dispose",
     [](MapKitHostApi &api, const engine::Value &, const Answer &answer) {
         // The answer goes out after disposal. It is a local of the running handler with its own
         // copies of the replier and the channel name.
         api.dispose();
         answer(nullAnswer);
     }},
};

// Compares the counts only; the names and their order have to be kept in step by hand.
static_assert(std::size(entries) == hostMethodNames.size());

// The returned handler owns a share of the api, so the api lives at least as long as one of its
// handlers does.
engine::BinaryMessenger::Handler handlerFor(std::shared_ptr<MapKitHostApi> api, Operation operation,
                                            QString channel)
{
    return [api = std::move(api), operation, channel = std::move(channel)](
               const engine::Message &message, const engine::BinaryReplier &replier) {
        Q_ASSERT(QCoreApplication::instance()
                 && QThread::currentThread() == QCoreApplication::instance()->thread());
        const MessagesRelayCodec &codec = MessagesRelayCodec::shared();
        // Captures by value, so a copy still works once the handler has returned. If encoding
        // throws, the problem is logged and an empty reply is sent, so the caller is not left
        // waiting.
        const Answer answer = [replier, channel](const engine::Value &reply) {
            try {
                replier.reply(MessagesRelayCodec::shared().encodeMessage(reply));
            } catch (const std::exception &e) {
                qCWarning(lcChannel) << "cannot encode the answer on" << channel << ":" << e.what();
                replier.reply(std::nullopt);
            }
        };
        try {
            // A message without content is decoded as zero bytes, not dereferenced.
            const engine::Value decoded = codec.decodeMessage(
                message ? std::span<const uint8_t>(*message) : std::span<const uint8_t>());
            // The operation answers by itself on success; only failures are answered from the
            // handlers below.
            operation(*api, decoded, answer);
        } catch (const engine::DecodingError &e) {
            // Caught ahead of the general case so that undecodable bytes get the same
            // "invalid-argument" code as arguments of the wrong kind.
            answer(wrapError(std::make_exception_ptr(MapKitHostError(
                QStringLiteral("invalid-argument"),
                QStringLiteral("Malformed host call message: %1.").arg(QString::fromUtf8(e.what()))))));
        } catch (...) {
            answer(wrapError(std::current_exception()));
        }
    };
}

} // namespace

void MapKitHostApiSetup::setUp(ConnectionTrackingMessenger &messenger,
                               std::shared_ptr<MapKitHostApi> api, const QString &suffixText)
{
    const std::string suffix = suffixText.toStdString();
    for (const Entry &entry : entries) {
        // The suffix is part of the channel name, so removing handlers takes the same suffix they
        // were registered with.
        const QString channel = QString::fromStdString(hostApiChannelName(entry.name, suffix));
        // Each handler gets its own share of the api.
        messenger.setMessageHandler(channel, api ? handlerFor(api, entry.operation, channel)
                                                 : engine::BinaryMessenger::Handler());
    }
}

} // namespace cartobridge::native
