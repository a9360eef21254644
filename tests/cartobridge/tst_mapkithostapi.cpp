// The UI side's host-call senders and callback handlers against a stand-in native side that
// speaks through the native codec on the same messenger.
#include "cartobridge/messages/bridgecodec.h"
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/src/mapkithostapi.h"
#include "cartobridge/src/mapkitweftapi.h"
#include "engine/basicmessagechannel.h"
#include "engine/binarymessenger.h"
#include "engine/bytes.h"
#include "engine/channelerrors.h"
#include "recordsamples.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace cartobridge;
using namespace Qt::StringLiterals;
using engine::Value;

// Lets addColumn and QFETCH store and fetch a Value as test data through the meta-type system.
Q_DECLARE_METATYPE(engine::Value)

namespace {

const BridgeCodec nativeCodec(BridgeSide::native);

using Sender = std::function<QCoro::Task<void>(MapKitHostApi &)>;

// QCoro's waitFor never returns when the task throws, so the failure is caught inside.
struct Outcome {
    // Null when the task finished normally.
    std::exception_ptr failure;
};

// Runs a task to its end and returns what it threw, or null on success. Callers test the pointer
// for success or rethrow it to look at the type.
std::exception_ptr outcomeOf(QCoro::Task<void> task)
{
    // The task is a parameter, not a capture: a coroutine keeps its parameters in its own frame,
    // while captures stay in the lambda object.
    auto run = [](QCoro::Task<void> t) -> QCoro::Task<Outcome> {
        try {
            co_await std::move(t);
        } catch (...) {
            // The exception is turned into an ordinary result here, so the task given to waitFor
            // completes in both cases.
            co_return Outcome{std::current_exception()};
        }
        co_return Outcome{};
    };
    return QCoro::waitFor(run(std::move(task))).failure;
}

// Gives comparisons a readable form, so that a failed QCOMPARE prints both values.
QString text(const Value &value)
{
    return QString::fromStdString(value.debugString());
}

// Receives callbacks and records each as its name and arguments.
class RecordingWeftApi final : public MapKitWeftApi
{
public:
    // One entry per callback in order of arrival, as the name followed by its arguments with
    // spaces between: "onMapTap PlatformCoordinate(...)".
    QStringList calls;
    // Optional hook run at the end of record(). A test makes it throw to simulate a callback that
    // fails in the app.
    std::function<void()> failure;

    // The call is stored before the hook runs, so a callback that throws is still counted.
    // callbackFailuresAnswerTheTriple() relies on this for its final count.
    void record(const QString &call)
    {
        calls << call;
        if (failure)
            failure();
    }
    // Works for each record type that valueText() accepts, which keeps the overrides below to one
    // line of text building.
    static QString s(const auto &record) { return QString::fromStdString(valueText(record)); }

    void onCameraMoveStarted() override { record(QStringLiteral("onCameraMoveStarted")); }
    void onCameraMove(const PlatformMapCamera &camera) override
    {
        record(QStringLiteral("onCameraMove ") + s(camera));
    }
    void onCameraIdle() override { record(QStringLiteral("onCameraIdle")); }
    void onUserTrackingModeChanged(PlatformUserTrackingMode mode) override
    {
        // Enumerations go through enumText(), which yields the qualified name, such as
        // "PlatformUserTrackingMode.follow".
        record(QStringLiteral("onUserTrackingModeChanged ") + QString::fromStdString(enumText(mode)));
    }
    void onAnnotationSelect(const QString &id) override
    {
        record(QStringLiteral("onAnnotationSelect ") + id);
    }
    void onAnnotationDeselect(const QString &id) override
    {
        record(QStringLiteral("onAnnotationDeselect ") + id);
    }
    void onMapFeatureSelected(const PlatformMapFeature &feature) override
    {
        record(QStringLiteral("onMapFeatureSelected ") + s(feature));
    }
    void onAnnotationDragStart(const QString &id, const PlatformCoordinate &c) override
    {
        // The id comes first and the coordinate second, so swapped arguments would change the
        // recorded text.
        record(QStringLiteral("onAnnotationDragStart ") + id + QLatin1Char(' ') + s(c));
    }
    void onAnnotationDragEnd(const QString &id, const PlatformCoordinate &c) override
    {
        record(QStringLiteral("onAnnotationDragEnd ") + id + QLatin1Char(' ') + s(c));
    }
    void onCalloutTap(const QString &id) override { record(QStringLiteral("onCalloutTap ") + id); }
    void onPolylineTap(const QString &id) override { record(QStringLiteral("onPolylineTap ") + id); }
    void onPolygonTap(const QString &id) override { record(QStringLiteral("onPolygonTap ") + id); }
    void onCircleTap(const QString &id) override { record(QStringLiteral("onCircleTap ") + id); }
    void onMapTap(const PlatformCoordinate &c) override { record(QStringLiteral("onMapTap ") + s(c)); }
    void onMapLongPress(const PlatformCoordinate &c) override
    {
        record(QStringLiteral("onMapLongPress ") + s(c));
    }
    void onDidFailLoadingMap(const QString &error) override
    {
        record(QStringLiteral("onDidFailLoadingMap ") + error);
    }
    void onDidFailToLocateUser(const QString &error) override
    {
        record(QStringLiteral("onDidFailToLocateUser ") + error);
    }
};

} // namespace

// Covers both directions of the UI side. For host calls, a test registers a native handler and
// runs a MapKitHostApi method against it; for callbacks, it installs a RecordingWeftApi with
// setUp() and sends through sendCallback(). Each row uses a new messenger, so no handler is
// carried over from one row to the next.
class TestMapKitHostApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendersWriteTheirMessages_data();
    void sendersWriteTheirMessages();
    void replyTable_data();
    void replyTable();
    void noHandlerIsChannelError_data();
    void noHandlerIsChannelError();
    void callbacksReachTheApi_data();
    void callbacksReachTheApi();
    void malformedCallbackGetsNoReply_data();
    void malformedCallbackGetsNoReply();
    void callbackFailuresAnswerTheTriple();
    void setUpWithoutApiRemovesTheHandlers();
    void wrapResponseForms();

private:
    // Sends message on the callback channel through the native codec and waits for the reply.
    Value sendCallback(engine::BinaryMessenger &messenger, const QString &channel,
                       const Value &message);
};

// Each row holds a suffix, a call to make, and the channel and message that call must produce.
void TestMapKitHostApi::sendersWriteTheirMessages_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<Sender>("send");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<Value>("message");

    // Written out in full instead of taken from channelName(), so a change in the naming scheme
    // fails these rows.
    const QString host = QStringLiteral("dev.weft.relay.cartobridge.MapKitHostApi.");
    QTest::newRow("initialize")
        << "3" << Sender([](MapKitHostApi &api) { return api.initialize(samples::creationParams()); })
        << host + u"initialize.3"_s << Value::list({toValue(samples::creationParams())});
    // The sender is called with the coordinate alone, yet the message has two elements: the
    // animation flag defaults to true and is still sent.
    QTest::newRow("set-center-animated")
        << "3" << Sender([](MapKitHostApi &api) { return api.setCenter({1.5, 2.5}); })
        << host + u"setCenter.3"_s << Value::list({toValue(PlatformCoordinate{1.5, 2.5}), Value(true)});
    QTest::newRow("set-region-animated")
        << "12" << Sender([](MapKitHostApi &api) { return api.setRegion(samples::region()); })
        << host + u"setRegion.12"_s << Value::list({toValue(samples::region()), Value(true)});
    // The three lists must keep their argument order, here c, then b, then a. The different ids
    // would expose a swap.
    QTest::newRow("update-annotations")
        << "0"
        << Sender([](MapKitHostApi &api) {
               return api.updateAnnotations({samples::annotation("c")}, {samples::annotation("b")},
                                            {QStringLiteral("a")});
           })
        << host + u"updateAnnotations.0"_s
        << Value::list({Value::list({toValue(samples::annotation("c"))}),
                        Value::list({toValue(samples::annotation("b"))}), Value::list({Value("a")})});
    // Lists with nothing in them are sent as empty lists, not as null and not left out, so the
    // message keeps three elements.
    QTest::newRow("update-polylines")
        << "1" << Sender([](MapKitHostApi &api) { return api.updatePolylines({samples::polyline()}, {}, {}); })
        << host + u"updatePolylines.1"_s
        << Value::list({Value::list({toValue(samples::polyline())}), Value::list({}), Value::list({})});
    QTest::newRow("update-polygons")
        << "1" << Sender([](MapKitHostApi &api) { return api.updatePolygons({}, {samples::polygon()}, {}); })
        << host + u"updatePolygons.1"_s
        << Value::list({Value::list({}), Value::list({toValue(samples::polygon())}), Value::list({})});
    QTest::newRow("update-circles")
        << "1"
        << Sender([](MapKitHostApi &api) {
               return api.updateCircles({}, {}, {QStringLiteral("x"), QStringLiteral("y")});
           })
        << host + u"updateCircles.1"_s
        << Value::list({Value::list({}), Value::list({}), Value::list({Value("x"), Value("y")})});
    QTest::newRow("update-configuration")
        << "1"
        << Sender([](MapKitHostApi &api) { return api.updateMapConfiguration(samples::configuration()); })
        << host + u"updateMapConfiguration.1"_s << Value::list({toValue(samples::configuration())});
    // A call without arguments sends a null message, not an empty list.
    QTest::newRow("dispose-sends-null")
        << "7" << Sender([](MapKitHostApi &api) { return api.dispose(); }) << host + u"dispose.7"_s
        << Value();
    // With an empty suffix the dot before it goes as well, giving "dispose" and not "dispose.".
    QTest::newRow("no-suffix")
        << "" << Sender([](MapKitHostApi &api) { return api.dispose(); }) << host + u"dispose"_s
        << Value();
}

void TestMapKitHostApi::sendersWriteTheirMessages()
{
    QFETCH(QString, suffix);
    QFETCH(Sender, send);
    QFETCH(QString, channel);
    QFETCH(Value, message);

    engine::BinaryMessenger messenger;
    std::optional<Value> received;
    // The channel object is a temporary. The handler stays registered with the messenger under the
    // channel name after it is gone.
    engine::BasicMessageChannel(channel, messenger, nativeCodec)
        .setMessageHandler([&](const Value &m, const engine::BasicMessageChannel::Reply &reply) {
            received = m;
            // A list holding one null is the plain success answer, so the sender completes without
            // an error.
            reply(Value::list({Value()}));
        });
    MapKitHostApi api(messenger, suffix);
    QVERIFY(!outcomeOf(send(api)));
    // An empty optional would mean that the sender used a channel other than the expected one.
    QVERIFY(received);
    // The text is compared first for a readable failure; the equality check after it also catches
    // differences that the text form may not show.
    QCOMPARE(text(*received), text(message));
    QVERIFY(*received == message);
}

// Rows pair a raw reply with how the sender must take it. Up to one element is success, two or
// more are a failure made of code, message and details, and whatever doesn't fit is a decoding
// error.
void TestMapKitHostApi::replyTable_data()
{
    QTest::addColumn<Value>("reply");
    QTest::addColumn<QString>("outcome"); // "ok", "decoding" or the error's text form

    QTest::newRow("empty-list") << Value::list({}) << "ok";
    QTest::newRow("null-in-list") << Value::list({Value()}) << "ok";
    // setCenter returns nothing, so a value in a success reply is dropped without complaint.
    QTest::newRow("value-in-list") << Value::list({Value("x")}) << "ok";
    QTest::newRow("failure-triple")
        << Value::list({Value("invalid-argument"), Value("text"), Value()})
        << "PlatformError(invalid-argument, text, null)";
    // Only the code has to be text. The message may be null, and the details may be a value of
    // another kind, here a list.
    QTest::newRow("failure-with-details")
        << Value::list({Value("snapshot-failed"), Value(), Value::list({Value(std::int64_t{4})})})
        << "PlatformError(snapshot-failed, null, [4])";
    // Two elements are enough for a failure; the missing details are read as null.
    QTest::newRow("failure-of-two") << Value::list({Value("code"), Value("no details")})
                                    << "PlatformError(code, no details, null)";
    // Three elements make this a failure reply, but its code is a number, so no PlatformError can
    // be built from it.
    QTest::newRow("failure-code-not-text")
        << Value::list({Value(std::int64_t{1}), Value("m"), Value()}) << "decoding";
    QTest::newRow("not-a-list") << Value("surprise") << "decoding";
}

void TestMapKitHostApi::replyTable()
{
    QFETCH(Value, reply);
    QFETCH(QString, outcome);

    engine::BinaryMessenger messenger;
    MapKitHostApi api(messenger, QStringLiteral("4"));
    // The name is asked of the api itself, so this test depends on the reply alone and not on how
    // channels are named.
    engine::BasicMessageChannel(api.channelName("setCenter"), messenger, nativeCodec)
        .setMessageHandler([&](const Value &, const engine::BasicMessageChannel::Reply &answer) {
            answer(reply);
        });
    QString actual = QStringLiteral("ok");
    try {
        // Rethrown so that the catch clauses can tell the two error types apart. An exception of
        // another type leaves the function and fails the run.
        if (auto failure = outcomeOf(api.setCenter({0, 0})))
            std::rethrow_exception(failure);
    } catch (const engine::PlatformError &error) {
        actual = QString::fromUtf8(error.what());
    } catch (const engine::DecodingError &) {
        actual = QStringLiteral("decoding");
    }
    QCOMPARE(actual, outcome);
}

// The expected messages name the full channel in double quotes, with the view's suffix if it has
// one. The native side's callbacks use single quotes for the same error.
void TestMapKitHostApi::noHandlerIsChannelError_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("message");
    QTest::newRow("view-3") << "3"
                            << "Unable to establish connection on channel: "
                               "\"dev.weft.relay.cartobridge.MapKitHostApi.setRegion.3\".";
    QTest::newRow("no-suffix") << ""
                               << "Unable to establish connection on channel: "
                                  "\"dev.weft.relay.cartobridge.MapKitHostApi.setRegion\".";
}

void TestMapKitHostApi::noHandlerIsChannelError()
{
    QFETCH(QString, suffix);
    QFETCH(QString, message);

    engine::BinaryMessenger messenger;
    MapKitHostApi api(messenger, suffix);
    try {
        if (auto failure = outcomeOf(api.setRegion(samples::region())))
            std::rethrow_exception(failure);
        // Reached only when outcomeOf() returned null, since a failure has already jumped to the
        // handler below.
        QFAIL("the call succeeded without a handler");
    } catch (const engine::PlatformError &error) {
        QCOMPARE(error.code(), QStringLiteral("channel-error"));
        QCOMPARE(error.message(), std::optional<QString>(message));
        // No native code ran to supply details, so they are null.
        QVERIFY(error.details().isNull());
    }
}

// Plays the native side: encodes the message, sends it and decodes the answer with the native
// codec. A null result means that no reply value came back, which the tests keep apart from the
// empty list of a success.
Value TestMapKitHostApi::sendCallback(engine::BinaryMessenger &messenger, const QString &channel,
                                      const Value &message)
{
    return QCoro::waitFor(engine::BasicMessageChannel(channel, messenger, nativeCodec).request(message));
}

// Rows hold a callback name, the message sent on its channel and the text RecordingWeftApi must
// record.
void TestMapKitHostApi::callbacksReachTheApi_data()
{
    QTest::addColumn<QString>("callback");
    QTest::addColumn<Value>("message");
    QTest::addColumn<QString>("call");

    // The wire form and the text form of the same coordinate, shared by the rows that carry one.
    const Value coordinate = toValue(PlatformCoordinate{1.5, 2.5});
    const QString c = QStringLiteral("PlatformCoordinate(latitude: 1.5, longitude: 2.5)");
    QTest::newRow("onCameraMoveStarted-null") << "onCameraMoveStarted" << Value() << "onCameraMoveStarted";
    // Callbacks without arguments don't look at their message, so one of the wrong shape does no
    // harm.
    QTest::newRow("onCameraMoveStarted-ignores-message")
        << "onCameraMoveStarted" << Value("anything") << "onCameraMoveStarted";
    QTest::newRow("onCameraMove")
        << "onCameraMove" << Value::list({toValue(PlatformMapCamera{{1.5, 2.5}, 10.0, 0.0, 0.0})})
        << u"onCameraMove PlatformMapCamera(centerCoordinate: "_s + c
               + u", distance: 10.0, heading: 0.0, pitch: 0.0)"_s;
    QTest::newRow("onCameraIdle") << "onCameraIdle" << Value() << "onCameraIdle";
    QTest::newRow("onUserTrackingModeChanged")
        << "onUserTrackingModeChanged" << Value::list({toValue(PlatformUserTrackingMode::follow)})
        << "onUserTrackingModeChanged PlatformUserTrackingMode.follow";
    QTest::newRow("onAnnotationSelect") << "onAnnotationSelect" << Value::list({Value("a")})
                                        << "onAnnotationSelect a";
    QTest::newRow("onAnnotationDeselect") << "onAnnotationDeselect" << Value::list({Value("b")})
                                          << "onAnnotationDeselect b";
    // The two empty fields are optional and must arrive as unset, shown as null in the text.
    QTest::newRow("onMapFeatureSelected")
        << "onMapFeatureSelected"
        << Value::list({toValue(PlatformMapFeature{PlatformMapFeatureType::territory, {1.5, 2.5}, {}, {}})})
        << "onMapFeatureSelected PlatformMapFeature(featureType: PlatformMapFeatureType.territory, "
           u"coordinate: "_s + c + u", title: null, pointOfInterestCategory: null)"_s;
    QTest::newRow("onAnnotationDragStart")
        << "onAnnotationDragStart" << Value::list({Value("a"), coordinate})
        << u"onAnnotationDragStart a "_s + c;
    QTest::newRow("onAnnotationDragEnd")
        << "onAnnotationDragEnd" << Value::list({Value("a"), coordinate})
        << u"onAnnotationDragEnd a "_s + c;
    QTest::newRow("onCalloutTap") << "onCalloutTap" << Value::list({Value("a")}) << "onCalloutTap a";
    QTest::newRow("onPolylineTap") << "onPolylineTap" << Value::list({Value("p")}) << "onPolylineTap p";
    QTest::newRow("onPolygonTap") << "onPolygonTap" << Value::list({Value("g")}) << "onPolygonTap g";
    QTest::newRow("onCircleTap") << "onCircleTap" << Value::list({Value("r")}) << "onCircleTap r";
    QTest::newRow("onMapTap") << "onMapTap" << Value::list({coordinate}) << u"onMapTap "_s + c;
    QTest::newRow("onMapLongPress") << "onMapLongPress" << Value::list({coordinate})
                                    << u"onMapLongPress "_s + c;
    QTest::newRow("onDidFailLoadingMap")
        << "onDidFailLoadingMap" << Value::list({Value("offline")}) << "onDidFailLoadingMap offline";
    QTest::newRow("onDidFailToLocateUser")
        << "onDidFailToLocateUser" << Value::list({Value("denied")}) << "onDidFailToLocateUser denied";
    // Elements beyond those a callback needs are ignored: the true after "r" changes nothing.
    QTest::newRow("extra-argument-ignored")
        << "onCircleTap" << Value::list({Value("r"), Value(true)}) << "onCircleTap r";
}

void TestMapKitHostApi::callbacksReachTheApi()
{
    QFETCH(QString, callback);
    QFETCH(Value, message);
    QFETCH(QString, call);

    engine::BinaryMessenger messenger;
    auto api = std::make_shared<RecordingWeftApi>();
    // The suffix has to match the one in the channel name below, or the message would find no
    // handler.
    MapKitWeftApi::setUp(messenger, api, QStringLiteral("5"));
    const Value reply = sendCallback(
        messenger, QString::fromStdString(weftApiChannelName(callback.toStdString(), "5")), message);
    // The success answer of a callback is an empty list, while a host call may also be answered by
    // a list with one null.
    QCOMPARE(text(reply), QStringLiteral("[]"));
    // Equality with a list of one shows that no other callback ran and that this one ran once.
    QCOMPARE(api->calls, QStringList{call});
}

// Each row breaks the message at one point: the outer value, the number of elements, or the type
// of one element.
void TestMapKitHostApi::malformedCallbackGetsNoReply_data()
{
    QTest::addColumn<QString>("callback");
    QTest::addColumn<engine::Value>("message");

    // Unlike onCameraIdle, this callback needs an argument, so a null message isn't acceptable.
    QTest::newRow("null-message") << "onMapTap" << Value();
    QTest::newRow("not-a-list") << "onMapTap" << Value("1.5,2.5");
    QTest::newRow("empty-list") << "onAnnotationSelect" << Value::list({});
    QTest::newRow("null-argument") << "onAnnotationSelect" << Value::list({Value()});
    // A point also consists of two numbers, but it is a different record type and isn't taken for
    // a coordinate.
    QTest::newRow("wrong-kind") << "onMapTap" << Value::list({toValue(PlatformPoint{1, 2})});
    // The id is valid, yet the call must not go ahead with a coordinate that isn't there.
    QTest::newRow("second-argument-missing") << "onAnnotationDragEnd" << Value::list({Value("a")});
    QTest::newRow("id-not-text") << "onCircleTap" << Value::list({Value(std::int64_t{7})});
}

void TestMapKitHostApi::malformedCallbackGetsNoReply()
{
    QFETCH(QString, callback);
    QFETCH(Value, message);

    engine::BinaryMessenger messenger;
    auto api = std::make_shared<RecordingWeftApi>();
    MapKitWeftApi::setUp(messenger, api, QStringLiteral("5"));
    const QString channel = QString::fromStdString(weftApiChannelName(callback.toStdString(), "5"));
    // A message that can't be read gets a null reply, not the failure triple that an exception
    // from the api produces.
    QVERIFY(sendCallback(messenger, channel, message).isNull());
    // The arguments are checked before the api is called, so it never sees part of a bad message.
    QVERIFY(api->calls.isEmpty());
}

void TestMapKitHostApi::callbackFailuresAnswerTheTriple()
{
    engine::BinaryMessenger messenger;
    auto api = std::make_shared<RecordingWeftApi>();
    MapKitWeftApi::setUp(messenger, api, QStringLiteral("5"));
    const QString channel = QString::fromStdString(weftApiChannelName("onMapTap", "5"));
    const Value message = Value::list({toValue(PlatformCoordinate{1, 2})});

    // The app's own PlatformError crosses unchanged: code, message and details become the three
    // elements, with 3L as the text form of the 64-bit 3.
    api->failure = [] {
        throw engine::PlatformError(QStringLiteral("bad"), QStringLiteral("why"), Value(std::int64_t{3}));
    };
    QCOMPARE(text(sendCallback(messenger, channel, message)), QStringLiteral("[\"bad\", \"why\", 3L]"));

    // An exception of another type has no code, so the reply uses "error", takes the exception's
    // text as the message and leaves the details null.
    api->failure = [] { throw std::invalid_argument("latitude out of range"); };
    QCOMPARE(text(sendCallback(messenger, channel, message)),
             QStringLiteral("[\"error\", \"latitude out of range\", null]"));

    // A strict reader refuses an enumeration index outside the enumeration: no reply value.
    const engine::StandardMessageCodec plain;
    // The bytes are written by hand and passed straight to the messenger, without going through
    // nativeCodec.
    engine::ByteWriter raw;
    raw.putU8(12);
    raw.putU8(1);
    raw.putU8(132);
    raw.putU8(4);
    raw.putI64(3);
    // Clears the throwing hook, so the missing reply value can only come from reading the message.
    api->failure = {};
    // Two levels of optional: the outer one says whether an answer has arrived, the inner one
    // whether it holds data.
    std::optional<engine::Message> reply;
    messenger.send(QString::fromStdString(weftApiChannelName("onUserTrackingModeChanged", "5")),
                   raw.take(), [&](const engine::Message &m) { reply = m; });
    // The answer comes through the event loop, so it is awaited before its content is examined.
    QTRY_VERIFY(reply.has_value());
    QVERIFY(!reply->has_value());
    // Just the two throwing calls were recorded; the unreadable mode never reached the api.
    QCOMPARE(api->calls.size(), 2);
}

// Follows the lifetime of an api shared by two suffixes. The handlers own it, so it must live as
// long as one set remains and be released with the last.
void TestMapKitHostApi::setUpWithoutApiRemovesTheHandlers()
{
    engine::BinaryMessenger messenger;
    auto api = std::make_shared<RecordingWeftApi>();
    std::weak_ptr<RecordingWeftApi> watch = api;
    MapKitWeftApi::setUp(messenger, api, QStringLiteral("9"));
    MapKitWeftApi::setUp(messenger, api, QString());
    // Drops the test's own reference, leaving the registered handlers as the only owners.
    api.reset();
    for (const auto name : callbackNames) {
        // Going through callbackNames checks each callback, so one left out of setUp() would be
        // noticed.
        QVERIFY(messenger.hasHandler(QString::fromStdString(weftApiChannelName(name, "9"))));
        QVERIFY(messenger.hasHandler(QString::fromStdString(weftApiChannelName(name, ""))));
    }
    QVERIFY(!watch.expired());

    // A null api means removal, and only for the suffix given.
    MapKitWeftApi::setUp(messenger, nullptr, QStringLiteral("9"));
    for (const auto name : callbackNames)
        QVERIFY(!messenger.hasHandler(QString::fromStdString(weftApiChannelName(name, "9"))));
    // The view without suffix keeps its handlers, and with them the api.
    QVERIFY(messenger.hasHandler(QString::fromStdString(weftApiChannelName("onMapTap", ""))));
    QVERIFY(!watch.expired());
    MapKitWeftApi::setUp(messenger, nullptr, QString());
    // The second set of handlers held the last references, so the api is destroyed as soon as they
    // are removed.
    QVERIFY(watch.expired());

    // A callback to a removed handler gets a null reply, which differs from the "[]" of a handled
    // one.
    const Value reply = sendCallback(
        messenger, QString::fromStdString(weftApiChannelName("onCameraIdle", "9")), Value());
    QVERIFY(reply.isNull());
}

// Checks the reply builder alone, without a messenger: success without a result is an empty list,
// and an error is always three elements.
void TestMapKitHostApi::wrapResponseForms()
{
    QCOMPARE(text(wrapResponse({.empty = true})), QStringLiteral("[]"));
    // Only the code is given. The message and the details must still be present as nulls, so that
    // the reply keeps its length.
    const engine::PlatformError error(QStringLiteral("code"));
    QCOMPARE(text(wrapResponse({.error = &error})), QStringLiteral("[\"code\", null, null]"));
}

// No widgets are involved, so a core application is enough; it still supplies the event loop on
// which waitFor depends.
QTEST_GUILESS_MAIN(TestMapKitHostApi)
#include "tst_mapkithostapi.moc"
