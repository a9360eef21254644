// The native ends of the bridge's channels: connection tracking, host-call handlers with their
// answers and failure triples, and the callback senders.
#include "cartobridge/messages/bridgecodec.h"
#include "cartobridge/messages/bridgevalue.h"
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/native/connectiontrackingmessenger.h"
#include "cartobridge/native/mapkithostapi.h"
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/mapkitweftapi.h"
#include "engine/basicmessagechannel.h"
#include "engine/binarymessenger.h"
#include "engine/channelerrors.h"
#include "taskoutcome.h"

#include <QtTest>

#include <stdexcept>

using namespace cartobridge;
using namespace cartobridge::native;
using engine::Value;

// Lets Value be a column type in the data tables and be read back with QFETCH. The macro
// specialises a Qt template, so it has to stand at global scope, outside the namespaces below.
Q_DECLARE_METATYPE(engine::Value)

namespace roamwell_test_errors {
// A failure type of its own, to see its name arrive without the namespace.
struct TileStoreExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace roamwell_test_errors

namespace {

// The tests play the UI end of each channel, so messages are encoded and replies decoded with the
// UI side of the codec.
const BridgeCodec uiCodec(BridgeSide::ui);

// Answers each call as told and records what it was asked.
class ScriptedHostApi final : public MapKitHostApi
{
public:
    QStringList calls;
    // Runs inside record() after the call has been noted, so a throwing function fails the method
    // before it can answer, yet the call still shows in calls. Methods that skip record(), such as
    // convertToPoint, ignore it.
    std::function<void()> failure;
    // Holds the completion of the last takeSnapshot call until a test runs it; until then that
    // host call stays unanswered.
    SnapshotDone pendingSnapshot;
    std::function<void()> onDispose;

    void record(const QString &call)
    {
        calls << call;
        if (failure)
            failure();
    }

    void initialize(const PlatformMapViewCreationParams &p) override
    {
        record(QStringLiteral("initialize %1").arg(p.annotations.size()));
    }
    void setCamera(const PlatformMapCamera &, bool animated) override
    {
        // The bool is formatted as a number, so an animated call is recorded as "setCamera 1".
        record(QStringLiteral("setCamera %1").arg(animated));
    }
    void setRegion(const PlatformCoordinateRegion &, bool) override { record(QStringLiteral("setRegion")); }
    void setCenter(const PlatformCoordinate &c, bool) override
    {
        record(QStringLiteral("setCenter %1").arg(c.latitude));
    }
    std::optional<PlatformMapCamera> getCamera() override
    {
        record(QStringLiteral("getCamera"));
        // An absent camera has to reach the caller as a list holding one null, not as a bare null.
        return std::nullopt;
    }
    std::optional<PlatformCoordinateRegion> getRegion() override
    {
        record(QStringLiteral("getRegion"));
        return PlatformCoordinateRegion{{1.0, 2.0}, {3.0, 4.0}};
    }
    std::optional<PlatformPoint> convertToPoint(const PlatformCoordinate &) override { return PlatformPoint{5.0, 6.0}; }
    std::optional<PlatformCoordinate> convertToCoordinate(const PlatformPoint &) override { return std::nullopt; }
    void updateAnnotations(const std::vector<PlatformAnnotation> &a, const std::vector<PlatformAnnotation> &c,
                           const std::vector<std::string> &r) override
    {
        record(QStringLiteral("updateAnnotations %1 %2 %3").arg(a.size()).arg(c.size()).arg(r.size()));
    }
    void updatePolylines(const std::vector<PlatformPolyline> &, const std::vector<PlatformPolyline> &,
                         const std::vector<std::string> &) override { record(QStringLiteral("updatePolylines")); }
    void updatePolygons(const std::vector<PlatformPolygon> &, const std::vector<PlatformPolygon> &,
                        const std::vector<std::string> &) override { record(QStringLiteral("updatePolygons")); }
    void updateCircles(const std::vector<PlatformCircle> &, const std::vector<PlatformCircle> &,
                       const std::vector<std::string> &) override { record(QStringLiteral("updateCircles")); }
    void updateMapConfiguration(const PlatformMapConfiguration &) override
    {
        record(QStringLiteral("updateMapConfiguration"));
    }
    bool selectAnnotation(const std::string &id) override
    {
        record(QStringLiteral("selectAnnotation"));
        // "known" is the one id this api accepts; any other gives false, which is an ordinary
        // answer and not a failure.
        return id == "known";
    }
    bool deselectAnnotation(const std::string &id) override { return id == "known"; }
    bool isAnnotationSelected(const std::string &) override { return false; }
    void takeSnapshot(const PlatformSnapshotOptions &, SnapshotDone done) override
    {
        record(QStringLiteral("takeSnapshot"));
        pendingSnapshot = std::move(done);
    }
    void openLookAround(const PlatformCoordinate &) override
    {
        // Thrown without recording, so the matching data row expects no recorded call, only the
        // failure triple with this code and message and null details.
        throw MapKitHostError(QStringLiteral("unsupported-platform"), QStringLiteral("openLookAround is iOS only."));
    }
    void addTileOverlay(const PlatformTileOverlay &) override { record(QStringLiteral("addTileOverlay")); }
    bool removeTileOverlay(const std::string &) override { return false; }
    void dispose() override
    {
        record(QStringLiteral("dispose"));
        // The hook may drop the handlers that own this api, and it is itself a member of the api.
        // The caller of dispose() therefore has to keep the object alive until dispose() returns.
        if (onDispose)
            onDispose();
    }
};

QString hostChannel(const char *method, const char *suffix)
{
    return QString::fromStdString(hostApiChannelName(method, suffix));
}

// Sends one message and blocks until its reply is decoded. waitFor runs the event loop meanwhile,
// and the local channel outlives the request because the function returns only afterwards.
// Unsuitable for a call whose answer the test itself must trigger later.
Value call(engine::BinaryMessenger &messenger, const QString &channel, const Value &message)
{
    const engine::BasicMessageChannel c(channel, messenger, uiCodec);
    return QCoro::waitFor(c.request(message));
}

} // namespace

// Each test builds its own messenger, tracker and api, so no registration carries over and the
// tests can run in any order or alone. Functions ending in _data fill the table for the test of
// the same name, which runs once per row.
class TestNativeChannels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trackingMessengerRecordsEveryRegistration();
    void setUpRegistersTheTwentyOneChannels();
    void setUpWithoutApiRemovesThem();
    void hostAnswers_data();
    void hostAnswers();
    void unexpectedFailureNamesItsTypeAndStack();
    void snapshotIsAnsweredOnceWhenDone();
    void disposeRemovesItsOwnHandlerMidCall();
    void callbackMessages_data();
    void callbackMessages();
    void callbackReplies_data();
    void callbackReplies();
};

void TestNativeChannels::trackingMessengerRecordsEveryRegistration()
{
    engine::BinaryMessenger base;
    ConnectionTrackingMessenger tracking(base);
    const auto answerNull = [](const engine::Message &, const engine::BinaryReplier &r) { r.reply(std::nullopt); };
    const auto a = tracking.setMessageHandler(QStringLiteral("a"), answerNull);
    // An empty handler registers nothing that can answer, yet it still yields an id and the
    // tracker records it like the others.
    const auto none = tracking.setMessageHandler(QStringLiteral("b"), {});
    const auto c = tracking.setMessageHandler(QStringLiteral("c"), answerNull);
    QCOMPARE(tracking.connections(), (std::vector<engine::BinaryMessenger::ConnectionId>{a, none, c}));

    tracking.cleanUpConnection(a);
    QVERIFY(!base.hasHandler(QStringLiteral("a")));
    // Cleaning up a single connection takes its handler off the base but leaves the id in the
    // list, so the count stays at three.
    QCOMPARE(tracking.connections().size(), std::size_t(3));

    // Registered on the base directly: a stale id of the tracker never removes it.
    base.setMessageHandler(QStringLiteral("a"), answerNull);
    tracking.cleanUpAllConnections();
    QVERIFY(tracking.connections().empty());
    QVERIFY(!base.hasHandler(QStringLiteral("c")));
    QVERIFY(base.hasHandler(QStringLiteral("a")));
    // The list is already empty, so a repeated clean-up has nothing to act on and must leave the
    // newer handler of "a" in place.
    tracking.cleanUpAllConnections();
    QVERIFY(base.hasHandler(QStringLiteral("a")));
}

void TestNativeChannels::setUpRegistersTheTwentyOneChannels()
{
    engine::BinaryMessenger base;
    ConnectionTrackingMessenger tracking(base);
    MapKitHostApiSetup::setUp(tracking, std::make_shared<ScriptedHostApi>(), QStringLiteral("3"));
    // One registration per method name: a method registered twice or left out would break the
    // equality.
    QCOMPARE(tracking.connections().size(), hostMethodNames.size());
    for (const auto method : hostMethodNames) {
        // The full name is spelled out here rather than built with hostChannel(), so this check
        // does not depend on the naming helper. Each name is converted with its explicit size.
        QVERIFY(base.hasHandler(QStringLiteral("dev.weft.relay.cartobridge.MapKitHostApi.")
                                + QString::fromLatin1(method.data(), qsizetype(method.size()))
                                + QStringLiteral(".3")));
    }

    // An empty suffix must give a name without a trailing dot. These names differ from the ".3"
    // ones above, so both sets can live on the same base.
    ConnectionTrackingMessenger unsuffixed(base);
    MapKitHostApiSetup::setUp(unsuffixed, std::make_shared<ScriptedHostApi>(), QString());
    QVERIFY(base.hasHandler(QStringLiteral("dev.weft.relay.cartobridge.MapKitHostApi.dispose")));
}

void TestNativeChannels::setUpWithoutApiRemovesThem()
{
    engine::BinaryMessenger base;
    ConnectionTrackingMessenger tracking(base);
    auto api = std::make_shared<ScriptedHostApi>();
    const std::weak_ptr<ScriptedHostApi> watch = api;
    // The api is moved in, which leaves the test with only the weak pointer; otherwise its own
    // reference would keep the api alive and the last check would fail.
    MapKitHostApiSetup::setUp(tracking, std::move(api), QStringLiteral("0"));
    MapKitHostApiSetup::setUp(tracking, nullptr, QStringLiteral("0"));
    // Removal also goes through the tracker, as registrations of empty handlers. With N methods
    // the first setUp records N ids and the second another N.
    QCOMPARE(tracking.connections().size(), 2 * hostMethodNames.size());
    // Only data() is passed on, without the size, so the entries of hostMethodNames have to be
    // null-terminated.
    for (const auto method : hostMethodNames)
        QVERIFY(!base.hasHandler(hostChannel(method.data(), "0")));
    // The handlers were the api's last owners.
    QVERIFY(watch.expired());
}

void TestNativeChannels::hostAnswers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Value>("message");
    QTest::addColumn<Value>("reply");
    QTest::addColumn<QString>("recorded");

    // A success is a list of one element, and void methods put null in it. A failure is a list of
    // three, so the receiver can tell them apart by length.
    const Value nullAnswer = Value::list({Value()});
    QTest::newRow("set-camera") << "setCamera"
                                << Value::list({toValue(PlatformMapCamera{{1.0, 2.0}, 100.0, 0.0, 0.0}), Value(true)})
                                << nullAnswer << "setCamera 1";
    // Calls without arguments send a bare null as their message, not an empty list.
    QTest::newRow("absent-camera-is-null") << "getCamera" << Value() << nullAnswer << "getCamera";
    QTest::newRow("region") << "getRegion" << Value()
                            << Value::list({toValue(PlatformCoordinateRegion{{1.0, 2.0}, {3.0, 4.0}})})
                            << "getRegion";
    // convertToPoint does not record itself, so the last column is empty although the api was
    // called.
    QTest::newRow("point") << "convertToPoint" << Value::list({toValue(PlatformCoordinate{1.0, 2.0})})
                           << Value::list({toValue(PlatformPoint{5.0, 6.0})}) << "";
    // The recorded numbers are the sizes of the three lists in argument order: none added, none
    // changed, two ids removed gives "0 0 2".
    QTest::newRow("update-annotations")
        << "updateAnnotations"
        << Value::list({Value::list({}), Value::list({}), Value::list({Value("a"), Value("b")})}) << nullAnswer
        << "updateAnnotations 0 0 2";
    QTest::newRow("select-known") << "selectAnnotation" << Value::list({Value("known")})
                                  << Value::list({Value(true)}) << "selectAnnotation";
    QTest::newRow("deselect-unknown-is-false") << "deselectAnnotation" << Value::list({Value("nope")})
                                               << Value::list({Value(false)}) << "";
    QTest::newRow("remove-unknown-tile-is-false") << "removeTileOverlay" << Value::list({Value("nope")})
                                                  << Value::list({Value(false)}) << "";
    QTest::newRow("look-around-unsupported")
        << "openLookAround" << Value::list({toValue(PlatformCoordinate{1.0, 2.0})})
        << Value::list({Value("unsupported-platform"), Value("openLookAround is iOS only."), Value()}) << "";
    // A message that is no list is reported like a list that is too short. The empty last column
    // shows that the failure comes before setCenter is reached.
    QTest::newRow("not-a-list")
        << "setCenter" << Value("x")
        << Value::list({Value("invalid-argument"), Value("Malformed host call message: missing argument."), Value()})
        << "";
    // The list has the right length, but its first element is a string where a coordinate record
    // is expected, so the text differs from that of a missing argument.
    QTest::newRow("wrong-kind")
        << "setCenter" << Value::list({Value("x"), Value(true)})
        << Value::list({Value("invalid-argument"),
                        Value("Malformed host call message: expected a record of the call's type."), Value()})
        << "";
    // The coordinate is valid but the second argument is absent; the flag gets no default and the
    // api is not called.
    QTest::newRow("missing-flag")
        << "setCenter" << Value::list({toValue(PlatformCoordinate{1.0, 2.0})})
        << Value::list({Value("invalid-argument"), Value("Malformed host call message: missing argument."), Value()})
        << "";
}

void TestNativeChannels::hostAnswers()
{
    QFETCH(QString, method);
    QFETCH(Value, message);
    QFETCH(Value, reply);
    QFETCH(QString, recorded);

    engine::BinaryMessenger base;
    ConnectionTrackingMessenger tracking(base);
    auto api = std::make_shared<ScriptedHostApi>();
    // The api is passed as a copy of the pointer, so the test can still read its calls after the
    // reply.
    MapKitHostApiSetup::setUp(tracking, api, QStringLiteral("4"));
    // The temporary byte array from toLatin1() lives until the end of this full expression, which
    // keeps the pointer valid while the channel name is built.
    const Value answer = call(base, hostChannel(method.toLatin1().constData(), "4"), message);
    // Comparing the debug texts makes a mismatch print both values in readable form.
    QCOMPARE(QString::fromStdString(answer.debugString()), QString::fromStdString(reply.debugString()));
    // An empty column stands for no recorded call at all, not for one call with an empty text.
    QCOMPARE(api->calls, recorded.isEmpty() ? QStringList() : QStringList{recorded});
}

void TestNativeChannels::unexpectedFailureNamesItsTypeAndStack()
{
    engine::BinaryMessenger base;
    ConnectionTrackingMessenger tracking(base);
    auto api = std::make_shared<ScriptedHostApi>();
    MapKitHostApiSetup::setUp(tracking, api, QStringLiteral("4"));
    const Value message = Value::list({toValue(PlatformCoordinate{1.0, 2.0}), Value(false)});

    // An exception the bridge has no own type for is answered as its what() text, its type name
    // and a stack trace, in that order.
    api->failure = [] { throw std::out_of_range("index 7 past the end"); };
    Value answer = call(base, hostChannel("setCenter", "4"), message);
    const auto *items = answer.asList();
    // Checked before indexing, because a reply of another shape would make the at() calls below
    // throw or dereference null.
    QVERIFY(items && items->size() == 3);
    QCOMPARE(items->at(0), Value("index 7 past the end"));
    QCOMPARE(items->at(1), Value("out_of_range"));
    QVERIFY(QString::fromUtf8(*items->at(2).asString()).startsWith(QStringLiteral("Stacktrace: ")));
    // The text has to be longer than the prefix alone, so some trace must follow it.
    QVERIFY(items->at(2).asString()->size() > std::string("Stacktrace: ").size());

    // The type lives in a namespace, but only the bare type name may arrive.
    api->failure = [] { throw roamwell_test_errors::TileStoreExhausted("no room"); };
    answer = call(base, hostChannel("setCenter", "4"), message);
    QCOMPARE(answer.asList()->at(1), Value("TileStoreExhausted"));

    // A PlatformError carries its own code, message and details, so these are passed through
    // instead of a type name and trace. The absent message becomes null, giving busy, null, 3.
    api->failure = [] { throw engine::PlatformError(QStringLiteral("busy"), std::nullopt, Value(3)); };
    answer = call(base, hostChannel("setCenter", "4"), message);
    QCOMPARE(answer, Value::list({Value("busy"), Value(), Value(3)}));
}

void TestNativeChannels::snapshotIsAnsweredOnceWhenDone()
{
    engine::BinaryMessenger base;
    ConnectionTrackingMessenger tracking(base);
    auto api = std::make_shared<ScriptedHostApi>();
    MapKitHostApiSetup::setUp(tracking, api, QStringLiteral("4"));

    std::optional<Value> answer;
    const engine::BasicMessageChannel channel(hostChannel("takeSnapshot", "4"), base, uiCodec);
    // Sent with a callback rather than through call(), which would block here: the answer comes
    // only once the test runs the stored completion.
    channel.send(Value::list({toValue(PlatformSnapshotOptions{true, true, true})}),
                 [&](const Value &reply) { answer = reply; });
    QTRY_VERIFY(api->pendingSnapshot);
    // Gives an answer sent too early several event loop turns to arrive, so the next check does
    // not pass merely because delivery is asynchronous.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(!answer);

    // Takes the completion out of the api and leaves an empty one there, so the test can run it
    // more than once.
    auto done = std::exchange(api->pendingSnapshot, {});
    done(Bytes{0x89, 'P', 'N', 'G'}, nullptr);
    // The second completion carries different bytes, so the final comparison would show if it had
    // taken the place of the first answer.
    done(Bytes{1}, nullptr);
    QTRY_VERIFY(answer);
    QCOMPARE(*answer, Value::list({Value(engine::ByteArray{0x89, 'P', 'N', 'G'})}));
}

void TestNativeChannels::disposeRemovesItsOwnHandlerMidCall()
{
    engine::BinaryMessenger base;
    ConnectionTrackingMessenger tracking(base);
    auto api = std::make_shared<ScriptedHostApi>();
    const std::weak_ptr<ScriptedHostApi> watch = api;
    // Cleaning up during dispose removes the very handler that is running, along with all the
    // others the tracker recorded.
    api->onDispose = [&tracking] { tracking.cleanUpAllConnections(); };
    MapKitHostApiSetup::setUp(tracking, std::move(api), QStringLiteral("5"));

    // The reply still has to arrive although the handler was removed while its call was in
    // progress.
    QCOMPARE(call(base, hostChannel("dispose", "5"), Value()), Value::list({Value()}));
    // The handlers held the last references, so once the dispose call has ended the api must be
    // gone.
    QVERIFY(watch.expired());
    // With no handler left the reply is a bare null, unlike the one-element list holding null that
    // getCamera gives while registered.
    QVERIFY(call(base, hostChannel("getCamera", "5"), Value()).isNull());
}

void TestNativeChannels::callbackMessages_data()
{
    // Each row stores the sender as a function, so a single test body can drive callbacks with
    // different signatures.
    QTest::addColumn<std::function<QCoro::Task<void>(MapKitWeftApi &)>>("send");
    QTest::addColumn<QString>("callback");
    QTest::addColumn<Value>("message");

    using Send = std::function<QCoro::Task<void>(MapKitWeftApi &)>;
    const PlatformCoordinate c{1.5, 2.5};
    // A callback without arguments sends a bare null; those with arguments send them as a list in
    // parameter order.
    QTest::newRow("move-started-null") << Send([](MapKitWeftApi &a) { return a.onCameraMoveStarted(); })
                                       << "onCameraMoveStarted" << Value();
    QTest::newRow("idle-null") << Send([](MapKitWeftApi &a) { return a.onCameraIdle(); }) << "onCameraIdle"
                               << Value();
    QTest::newRow("camera") << Send([](MapKitWeftApi &a) { return a.onCameraMove({{1.0, 2.0}, 300.0, 4.0, 5.0}); })
                            << "onCameraMove" << Value::list({toValue(PlatformMapCamera{{1.0, 2.0}, 300.0, 4.0, 5.0})});
    QTest::newRow("tracking") << Send([](MapKitWeftApi &a) { return a.onUserTrackingModeChanged(PlatformUserTrackingMode::follow); })
                              << "onUserTrackingModeChanged" << Value::list({toValue(PlatformUserTrackingMode::follow)});
    QTest::newRow("select") << Send([](MapKitWeftApi &a) { return a.onAnnotationSelect("p1"); })
                            << "onAnnotationSelect" << Value::list({Value("p1")});
    // The coordinate is captured by value because the row's function runs after this data
    // function, and its local c, are gone.
    QTest::newRow("drag-end") << Send([c](MapKitWeftApi &a) { return a.onAnnotationDragEnd("p1", c); })
                              << "onAnnotationDragEnd" << Value::list({Value("p1"), toValue(c)});
    QTest::newRow("circle") << Send([](MapKitWeftApi &a) { return a.onCircleTap("c1"); }) << "onCircleTap"
                            << Value::list({Value("c1")});
    QTest::newRow("long-press") << Send([c](MapKitWeftApi &a) { return a.onMapLongPress(c); }) << "onMapLongPress"
                                << Value::list({toValue(c)});
    QTest::newRow("locate-failed") << Send([](MapKitWeftApi &a) { return a.onDidFailToLocateUser("denied"); })
                                   << "onDidFailToLocateUser" << Value::list({Value("denied")});
}

void TestNativeChannels::callbackMessages()
{
    using Send = std::function<QCoro::Task<void>(MapKitWeftApi &)>;
    QFETCH(Send, send);
    QFETCH(QString, callback);
    QFETCH(Value, message);

    engine::BinaryMessenger base;
    // The suffix has to match the one in the channel name below, otherwise the callback would find
    // no handler.
    MapKitWeftApi api(base, QStringLiteral("9"));
    std::optional<Value> received;
    const engine::BasicMessageChannel channel(
        QString::fromStdString(weftApiChannelName(callback.toStdString(), "9")), base, uiCodec);
    channel.setMessageHandler([&](const Value &m, const engine::BasicMessageChannel::Reply &reply) {
        // Stored before replying, so the message is already there when the sender's task
        // completes.
        received = m;
        reply(Value(engine::ValueList{}));
    });
    // A null outcome means the task finished without an exception; the empty list sent back above
    // counts as success.
    QVERIFY(!testing::outcomeOf(send(api)));
    QVERIFY(received);
    QCOMPARE(QString::fromStdString(received->debugString()), QString::fromStdString(message.debugString()));
}

void TestNativeChannels::callbackReplies_data()
{
    QTest::addColumn<bool>("handled");
    QTest::addColumn<Value>("reply");
    QTest::addColumn<QString>("failure");

    QTest::newRow("empty-list-succeeds") << true << Value(engine::ValueList{}) << "";
    // The callbacks return nothing, so a value in a one-element reply is neither an error nor
    // passed on.
    QTest::newRow("one-element-succeeds") << true << Value::list({Value("x")}) << "";
    // Three elements are read as code, message and details and are thrown as a MapKitHostError in
    // the sender.
    QTest::newRow("triple-fails")
        << true << Value::list({Value("error"), Value("bad latitude"), Value()})
        << "MapKitHostError(error, bad latitude, null)";
    // With no handler the sender still fails with an error instead of waiting. Its details are an
    // empty string, not null, and its text contains the channel name, so it has to change together
    // with the name and suffix used in callbackReplies().
    QTest::newRow("nobody-is-channel-error")
        << false << Value()
        << "MapKitHostError(channel-error, Unable to establish connection on channel: "
           "'dev.weft.relay.cartobridge.MapKitWeftApi.onMapTap.3'., \"\")";
    // A reply that is no list is treated just like a missing handler, down to the same text.
    QTest::newRow("not-a-list-is-channel-error")
        << true << Value("odd")
        << "MapKitHostError(channel-error, Unable to establish connection on channel: "
           "'dev.weft.relay.cartobridge.MapKitWeftApi.onMapTap.3'., \"\")";
}

void TestNativeChannels::callbackReplies()
{
    QFETCH(bool, handled);
    QFETCH(Value, reply);
    QFETCH(QString, failure);

    engine::BinaryMessenger base;
    MapKitWeftApi api(base, QStringLiteral("3"));
    const engine::BasicMessageChannel channel(QStringLiteral("dev.weft.relay.cartobridge.MapKitWeftApi.onMapTap.3"),
                                              base, uiCodec);
    // Without this step the channel object exists but nobody listens on its name, which is the
    // case of the unhandled row.
    if (handled) {
        channel.setMessageHandler([reply](const Value &, const engine::BasicMessageChannel::Reply &answer) {
            answer(reply);
        });
    }
    const std::exception_ptr outcome = testing::outcomeOf(api.onMapTap({1.0, 2.0}));
    // A successful outcome has to give the empty text, which is what the succeeding rows expect.
    QCOMPARE(testing::failureText<MapKitHostError>(outcome), failure);
}

// Supplies the application object and command line handling; the waits above need it for their
// event loop. The moc output is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestNativeChannels)
#include "tst_nativechannels.moc"
