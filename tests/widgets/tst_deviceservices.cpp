// The device and cloud channels' client: its fallbacks with no native side or a native error,
// what it sends and reads when a native side answers, and photo preparation on top of it.

#include "app/deviceservices.h"
#include "app/seammediaprep.h"
#include "engine/binarymessenger.h"
#include "engine/methodchannel.h"
#include "tests/engine/enginetest.h"

#include <QtTest>

#include <functional>

using engine::Value;

namespace {

// Serves one channel with a handler that answers every call through `answer` and keeps the
// calls it got.
class NativeSide
{
public:
    using Answer = std::function<void(const engine::MethodCall &, const engine::MethodResult &)>;

    // The handler captures this, so the object has to stay where it was built until the destructor
    // removes the handler. A call is recorded before it is answered, so it is already in `calls`
    // when the caller sees the reply.
    NativeSide(engine::BinaryMessenger &messenger, const QString &channel, Answer answer)
        : m_channel(channel, messenger)
    {
        m_channel.setMethodCallHandler([this, answer](const engine::MethodCall &call, const engine::MethodResult &result) {
            calls.append(call);
            answer(call, result);
        });
    }
    // The messenger outlives this object and serves the next tests too. A handler left behind
    // would write into a dead `calls`, and would give a native side to tests that count on having
    // none.
    ~NativeSide() { m_channel.setMethodCallHandler(nullptr); }

    // In order of arrival on this one channel, across all methods, so an index into it depends on
    // which calls the test made before.
    QList<engine::MethodCall> calls;

private:
    engine::MethodChannel m_channel;
};

} // namespace

// All tests share one messenger. A channel has a native side just as long as a NativeSide local
// for it is in scope, so a test picks its situation by building one, two or none.
class DeviceServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fallbacksWithoutNativeSide();
    void fallbacksOnNativeError();
    void repliesReadAsGiven();
    void fetchMediaKeepsOnlyByteValues();
    void prepareWithoutCloudSendsData();
    void prepareStoresInCloud();
    void prepareFallsBackWithoutRecordName();
    void mediaRecordKeys();

private:
    engine::BinaryMessenger m_messenger;
};

// No NativeSide is built here, so neither channel has a handler. Each call still has to end in a
// plain value, which lets callers go without any error handling of their own.
void DeviceServicesTest::fallbacksWithoutNativeSide()
{
    const engine::ValueMap contact = enginetest::valueOf<engine::ValueMap>(
        DeviceServices::saveContactToTripGroup(m_messenger, QStringLiteral("BEGIN:VCARD"), QStringLiteral("Lisbon")));
    // The map is compared as a whole, so a missing key or an additional one fails as well as a
    // wrong value.
    QCOMPARE(Value(contact), Value::map({{Value("saved"), Value(false)}, {Value("groupApplied"), Value(false)}}));
    QCOMPARE(enginetest::valueOf<bool>(DeviceServices::savePhotoToTripAlbum(m_messenger, "png", QStringLiteral("A"),
                                                                           QStringLiteral("a.png"))),
             false);
    QCOMPARE(enginetest::valueOf<bool>(DeviceServices::cloudKitAvailable(m_messenger)), false);
    QCOMPARE(enginetest::valueOf<std::optional<QString>>(
                 DeviceServices::cloudKitSaveMedia(m_messenger, "png", QStringLiteral("a.png"), {})),
             std::nullopt);
    QCOMPARE(enginetest::valueOf<std::optional<QByteArray>>(
                 DeviceServices::cloudKitFetchMedia(m_messenger, QStringLiteral("rec-1"))),
             std::nullopt);
}

// The same five calls and expected results as with no handler at all: a caller cannot tell a
// refusal from an absent native side, and the error's code and message do not reach it.
void DeviceServicesTest::fallbacksOnNativeError()
{
    const auto refuse = [](const engine::MethodCall &, const engine::MethodResult &result) {
        result.error(QStringLiteral("denied"), QStringLiteral("No access"));
    };
    NativeSide device(m_messenger, QStringLiteral("travel/device"), refuse);
    NativeSide cloud(m_messenger, QStringLiteral("travel/cloudkit"), refuse);

    const engine::ValueMap contact = enginetest::valueOf<engine::ValueMap>(
        DeviceServices::saveContactToTripGroup(m_messenger, QStringLiteral("BEGIN:VCARD"), QStringLiteral("Lisbon")));
    QCOMPARE(Value(contact), Value::map({{Value("saved"), Value(false)}, {Value("groupApplied"), Value(false)}}));
    QCOMPARE(enginetest::valueOf<bool>(DeviceServices::savePhotoToTripAlbum(m_messenger, "png", QStringLiteral("A"),
                                                                           QStringLiteral("a.png"))),
             false);
    QCOMPARE(enginetest::valueOf<bool>(DeviceServices::cloudKitAvailable(m_messenger)), false);
    QCOMPARE(enginetest::valueOf<std::optional<QString>>(
                 DeviceServices::cloudKitSaveMedia(m_messenger, "png", QStringLiteral("a.png"), {})),
             std::nullopt);
    QCOMPARE(enginetest::valueOf<std::optional<QByteArray>>(
                 DeviceServices::cloudKitFetchMedia(m_messenger, QStringLiteral("rec-1"))),
             std::nullopt);
    // Every call did reach the native side.
    QCOMPARE(device.calls.size(), 2);
    // Two device calls and three cloud calls. As the fallback values are the same without a
    // handler, a wrong channel name would pass this test if these counts were not checked.
    QCOMPARE(cloud.calls.size(), 3);
}

// Three kinds of reading are covered: the contact reply is handed on as it came, the yes-or-no
// replies count as true for a boolean true, and the cloud save picks one string out of a map.
void DeviceServicesTest::repliesReadAsGiven()
{
    NativeSide device(m_messenger, QStringLiteral("travel/device"), [](const engine::MethodCall &call, const engine::MethodResult &result) {
        // The third key is one the client's own fallback does not have; it must come through to
        // the caller untouched.
        if (call.method == u"saveContactToGroup")
            result.success(Value::map({{Value("saved"), Value(true)}, {Value("groupApplied"), Value(false)},
                                       {Value("extra"), Value(int32_t(3))}}));
        else
            result.success(Value(int32_t(1))); // not the boolean true
    });
    NativeSide cloud(m_messenger, QStringLiteral("travel/cloudkit"), [](const engine::MethodCall &call, const engine::MethodResult &result) {
        if (call.method == u"isAvailable")
            result.success(Value(true));
        else
            result.success(Value::map({{Value("recordName"), Value("rec-9")}}));
    });

    const engine::ValueMap contact = enginetest::valueOf<engine::ValueMap>(
        DeviceServices::saveContactToTripGroup(m_messenger, QStringLiteral("BEGIN:VCARD"), QStringLiteral("Lisbon")));
    QCOMPARE(Value(contact), Value::map({{Value("saved"), Value(true)}, {Value("groupApplied"), Value(false)},
                                         {Value("extra"), Value(int32_t(3))}}));
    QCOMPARE(device.calls.at(0).arguments,
             Value::map({{Value("vcard"), Value("BEGIN:VCARD")}, {Value("groupName"), Value("Lisbon")}}));

    // The escape ends before the P, so the photo is four bytes. The first is above 127, which
    // would show up in the arguments below if the bytes were passed on as text. The reply is the
    // integer 1, and the result is false, as a number is not taken for a yes.
    QCOMPARE(enginetest::valueOf<bool>(DeviceServices::savePhotoToTripAlbum(m_messenger, "\x89PNG", QStringLiteral("Album"),
                                                                           QStringLiteral("a.png"))),
             false);
    // The channel's method name differs from the client's: savePhotoToTripAlbum() sends
    // savePhotoToAlbum.
    QCOMPARE(device.calls.at(1).method, QStringLiteral("savePhotoToAlbum"));
    QCOMPARE(device.calls.at(1).arguments,
             Value::map({{Value("bytes"), Value(engine::ByteArray{0x89, 'P', 'N', 'G'})},
                         {Value("albumName"), Value("Album")}, {Value("fileName"), Value("a.png")}}));

    QCOMPARE(enginetest::valueOf<bool>(DeviceServices::cloudKitAvailable(m_messenger)), true);
    const QMap<QString, QString> metadata{{QStringLiteral("trip"), QStringLiteral("Lisbon")}};
    QCOMPARE(enginetest::valueOf<std::optional<QString>>(
                 DeviceServices::cloudKitSaveMedia(m_messenger, "png", QStringLiteral("a.png"), metadata)),
             std::optional<QString>(QStringLiteral("rec-9")));
    // Index 1, because the availability question above was call 0. The client adds mediaKind
    // itself, as the caller passes none, and the string map travels as a nested map under
    // "metadata".
    QCOMPARE(cloud.calls.at(1).arguments,
             Value::map({{Value("bytes"), Value(engine::ByteArray{'p', 'n', 'g'})}, {Value("name"), Value("a.png")},
                         {Value("mediaKind"), Value("photo")},
                         {Value("metadata"), Value::map({{Value("trip"), Value("Lisbon")}})}}));
}

// One native side answers all four fetches. Its handler holds `reply` by reference and sends
// whatever it contains at the time of the call, so a case is set up by assigning `reply` before
// fetch().
void DeviceServicesTest::fetchMediaKeepsOnlyByteValues()
{
    Value reply;
    NativeSide cloud(m_messenger, QStringLiteral("travel/cloudkit"),
                     [&reply](const engine::MethodCall &, const engine::MethodResult &result) { result.success(reply); });
    const auto fetch = [this] {
        return enginetest::valueOf<std::optional<QByteArray>>(
            DeviceServices::cloudKitFetchMedia(m_messenger, QStringLiteral("rec-1")));
    };

    reply = Value(engine::ByteArray{1, 2, 255});
    // The length is given because these are raw bytes rather than text ending in a zero.
    QCOMPARE(fetch(), std::optional<QByteArray>(QByteArray("\x01\x02\xff", 3)));
    // A list of integers is taken as well, one byte for each: 7, 0, 200 becomes 07 00 c8. The
    // expected value needs its length of 3, since the zero in the middle would otherwise end it
    // after one byte.
    reply = Value::list({Value(int32_t(7)), Value(int32_t(0)), Value(int32_t(200))});
    QCOMPARE(fetch(), std::optional<QByteArray>(QByteArray("\x07\x00\xc8", 3)));
    // A byte ends at 255, so 300 spoils the whole reply. It is neither wrapped to 44 (300 - 256)
    // nor dropped to leave the valid 7 behind, as either would give a damaged picture.
    reply = Value::list({Value(int32_t(7)), Value(int32_t(300))});
    QCOMPARE(fetch(), std::nullopt);
    reply = Value("not bytes");
    QCOMPARE(fetch(), std::nullopt);
    QCOMPARE(cloud.calls.at(0).arguments, Value::map({{Value("recordName"), Value("rec-1")}}));
}

// With no handler on the cloud channel the availability question reads false, so the photo travels
// inside the record. "hello" has 5 bytes, which base64 turns into 8 characters, the last one
// padding.
void DeviceServicesTest::prepareWithoutCloudSendsData()
{
    SeamMediaPrep prep(m_messenger);
    const MediaToAttach media = enginetest::valueOf<MediaToAttach>(prep.prepare("hello", QStringLiteral("a.jpg"), {}));
    QCOMPARE(media.storageBackend, QStringLiteral("server"));
    QCOMPARE(media.dataBase64, std::optional<QString>(QStringLiteral("aGVsbG8=")));
    // The data and the reference exclude each other: a record for the server carries the bytes,
    // one for the cloud carries just the name of the stored record.
    QCOMPARE(media.externalRef, std::nullopt);
    QVERIFY(!prep.usedCloud());
}

// Availability is asked first and the save follows; the record name in the save's reply becomes
// the external reference, and the bytes are left out of the record.
void DeviceServicesTest::prepareStoresInCloud()
{
    NativeSide cloud(m_messenger, QStringLiteral("travel/cloudkit"), [](const engine::MethodCall &call, const engine::MethodResult &result) {
        if (call.method == u"isAvailable")
            result.success(Value(true));
        else
            result.success(Value::map({{Value("recordName"), Value("rec-1")}}));
    });
    SeamMediaPrep prep(m_messenger);
    const MediaToAttach media = enginetest::valueOf<MediaToAttach>(
        prep.prepare("hello", QStringLiteral("a.jpg"), {{QStringLiteral("album"), QStringLiteral("Beach")}}));
    QCOMPARE(media.storageBackend, QStringLiteral("cloudkit"));
    QCOMPARE(media.externalRef, std::optional<QString>(QStringLiteral("rec-1")));
    QCOMPARE(media.dataBase64, std::nullopt);
    QVERIFY(prep.usedCloud());
    // One availability question and one save, so a photo is uploaded once.
    QCOMPARE(cloud.calls.size(), 2);
}

// The cloud says it is available and answers the save without an error, but the reply lacks
// recordName. Without that name the photo could not be found again, so prepare() falls back to
// sending the data, just as it does with no cloud.
void DeviceServicesTest::prepareFallsBackWithoutRecordName()
{
    NativeSide cloud(m_messenger, QStringLiteral("travel/cloudkit"), [](const engine::MethodCall &call, const engine::MethodResult &result) {
        if (call.method == u"isAvailable")
            result.success(Value(true));
        else
            result.success(Value::map({{Value("other"), Value("x")}}));
    });
    SeamMediaPrep prep(m_messenger);
    // A first photo that went to the cloud would leave usedCloud set; each call overwrites it.
    const MediaToAttach media = enginetest::valueOf<MediaToAttach>(prep.prepare("hi", QStringLiteral("b.jpg"), {}));
    QCOMPARE(media.storageBackend, QStringLiteral("server"));
    QCOMPARE(media.dataBase64, std::optional<QString>(QStringLiteral("aGk=")));
    QVERIFY(!prep.usedCloud());
}

// The JSON text is compared, so the order of the keys counts too. An optional that is not set
// leaves its key out altogether instead of writing null, and media_kind comes out as "photo"
// although neither record sets it.
void DeviceServicesTest::mediaRecordKeys()
{
    MediaToAttach server;
    server.name = QStringLiteral("a.jpg");
    server.storageBackend = QStringLiteral("server");
    server.dataBase64 = QStringLiteral("aGk=");
    QCOMPARE(server.toJson().dump(),
             R"({"name":"a.jpg","media_kind":"photo","storage_backend":"server","data_base64":"aGk="})");

    // The counterpart: external_ref takes the place of data_base64, which does not appear.
    MediaToAttach cloud;
    cloud.name = QStringLiteral("b.jpg");
    cloud.storageBackend = QStringLiteral("cloudkit");
    cloud.externalRef = QStringLiteral("rec-1");
    QCOMPARE(cloud.toJson().dump(),
             R"({"name":"b.jpg","media_kind":"photo","storage_backend":"cloudkit","external_ref":"rec-1"})");
}

// No widget is made here, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(DeviceServicesTest)
#include "tst_deviceservices.moc"
