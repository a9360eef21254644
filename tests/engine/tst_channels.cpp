/*
 * Exercises the binary messenger and the two kinds of channel built on it, with sender and handler
 * in one process. A test makes its own messenger, usually installs a handler, sends to it and runs
 * the event loop until the answer is in. Raw messages go through roundTrip(), which shows a null
 * reply as an empty optional; channel calls are awaited as tasks that end in a value or an
 * exception, and expectFailure() picks out the expected exception by type. Delivery needs the
 * event loop, so an answer can be checked only after one of these waits.
 */
#include "engine/basicmessagechannel.h"
#include "engine/channelerrors.h"
#include "engine/completion.h"
#include "engine/methodchannel.h"
#include "tests/engine/enginetest.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QtTest>

using namespace engine;

namespace {

// Built on first use and kept until the program ends, so it outlives the channels that are given a
// reference to it.
const StandardMessageCodec &codec()
{
    static const StandardMessageCodec instance;
    return instance;
}

// Sends a raw message and waits for its raw reply.
Message roundTrip(BinaryMessenger &messenger, const QString &channel, Message message)
{
    // The callback resolves its own copy while this function waits on the original, which works
    // because copies of a Completion share one state.
    Completion<Message> done;
    messenger.send(channel, std::move(message), [done](const Message &reply) { done.resolve(reply); });
    return enginetest::valueOf<Message>(done);
}

// Hands back a copy of the caught error so that the test can look at its text or code. An
// exception of another type, such as the runtime_error for a timeout, passes through and fails the
// test.
template<typename Error>
Error expectFailure(QCoro::Task<Value> task)
{
    try {
        const Value v = enginetest::valueOf<Value>(std::move(task));
        qWarning() << "unexpected success" << QString::fromStdString(v.debugString());
    } catch (const Error &e) {
        return e;
    }
    // Reached only after an unexpected success. It stands outside the try block so that the
    // handler above can't mistake it for the expected error.
    throw std::logic_error("the call did not fail as expected");
}

} // namespace

// QTest runs the private slots one by one, and the slot ending in _data supplies the rows for the
// slot it is named after. Having Q_OBJECT in a .cpp file is why the .moc file is included at the
// end.
class ChannelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyIsNeverDeliveredInsideSend();
    void noHandlerRepliesNull();
    void replaceRemoveAndConnectionIds();
    void staleCleanUpKeepsNewerHandler();
    void handlerRemovesItselfWhileRunning();
    void handlerReplacesItselfWhileRunning();
    void replierAnswersAtMostOnce();
    void droppedReplierAnswersNull();
    void laterAnswerFromTheEventLoop();
    void basicChannelRoundTrip();
    void basicChannelMalformedMessageNeverReachesHandler();
    void basicChannelMalformedReplyFailsTheSender();
    void methodChannelSuccess();
    void methodChannelMissingPlugin();
    void methodChannelNotImplemented();
    void methodChannelErrorEnvelope_data();
    void methodChannelErrorEnvelope();
    void methodChannelMalformedCallAnsweredNull();
    void methodChannelResultOnce();
};

void ChannelsTest::replyIsNeverDeliveredInsideSend()
{
    BinaryMessenger messenger;
    bool handled = false;
    messenger.setMessageHandler(QStringLiteral("echo"), [&](const Message &message, const BinaryReplier &replier) {
        handled = true;
        replier.reply(message);
    });

    Completion<Message> done;
    messenger.send(QStringLiteral("echo"), std::vector<uint8_t>{1, 2}, [done](const Message &reply) { done.resolve(reply); });
    // Neither the handler nor the reply runs inside send().
    QVERIFY(!handled);
    // Must be checked before the wait below, which is what runs the event loop and lets the queued
    // delivery happen.
    QVERIFY(!done.isDone());
    const Message reply = enginetest::valueOf<Message>(done);
    QVERIFY(handled);
    QCOMPARE(reply, Message(std::vector<uint8_t>{1, 2}));
}

void ChannelsTest::noHandlerRepliesNull()
{
    BinaryMessenger messenger;
    // The sender is still called back when nobody listens; without that, the wait would end in a
    // timeout instead of an empty message.
    QVERIFY(!roundTrip(messenger, QStringLiteral("nobody"), std::vector<uint8_t>{1}).has_value());
}

void ChannelsTest::replaceRemoveAndConnectionIds()
{
    BinaryMessenger messenger;
    const QString channel = QStringLiteral("c");
    const auto answer = [](uint8_t byte) {
        return [byte](const Message &, const BinaryReplier &replier) { replier.reply(std::vector<uint8_t>{byte}); };
    };
    // Ids count up from 1 within a messenger, and a replacement gets a fresh one. The reply of 2
    // shows that the newer handler took over.
    const auto first = messenger.setMessageHandler(channel, answer(1));
    const auto second = messenger.setMessageHandler(channel, answer(2));
    QCOMPARE(first, BinaryMessenger::ConnectionId(1));
    QCOMPARE(second, BinaryMessenger::ConnectionId(2));
    QCOMPARE(roundTrip(messenger, channel, std::nullopt), Message(std::vector<uint8_t>{2}));

    // An empty handler removes the current one. The removal uses up an id as well, hence 3 after 1
    // and 2.
    const auto removal = messenger.setMessageHandler(channel, {});
    QCOMPARE(removal, BinaryMessenger::ConnectionId(3));
    QVERIFY(!messenger.hasHandler(channel));
    QVERIFY(!roundTrip(messenger, channel, std::nullopt).has_value());
}

// An owner that cleans up late must not take down its successor. Both registrations use the same
// lambda, so only the id tells them apart: cleaning up the old id leaves the channel served,
// cleaning up the current one empties it.
void ChannelsTest::staleCleanUpKeepsNewerHandler()
{
    BinaryMessenger messenger;
    const QString channel = QStringLiteral("c");
    const auto handler = [](const Message &, const BinaryReplier &replier) { replier.reply(std::vector<uint8_t>{7}); };
    const auto old = messenger.setMessageHandler(channel, handler);
    const auto current = messenger.setMessageHandler(channel, handler);
    messenger.cleanUpConnection(old);
    QVERIFY(messenger.hasHandler(channel));
    QCOMPARE(roundTrip(messenger, channel, std::nullopt), Message(std::vector<uint8_t>{7}));
    messenger.cleanUpConnection(current);
    QVERIFY(!messenger.hasHandler(channel));
    messenger.cleanUpConnection(current); // a second clean-up is harmless
    QVERIFY(!roundTrip(messenger, channel, std::nullopt).has_value());
}

void ChannelsTest::handlerRemovesItselfWhileRunning()
{
    BinaryMessenger messenger;
    const QString channel = QStringLiteral("once");
    int calls = 0;
    messenger.setMessageHandler(channel, [&](const Message &message, const BinaryReplier &replier) {
        ++calls;
        messenger.setMessageHandler(channel, {});
        // Everything the handler captured is still alive after the removal.
        replier.reply(message);
    });
    QCOMPARE(roundTrip(messenger, channel, std::vector<uint8_t>{5}), Message(std::vector<uint8_t>{5}));
    // The first call removed the handler, so this one gets a null reply and the count stays at 1.
    QVERIFY(!roundTrip(messenger, channel, std::vector<uint8_t>{5}).has_value());
    QCOMPARE(calls, 1);
}

void ChannelsTest::handlerReplacesItselfWhileRunning()
{
    BinaryMessenger messenger;
    const QString channel = QStringLiteral("swap");
    // The name is captured by value, so it lives in the very closure that is being replaced while
    // it runs. The call in progress still answers 1; the new handler answers from the next message
    // on, with 2.
    messenger.setMessageHandler(channel, [&messenger, channel](const Message &, const BinaryReplier &replier) {
        messenger.setMessageHandler(channel, [](const Message &, const BinaryReplier &r) { r.reply(std::vector<uint8_t>{2}); });
        replier.reply(std::vector<uint8_t>{1});
    });
    QCOMPARE(roundTrip(messenger, channel, std::nullopt), Message(std::vector<uint8_t>{1}));
    QCOMPARE(roundTrip(messenger, channel, std::nullopt), Message(std::vector<uint8_t>{2}));
}

void ChannelsTest::replierAnswersAtMostOnce()
{
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("twice"), [](const Message &, const BinaryReplier &replier) {
        replier.reply(std::vector<uint8_t>{1});
        // The second answer is dropped without an exception, so the sender sees only the 1.
        replier.reply(std::vector<uint8_t>{2});
        QVERIFY(replier.hasReplied());
    });
    // Counts callbacks separately, because the Completion alone would not show whether the sender
    // was called twice.
    int replies = 0;
    Completion<Message> done;
    messenger.send(QStringLiteral("twice"), std::nullopt, [&replies, done](const Message &reply) {
        ++replies;
        done.resolve(reply);
    });
    QCOMPARE(enginetest::valueOf<Message>(done), Message(std::vector<uint8_t>{1}));
    // A second round trip flushes anything else that might still be queued.
    roundTrip(messenger, QStringLiteral("flush"), std::nullopt);
    QCOMPARE(replies, 1);
}

void ChannelsTest::droppedReplierAnswersNull()
{
    BinaryMessenger messenger;
    // Returns without answering or keeping a copy of the replier, so the last copy goes away
    // unanswered, and that is what sends the null reply.
    messenger.setMessageHandler(QStringLiteral("silent"), [](const Message &, const BinaryReplier &) {});
    QVERIFY(!roundTrip(messenger, QStringLiteral("silent"), std::vector<uint8_t>{1}).has_value());

    // A handler that throws also leaves its caller with a null reply, not a hang.
    messenger.setMessageHandler(QStringLiteral("throws"),
                                [](const Message &, const BinaryReplier &) { throw std::runtime_error("boom"); });
    QVERIFY(!roundTrip(messenger, QStringLiteral("throws"), std::vector<uint8_t>{1}).has_value());
}

void ChannelsTest::laterAnswerFromTheEventLoop()
{
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("slow"), [&messenger](const Message &message, const BinaryReplier &replier) {
        // The copy of the replier held by the timer keeps the question open after the handler has
        // returned; capturing it by reference would leave it dangling. With the messenger as
        // context, the timer does not fire once the messenger is gone.
        QTimer::singleShot(0, &messenger, [replier, message] { replier.reply(message); });
    });
    QCOMPARE(roundTrip(messenger, QStringLiteral("slow"), std::vector<uint8_t>{9}), Message(std::vector<uint8_t>{9}));
}

void ChannelsTest::basicChannelRoundTrip()
{
    BinaryMessenger messenger;
    const BasicMessageChannel channel(QStringLiteral("basic"), messenger, codec());
    channel.setMessageHandler([](const Value &message, const BasicMessageChannel::Reply &reply) {
        // Wrapping the message in a list tells a real answer from a mere echo, and makes the
        // answer to a null message differ from the null that an unserved channel gives.
        reply(Value::list({Value("got"), message}));
    });
    const Value sent = Value::map({{Value("k"), Value(Int32Array{1, 2})}});
    QCOMPARE(enginetest::valueOf<Value>(channel.request(sent)), Value::list({Value("got"), sent}));

    // Null travels as the empty message and is answered too.
    QCOMPARE(enginetest::valueOf<Value>(channel.request(Value())), Value::list({Value("got"), Value()}));

    channel.setMessageHandler({});
    // Without a handler the request succeeds with a null value; a method channel reports the same
    // situation as an error.
    QCOMPARE(enginetest::valueOf<Value>(channel.request(Value(true))), Value());
}

void ChannelsTest::basicChannelMalformedMessageNeverReachesHandler()
{
    BinaryMessenger messenger;
    const BasicMessageChannel channel(QStringLiteral("basic"), messenger, codec());
    bool reached = false;
    channel.setMessageHandler([&](const Value &, const BasicMessageChannel::Reply &reply) {
        reached = true;
        reply(Value(true));
    });
    // Sent past the channel's own codec, since request() encodes a value and so could not produce
    // these bytes. The failed decoding shows up at the sender as a null reply.
    QVERIFY(!roundTrip(messenger, channel.name(), std::vector<uint8_t>{0x05}).has_value());
    QVERIFY(!reached);
}

void ChannelsTest::basicChannelMalformedReplyFailsTheSender()
{
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("bad"), [](const Message &, const BinaryReplier &replier) {
        replier.reply(std::vector<uint8_t>{0x07, 0x09, 0x61}); // a string that runs past the end
    });
    const BasicMessageChannel channel(QStringLiteral("bad"), messenger, codec());
    // The reply announces nine bytes of text and holds one. It is decoded on the sender's side, so
    // the error comes out of the awaited request.
    expectFailure<DecodingError>(channel.request(Value(true)));
}

void ChannelsTest::methodChannelSuccess()
{
    BinaryMessenger messenger;
    const MethodChannel channel(QStringLiteral("travel/test"), messenger);
    channel.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        if (call.method == QLatin1String("add")) {
            // Relies on the caller below passing a list of two integers; neither the list nor its
            // elements are checked.
            const ValueList &args = *call.arguments.asList();
            result.success(Value(*args[0].asInteger() + *args[1].asInteger()));
            return;
        }
        result.notImplemented();
    });
    // One operand is small and the other needs more than 32 bits, so the sum, 1099511627778, comes
    // out right only if no step narrows it.
    QCOMPARE(enginetest::valueOf<Value>(channel.invoke(QStringLiteral("add"), Value::list({Value(2), Value(int64_t(1) << 40)}))),
             Value((int64_t(1) << 40) + 2));
}

void ChannelsTest::methodChannelMissingPlugin()
{
    BinaryMessenger messenger;
    const MethodChannel channel(QStringLiteral("travel/device"), messenger);
    // With no handler the null reply becomes this error, whose text must name both the method and
    // the channel.
    const auto error = expectFailure<MissingPluginError>(channel.invoke(QStringLiteral("savePhotoToAlbum")));
    QVERIFY2(error.text().contains(QLatin1String("savePhotoToAlbum")), qPrintable(error.text()));
    QVERIFY2(error.text().contains(QLatin1String("travel/device")), qPrintable(error.text()));
}

void ChannelsTest::methodChannelNotImplemented()
{
    BinaryMessenger messenger;
    const MethodChannel channel(QStringLiteral("travel/test"), messenger);
    channel.setMethodCallHandler([](const MethodCall &, const MethodResult &result) { result.notImplemented(); });
    expectFailure<MissingPluginError>(channel.invoke(QStringLiteral("nope")));

    // A handler that never answers counts as not implemented once its result is dropped.
    channel.setMethodCallHandler([](const MethodCall &, const MethodResult &) {});
    expectFailure<MissingPluginError>(channel.invoke(QStringLiteral("nope")));
}

void ChannelsTest::methodChannelErrorEnvelope_data()
{
    // Both rows expect the same error at the caller: 0 reports it through the result object, 1
    // throws it out of the handler.
    QTest::addColumn<int>("how");
    QTest::newRow("result-error") << 0;
    QTest::newRow("thrown-platform-error") << 1;
}

void ChannelsTest::methodChannelErrorEnvelope()
{
    QFETCH(int, how);
    BinaryMessenger messenger;
    const MethodChannel channel(QStringLiteral("travel/mapsearch"), messenger);
    channel.setMethodCallHandler([how](const MethodCall &, const MethodResult &result) {
        if (how == 0)
            result.error(QStringLiteral("bad_args"), QStringLiteral("Missing query"), Value());
        else
            throw PlatformError(QStringLiteral("bad_args"), QStringLiteral("Missing query"));
    });
    const auto error = expectFailure<PlatformError>(channel.invoke(QStringLiteral("localSearch"), Value::map({})));
    QCOMPARE(error.code(), QStringLiteral("bad_args"));
    QCOMPARE(error.message(), std::optional<QString>(QStringLiteral("Missing query")));
    // Neither way of failing supplies details beyond null, so null must come back.
    QCOMPARE(error.details(), Value());
}

void ChannelsTest::methodChannelMalformedCallAnsweredNull()
{
    BinaryMessenger messenger;
    const MethodChannel channel(QStringLiteral("travel/test"), messenger);
    bool reached = false;
    channel.setMethodCallHandler([&](const MethodCall &, const MethodResult &result) {
        reached = true;
        result.success();
    });
    // These bytes do not decode as a method call, so the sender gets a null reply and the handler
    // is not run.
    QVERIFY(!roundTrip(messenger, channel.name(), std::vector<uint8_t>{0x03, 0x01}).has_value());
    QVERIFY(!reached);

    // Other failures of the handler come back as a coded error, not a hang or a crash.
    channel.setMethodCallHandler([](const MethodCall &, const MethodResult &) { throw std::runtime_error("broken"); });
    const auto error = expectFailure<PlatformError>(channel.invoke(QStringLiteral("x")));
    // An exception that carries no code of its own gets the code "error", with its what() text as
    // the message.
    QCOMPARE(error.code(), QStringLiteral("error"));
    QCOMPARE(error.message(), std::optional<QString>(QStringLiteral("broken")));
}

void ChannelsTest::methodChannelResultOnce()
{
    BinaryMessenger messenger;
    const MethodChannel channel(QStringLiteral("travel/test"), messenger);
    // The first answer settles the call; the error and the "not implemented" after it change
    // nothing and do not throw.
    channel.setMethodCallHandler([](const MethodCall &, const MethodResult &result) {
        result.success(Value("first"));
        result.error(QStringLiteral("late"));
        result.notImplemented();
    });
    QCOMPARE(enginetest::valueOf<Value>(channel.invoke(QStringLiteral("x"))), Value("first"));
}

// Creates a QCoreApplication without any GUI. The waits and the zero-delay timer need its event
// loop, so the variant without an application object would not do here.
QTEST_GUILESS_MAIN(ChannelsTest)
#include "tst_channels.moc"
