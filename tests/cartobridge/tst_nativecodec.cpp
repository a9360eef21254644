// The native side's codec and callback-reply reading, against the UI side's handlers on one
// messenger, so both sides' channel-error texts are seen together.
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/messagesrelaycodec.h"
#include "engine/basicmessagechannel.h"
#include "engine/binarymessenger.h"
#include "recordsamples.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace cartobridge;
using namespace Qt::StringLiterals;
using engine::Value;

// QTest keeps table cells as QVariant values, so the Value column in callbackReplies_data needs
// this registration, made at global scope.
Q_DECLARE_METATYPE(engine::Value)

class TestNativeCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sharedCodecIsLenient();
    void callbackReplies_data();
    void callbackReplies();
    void callbackWithoutHandlerIsChannelError();
};

void TestNativeCodec::sharedCodecIsLenient()
{
    const MessagesRelayCodec &codec = MessagesRelayCodec::shared();
    // Comparing addresses shows that repeated calls hand out one object, not equal copies.
    QCOMPARE(&codec, &MessagesRelayCodec::shared());
    QCOMPARE(codec.side(), BridgeSide::native);
    const std::vector<std::uint8_t> kind3{129, 4, 3, 0, 0, 0, 0, 0, 0, 0};
    // Decoding must yield null here rather than throw; an escaping exception would fail the test.
    QVERIFY(codec.decodeMessage(kind3).isNull());
    // The camera it sends most: tag 144 with the coordinate's own tag inside.
    const auto bytes = *codec.encodeMessage(toValue(samples::camera()));
    // The round trip below would still pass if encoder and decoder changed their tags together, so
    // the raw bytes at indexes 0 and 3 pin the wire form itself.
    QCOMPARE(bytes.at(0), std::uint8_t{144});
    QCOMPARE(bytes.at(3), std::uint8_t{141});
    QVERIFY(codec.decodeMessage(bytes) == toValue(samples::camera()));
}

void TestNativeCodec::callbackReplies_data()
{
    QTest::addColumn<Value>("reply");
    QTest::addColumn<QString>("outcome"); // "ok" or the error's text

    const QString channelError =
        u"MapKitHostError(channel-error, Unable to establish connection on channel: "
        u"'dev.weft.relay.cartobridge.MapKitWeftApi.onMapTap.3'., \"\")"_s;
    // A list of zero or one elements reads as success, while the longer lists below read as code,
    // message and details.
    QTest::newRow("empty-list") << Value::list({}) << "ok";
    QTest::newRow("one-element") << Value::list({Value("x")}) << "ok";
    QTest::newRow("null") << Value() << channelError;
    QTest::newRow("not-a-list") << Value(true) << channelError;
    QTest::newRow("failure-triple")
        << Value::list({Value("error"), Value("bad latitude"), Value()})
        << "MapKitHostError(error, bad latitude, null)";
    QTest::newRow("failure-details") << Value::list({Value("c"), Value(), Value("d")})
                                     << "MapKitHostError(c, null, \"d\")";
    // With no third element the details read as null, the same text as the explicit null in
    // failure-triple gives.
    QTest::newRow("failure-of-two") << Value::list({Value("c"), Value("m")})
                                    << "MapKitHostError(c, m, null)";
}

void TestNativeCodec::callbackReplies()
{
    QFETCH(Value, reply);
    QFETCH(QString, outcome);
    // Stays "ok" unless the call throws, so one comparison serves both kinds of row: a missing
    // exception shows up as "ok" against the expected error text.
    QString actual = u"ok"_s;
    try {
        readCallbackReply(reply, u"dev.weft.relay.cartobridge.MapKitWeftApi.onMapTap.3"_s);
    } catch (const MapKitHostError &error) {
        actual = QString::fromUtf8(error.what());
    }
    QCOMPARE(actual, outcome);
}

void TestNativeCodec::callbackWithoutHandlerIsChannelError()
{
    engine::BinaryMessenger messenger;
    const QString name = QString::fromStdString(weftApiChannelName("onMapTap", "3"));
    const engine::BasicMessageChannel channel(name, messenger, MessagesRelayCodec::shared());
    // No handler is set on this messenger, so the request goes unanswered; waitFor runs an event
    // loop until the task finishes with its reply.
    const Value reply =
        QCoro::waitFor(channel.request(Value::list({toValue(PlatformCoordinate{1, 2})})));
    try {
        readCallbackReply(reply, name);
        // QFAIL does not throw a MapKitHostError, so the catch below cannot mistake it for the
        // expected outcome.
        QFAIL("a missing handler read as success");
    } catch (const MapKitHostError &error) {
        QCOMPARE(error.code(), u"channel-error"_s);
        QCOMPARE(error.message(),
                 std::optional<QString>(u"Unable to establish connection on channel: "
                                        u"'dev.weft.relay.cartobridge.MapKitWeftApi.onMapTap.3'."_s));
        QVERIFY(error.details() == Value(""));
    }
}

QTEST_GUILESS_MAIN(TestNativeCodec)
#include "tst_nativecodec.moc"
