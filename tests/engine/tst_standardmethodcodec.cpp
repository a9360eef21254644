/*
 * Checks how StandardMethodCodec lays out method calls and replies: standard codec values written
 * one after another, with no outer list or count. A call is a name and then its arguments; a reply
 * starts with a flag byte, 00 before a single result or 01 before code, message and details. Good
 * bytes are compared as hex and decoded back, where an error reply comes out as a thrown
 * PlatformError. Bad bytes have to throw DecodingError.
 */
#include "engine/channelerrors.h"
#include "engine/standardmethodcodec.h"
#include "tests/engine/enginetest.h"

#include <QtTest>

using namespace engine;

namespace {

QByteArray hexOf(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex(' ');
}

std::vector<uint8_t> fromHex(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return {raw.begin(), raw.end()};
}

} // namespace

class StandardMethodCodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void methodCall();
    void successEnvelope();
    void errorEnvelope_data();
    void errorEnvelope();
    void malformedEnvelope_data();
    void malformedEnvelope();
    void malformedMethodCall_data();
    void malformedMethodCall();
};

void StandardMethodCodecTest::methodCall()
{
    const StandardMethodCodec &codec = StandardMethodCodec::instance();
    // Encodes as 07 07 and the seven letters of the name, with the argument list right behind.
    // Null arguments take a byte too, 00, because the reader expects a value after the name.
    const MethodCall call{QStringLiteral("geocode"), Value::list({Value("Paris"), Value(int32_t(2))})};
    const std::vector<uint8_t> encoded = codec.encodeMethodCall(call);
    QCOMPARE(hexOf(encoded), QByteArray("07 07 67 65 6f 63 6f 64 65 0c 02 07 05 50 61 72 69 73 03 02 00 00 00"));
    const MethodCall back = codec.decodeMethodCall(encoded);
    QCOMPARE(back.method, call.method);
    QCOMPARE(back.arguments, call.arguments);

    // A call without arguments still carries the null value.
    QCOMPARE(hexOf(codec.encodeMethodCall(MethodCall{QStringLiteral("x"), Value()})), QByteArray("07 01 78 00"));
}

void StandardMethodCodecTest::successEnvelope()
{
    const StandardMethodCodec &codec = StandardMethodCodec::instance();
    // The flag is at offset 0 and the type byte at 1, so six zeros carry the double to 8 and the
    // envelope ends at 16.
    const std::vector<uint8_t> encoded = codec.encodeSuccessEnvelope(Value(0.5));
    // The double is aligned from the start of the envelope, flag byte included.
    QCOMPARE(hexOf(encoded), QByteArray("00 06 00 00 00 00 00 00 00 00 00 00 00 00 e0 3f"));
    QCOMPARE(codec.decodeEnvelope(encoded), Value(0.5));
    QCOMPARE(codec.decodeEnvelope(codec.encodeSuccessEnvelope(Value())), Value());
}

void StandardMethodCodecTest::errorEnvelope_data()
{
    QTest::addColumn<QString>("code");
    // A missing message and an empty one are different on the wire, 00 against 07 00. The flag
    // says which is meant, since both rows pass the same QString().
    QTest::addColumn<bool>("hasMessage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Value>("details");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("message-and-details") << QStringLiteral("bad_args") << true << QStringLiteral("no query")
                                         << Value::list({Value(true)})
                                         << QByteArray("01 07 08 62 61 64 5f 61 72 67 73 07 08 6e 6f 20 71 75 65 72 79 0c 01 01");
    QTest::newRow("null-message-null-details") << QStringLiteral("e") << false << QString() << Value()
                                               << QByteArray("01 07 01 65 00 00");
    QTest::newRow("empty-message") << QStringLiteral("e") << true << QString() << Value("")
                                   << QByteArray("01 07 01 65 07 00 07 00");
}

void StandardMethodCodecTest::errorEnvelope()
{
    QFETCH(QString, code);
    QFETCH(bool, hasMessage);
    QFETCH(QString, message);
    QFETCH(Value, details);
    QFETCH(QByteArray, hex);

    const StandardMethodCodec &codec = StandardMethodCodec::instance();
    const std::optional<QString> text = hasMessage ? std::optional<QString>(message) : std::nullopt;
    const std::vector<uint8_t> encoded = codec.encodeErrorEnvelope(code, text, details);
    QCOMPARE(hexOf(encoded), hex);
    try {
        // An error envelope is not returned as a value: code, message and details travel in the
        // exception, and the catch block compares them with what was encoded.
        codec.decodeEnvelope(encoded);
        QFAIL("an error envelope must throw");
    } catch (const PlatformError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message().has_value(), hasMessage);
        if (hasMessage)
            QCOMPARE(*e.message(), message);
        QCOMPARE(e.details(), details);
    }
}

void StandardMethodCodecTest::malformedEnvelope_data()
{
    QTest::addColumn<QByteArray>("hex");
    // Empty input reads as null in the message codec but is an error here, since the flag byte is
    // required.
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("unknown-flag") << QByteArray("02 00");
    QTest::newRow("success-without-value") << QByteArray("00");
    QTest::newRow("success-trailing") << QByteArray("00 01 01");
    // The code is an int32, while the two nulls after it are a valid message and details, so the
    // code's type is what gets refused.
    QTest::newRow("error-code-not-text") << QByteArray("01 03 01 00 00 00 00 00");
    // The message slot holds true, but it takes a string or null.
    QTest::newRow("error-message-not-text") << QByteArray("01 07 01 65 01 00");
    // The one 00 after the code fills the message slot and leaves nothing for the details.
    QTest::newRow("error-missing-details") << QByteArray("01 07 01 65 00");
    QTest::newRow("error-trailing") << QByteArray("01 07 01 65 00 00 00");
}

void StandardMethodCodecTest::malformedEnvelope()
{
    QFETCH(QByteArray, hex);
    QVERIFY_THROWS_EXCEPTION(DecodingError, StandardMethodCodec::instance().decodeEnvelope(fromHex(hex)));
}

void StandardMethodCodecTest::malformedMethodCall_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("name-not-text") << QByteArray("03 01 00 00 00 00");
    // The name x is complete, but absent arguments are not read as null.
    QTest::newRow("no-arguments") << QByteArray("07 01 78");
    QTest::newRow("trailing") << QByteArray("07 01 78 00 00");
}

void StandardMethodCodecTest::malformedMethodCall()
{
    QFETCH(QByteArray, hex);
    QVERIFY_THROWS_EXCEPTION(DecodingError, StandardMethodCodec::instance().decodeMethodCall(fromHex(hex)));
}

QTEST_APPLESS_MAIN(StandardMethodCodecTest)
#include "tst_standardmethodcodec.moc"
