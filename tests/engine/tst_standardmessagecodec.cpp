/*
 * Pins down the byte format of StandardMessageCodec: expected hex for single values, then sizes,
 * padding, nesting and rejected input. A value is a type byte, followed where needed by a size and
 * by zero bytes that align wide numbers, counted from the start of the message. The round trips
 * encode a value, compare the bytes and decode them again, relying on Value equality, which treats
 * an Int32 and an Int64 of the same number as equal. Other tests hold encodedEnd, which works out
 * the length without writing, against what a ByteWriter really produces.
 */
#include "engine/standardmessagecodec.h"
#include "tests/engine/enginetest.h"
#include "tests/engine/pointcodec.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace engine;
using enginetest::Point;
using enginetest::PointCodec;

namespace {

// A missing message gets its own text, so a failed comparison tells it apart from an empty one.
QByteArray hexOf(const Message &message)
{
    if (!message)
        return "<null>";
    return QByteArray(reinterpret_cast<const char *>(message->data()),
                      static_cast<qsizetype>(message->size()))
        .toHex(' ');
}

std::vector<uint8_t> fromHex(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return {raw.begin(), raw.end()};
}

Value decode(const StandardMessageCodec &codec, const std::vector<uint8_t> &bytes)
{
    return codec.decodeMessage(bytes);
}

} // namespace

class StandardMessageCodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void golden_data();
    void golden();
    void encodedEndIsTheWrittenLength_data();
    void encodedEndIsTheWrittenLength();
    void sizeForms_data();
    void sizeForms();
    void paddingAfterOddOffsets_data();
    void paddingAfterOddOffsets();
    void nullMessage();
    void nestedRoundTrip();
    void integersAcceptBothWidths();
    void truncatedAtEveryOffset();
    void malformed_data();
    void malformed();
    void customValues();
    void customWithoutWriterFails();
    void nestingLimit_data();
    void nestingLimit();
    void longContainersUnlikeTheirSamples_data();
    void longContainersUnlikeTheirSamples();
    void explicitConstruction();
};

// These rows also feed encodedEndIsTheWrittenLength, so a new one is measured at eight start
// offsets too. Null appears only inside a list, because golden dereferences the message and a bare
// null has none.
void StandardMessageCodecTest::golden_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("true") << Value(true) << QByteArray("01");
    QTest::newRow("false") << Value(false) << QByteArray("02");
    QTest::newRow("null-in-list") << Value::list({Value()}) << QByteArray("0c 01 00");
    QTest::newRow("int32") << Value(int32_t(-2)) << QByteArray("03 fe ff ff ff");
    // The writer picks the narrower width, so this comes back as an Int32 7 and still equals the
    // Int64 it began as.
    QTest::newRow("int64-small-writes-int32") << Value(int64_t(7)) << QByteArray("03 07 00 00 00");
    QTest::newRow("int32-max") << Value(std::numeric_limits<int32_t>::max())
                               << QByteArray("03 ff ff ff 7f");
    // One past the int32 maximum of 0x7fffffff, so it needs type 04 and eight little-endian bytes.
    // The next row is one below the minimum.
    QTest::newRow("int64-past-int32") << Value(int64_t(0x80000000LL))
                                      << QByteArray("04 00 00 00 80 00 00 00 00");
    QTest::newRow("int64-negative") << Value(int64_t(-0x80000001LL))
                                    << QByteArray("04 ff ff ff 7f ff ff ff ff");
    // The type byte sits at offset 0, so seven zero bytes follow to start the double at 8. The
    // zeros after that already belong to 1.5, which ends in f8 3f.
    QTest::newRow("double") << Value(1.5)
                            << QByteArray("06 00 00 00 00 00 00 00 00 00 00 00 00 00 f8 3f");
    // The size counts UTF-8 bytes, not characters: é takes two, so five characters give 6.
    QTest::newRow("string") << Value("héllo")
                            << QByteArray("07 06 68 c3 a9 6c 6c 6f");
    QTest::newRow("empty-string") << Value("") << QByteArray("07 00");
    QTest::newRow("bytes") << Value(ByteArray{1, 2, 255}) << QByteArray("08 03 01 02 ff");
    // For typed arrays the size counts elements, here 2 for eight bytes of data. Type and size
    // fill offsets 0 and 1, and two zero bytes bring the first int32 to 4.
    QTest::newRow("int32-array") << Value(Int32Array{1, -1})
                                 << QByteArray("09 02 00 00 01 00 00 00 ff ff ff ff");
    QTest::newRow("int64-array")
        << Value(Int64Array{2}) << QByteArray("0a 01 00 00 00 00 00 00 02 00 00 00 00 00 00 00");
    QTest::newRow("float32-array") << Value(Float32Array{1.0f})
                                   << QByteArray("0e 01 00 00 00 00 80 3f");
    QTest::newRow("float64-array")
        << Value(Float64Array{-2.0}) << QByteArray("0b 01 00 00 00 00 00 00 00 00 00 00 00 00 00 c0");
    // Padding is written even with no elements to align: type and size, then six zeros up to
    // offset 8.
    QTest::newRow("empty-float64-array") << Value(Float64Array{})
                                         << QByteArray("0b 00 00 00 00 00 00 00");
    QTest::newRow("list") << Value::list({Value(true), Value("a")})
                          << QByteArray("0c 02 01 07 01 61");
    QTest::newRow("map") << Value::map({{Value("k"), Value(int32_t(1))}, {Value(int32_t(2)), Value()}})
                         << QByteArray("0d 02 07 01 6b 03 01 00 00 00 03 02 00 00 00 00");
}

void StandardMessageCodecTest::golden()
{
    QFETCH(Value, value);
    QFETCH(QByteArray, hex);
    StandardMessageCodec codec;
    const Message encoded = codec.encodeMessage(value);
    QCOMPARE(hexOf(encoded), hex);
    QCOMPARE(decode(codec, *encoded), value);
}

void StandardMessageCodecTest::encodedEndIsTheWrittenLength_data()
{
    golden_data();
    // 300 bytes need the fe size form and 70000 elements the ff form, so the length walk meets
    // both. The hex column stays empty because this test does not fetch it.
    QTest::newRow("long-sizes") << Value::list({Value(ByteArray(300)), Value(ValueList(70000, Value(false)))})
                                << QByteArray();
    QTest::newRow("nested-padding")
        << Value::map({{Value(Float64Array{1.0}), Value::list({Value("x"), Value(0.5), Value(Int32Array{3})})}})
        << QByteArray();
}

// The writer reserves this length up front; a wrong one would only cost speed, so the walk and
// the writer are checked against each other at every alignment.
void StandardMessageCodecTest::encodedEndIsTheWrittenLength()
{
    QFETCH(Value, value);
    const StandardMessageCodec codec;
    // Eight offsets cover every remainder of the widest alignment. encodedEnd takes and returns
    // positions, not lengths: a double at offset 3 has its type byte there, is padded to 8 and
    // ends at 16.
    for (size_t offset = 0; offset < 8; ++offset) {
        ByteWriter writer;
        for (size_t i = 0; i < offset; ++i)
            writer.putU8(0);
        codec.writeValue(writer, value);
        QCOMPARE(StandardMessageCodec::encodedEnd(value, offset), writer.size());
    }
}

void StandardMessageCodecTest::sizeForms_data()
{
    // Sizes up to 253 take one byte. From 254 the marker fe precedes two little-endian bytes, and
    // from 65536 the marker ff precedes four; the rows sit on both sides of each switch.
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("253") << 253 << QByteArray("08 fd");
    QTest::newRow("254") << 254 << QByteArray("08 fe fe 00");
    QTest::newRow("65535") << 65535 << QByteArray("08 fe ff ff");
    QTest::newRow("65536") << 65536 << QByteArray("08 ff 00 00 01 00");
}

void StandardMessageCodecTest::sizeForms()
{
    QFETCH(int, size);
    QFETCH(QByteArray, header);
    StandardMessageCodec codec;
    // The fill repeats only after 256 bytes, so a payload shifted by a few bytes would not compare
    // equal.
    ByteArray payload(static_cast<size_t>(size));
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    const Message encoded = codec.encodeMessage(Value(payload));
    const qsizetype headerLen = QByteArray::fromHex(header).size();
    QCOMPARE(encoded->size(), static_cast<size_t>(headerLen + size));
    QCOMPARE(hexOf(std::vector<uint8_t>(encoded->begin(), encoded->begin() + headerLen)), header);
    QCOMPARE(decode(codec, *encoded), Value(payload));

    // The same size forms count list elements.
    ValueList list(static_cast<size_t>(size), Value(true));
    const Message listEncoded = codec.encodeMessage(Value(list));
    QCOMPARE(listEncoded->at(0), uint8_t(12));
    // Each true is a single byte, so the list is as long as the byte array of the same size.
    QCOMPARE(listEncoded->size(), static_cast<size_t>(headerLen + size));
    QCOMPARE(decode(codec, *listEncoded), Value(list));
}

void StandardMessageCodecTest::paddingAfterOddOffsets_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QByteArray>("hex");
    // A leading string of one character puts the typed value at odd offsets; the padding is
    // measured from the message start, not from the value.
    QTest::newRow("double-at-4") << Value::list({Value("a"), Value(0.0)})
                                 << QByteArray("0c 02 07 01 61 06 00 00 00 00 00 00 00 00 00 00");
    // The type byte is at offset 7, so the double starts at 8 with no padding.
    QTest::newRow("double-at-6") << Value::list({Value("abc"), Value(0.0)})
                                 << QByteArray("0c 02 07 03 61 62 63 06 00 00 00 00 00 00 00 00");
    // One more character moves the type byte to 8, and the double has to go to 16, after seven
    // zeros.
    QTest::newRow("double-at-7-no-pad")
        << Value::list({Value("abcd"), Value(0.0)})
        << QByteArray("0c 02 07 04 61 62 63 64 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("int32-array-at-5") << Value::list({Value("a"), Value(Int32Array{3})})
                                      << QByteArray("0c 02 07 01 61 09 01 00 03 00 00 00");
    QTest::newRow("float32-array-at-3") << Value::list({Value(Float32Array{0.0f})})
                                        << QByteArray("0c 01 0e 01 00 00 00 00");
    QTest::newRow("int64-array-at-5")
        << Value::list({Value("a"), Value(Int64Array{1})})
        << QByteArray("0c 02 07 01 61 0a 01 00 01 00 00 00 00 00 00 00");
}

void StandardMessageCodecTest::paddingAfterOddOffsets()
{
    QFETCH(Value, value);
    QFETCH(QByteArray, hex);
    StandardMessageCodec codec;
    const Message encoded = codec.encodeMessage(value);
    QCOMPARE(hexOf(encoded), hex);
    QCOMPARE(decode(codec, *encoded), value);
}

void StandardMessageCodecTest::nullMessage()
{
    StandardMessageCodec codec;
    // A bare null has no message at all, and empty input reads as null. The single byte 00, the
    // form null takes inside other values, is accepted too.
    QVERIFY(!codec.encodeMessage(Value()).has_value());
    QVERIFY(codec.decodeMessage({}).isNull());
    QCOMPARE(decode(codec, {0}), Value());
}

void StandardMessageCodecTest::nestedRoundTrip()
{
    StandardMessageCodec codec;
    const Value nested = Value::map({
        {Value("list"), Value::list({Value(int32_t(1)), Value(int64_t(1) << 40), Value(2.25),
                                     Value::list({Value(), Value(false), Value(Float32Array{0.5f, -1.0f})})})},
        {Value::list({Value("composite"), Value("key")}), Value(ByteArray{9, 8})},
        {Value(3.5), Value::map({{Value(), Value(Float64Array{1.0, std::numeric_limits<double>::infinity()})}})},
        {Value(true), Value(Int64Array{std::numeric_limits<int64_t>::min()})},
    });
    const Message encoded = codec.encodeMessage(nested);
    QCOMPARE(decode(codec, *encoded), nested);

    // Map order survives.
    const Value back = decode(codec, *encoded);
    QCOMPARE(back.asMap()->at(2).first, Value(3.5));

    // Nesting up to the limit still reads.
    Value deep = Value(true);
    // The count starts at 1 because the value itself takes a level, which gives kMaxDepth - 1
    // lists around it.
    for (size_t i = 1; i < StandardMessageCodec::kMaxDepth; ++i)
        deep = Value::list({deep});
    QCOMPARE(decode(codec, *codec.encodeMessage(deep)), deep);
    QVERIFY(back.find(Value(true)));
    QVERIFY(!back.find(Value(false)));
}

void StandardMessageCodecTest::integersAcceptBothWidths()
{
    StandardMessageCodec codec;
    const Value narrow = decode(codec, fromHex("03 05 00 00 00"));
    const Value wide = decode(codec, fromHex("04 05 00 00 00 00 00 00 00"));
    // Reading keeps the width that was written, even for a 5 that would fit in int32; equality and
    // asInteger hide the difference. The double 5.0 does not equal the integer 5.
    QCOMPARE(narrow.kind(), Value::Kind::Int32);
    QCOMPARE(wide.kind(), Value::Kind::Int64);
    QCOMPARE(narrow.asInteger(), std::optional<int64_t>(5));
    QCOMPARE(wide.asInteger(), std::optional<int64_t>(5));
    QCOMPARE(narrow, wide);
    QVERIFY(!(Value(5.0) == Value(int32_t(5))));
}

void StandardMessageCodecTest::truncatedAtEveryOffset()
{
    StandardMessageCodec codec;
    const Value value = Value::list({
        Value("text"), Value(int32_t(-1)), Value(int64_t(1) << 50), Value(0.125), Value(ByteArray{1, 2}),
        Value(Int32Array{1, 2}), Value(Int64Array{3}), Value(Float32Array{1.0f}), Value(Float64Array{2.0}),
        Value::map({{Value("k"), Value::list({Value(true)})}}),
    });
    const std::vector<uint8_t> full = *codec.encodeMessage(value);
    // Starts at 1 because empty input is a valid null. The element count comes first, so each
    // shorter prefix lacks promised data and has to throw.
    for (size_t length = 1; length < full.size(); ++length) {
        // A fresh copy of just the prefix, so any over-read is outside the allocation.
        const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        QVERIFY_THROWS_EXCEPTION(DecodingError, codec.decodeMessage(prefix));
    }
    QCOMPARE(codec.decodeMessage(full), value);
}

void StandardMessageCodecTest::malformed_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("type-5") << QByteArray("05 00 00 00 00");
    QTest::newRow("unknown-15") << QByteArray("0f");
    QTest::newRow("custom-byte-without-subclass") << QByteArray("80 00");
    QTest::newRow("string-size-past-end") << QByteArray("07 05 61 62");
    // Claims 4294967295 elements with one byte left. The reader has to fail with DecodingError,
    // not with an allocation error for the claimed count.
    QTest::newRow("huge-list") << QByteArray("0c ff ff ff ff ff 00");
    QTest::newRow("huge-map") << QByteArray("0d ff ff ff ff ff 00 00");
    QTest::newRow("huge-float64-array") << QByteArray("0b ff ff ff ff ff 00 00");
    QTest::newRow("huge-bytes") << QByteArray("08 fe ff ff 00");
    QTest::newRow("size-form-truncated") << QByteArray("07 fe 01");
    // A complete true with one byte left over: a message has to be used up to its end.
    QTest::newRow("trailing-bytes") << QByteArray("01 01");
    QTest::newRow("unknown-in-list") << QByteArray("0c 02 01 05");
    QTest::newRow("map-missing-value") << QByteArray("0d 01 01");
    // A million nested one-element lists: refused, not a stack overflow.
    QTest::newRow("deeply-nested") << QByteArray("0c 01").repeated(1000000).append("00");
}

void StandardMessageCodecTest::malformed()
{
    QFETCH(QByteArray, hex);
    StandardMessageCodec codec;
    QVERIFY_THROWS_EXCEPTION(DecodingError, decode(codec, fromHex(hex)));
}

void StandardMessageCodecTest::customValues()
{
    PointCodec codec;
    const Value value = Value::list({Value(std::make_shared<Point>(1.5, 2.5)), Value(int32_t(3))});
    // Offsets run on through the custom record: its tag 8c is at 2 and the first double's type
    // byte at 5, so two zeros precede the double at 8. The 3 is written as type 04 although it
    // fits int32, which is where PointCodec differs from the base codec.
    const Message encoded = codec.encodeMessage(value);
    // The custom record, its nested doubles aligned from the message start, and a forced int64.
    QCOMPARE(hexOf(encoded),
             QByteArray("0c 02 8c 0c 02 06 00 00 00 00 00 00 00 00 f8 3f "
                        "06 00 00 00 00 00 00 00 00 00 00 00 00 00 04 40 "
                        "04 03 00 00 00 00 00 00 00"));
    QCOMPARE(codec.decodeMessage(*encoded), value);
    QVERIFY(!(Value(std::make_shared<Point>(1.5, 2.5)) == Value(std::make_shared<Point>(1.5, 2.0))));
    // The base codec does not know the byte.
    QVERIFY_THROWS_EXCEPTION(DecodingError, StandardMessageCodec().decodeMessage(*encoded));
}

void StandardMessageCodecTest::customWithoutWriterFails()
{
    // The base codec has no bytes for a custom value, so it throws even when the value sits inside
    // a list it can write.
    StandardMessageCodec codec;
    QVERIFY_THROWS_EXCEPTION(EncodingError,
                             codec.encodeMessage(Value::list({Value(std::make_shared<Point>(0, 0))})));
}

void StandardMessageCodecTest::explicitConstruction()
{
    // Pointers convert to bool by the language rules, so a looser constructor could silently turn
    // text or an address into true.
    static_assert(!std::is_convertible_v<const char *, Value>);
    static_assert(!std::is_convertible_v<bool, Value>);
    static_assert(!std::is_constructible_v<Value, const int *>);
    QCOMPARE(Value("x").kind(), Value::Kind::String);
    QCOMPARE(Value(std::string("x")).kind(), Value::Kind::String);
    // qint64 is long long, while int64_t is long on some platforms; both have to select Int64.
    QCOMPARE(Value(qint64(1)).kind(), Value::Kind::Int64);
    QCOMPARE(Value(1).kind(), Value::Kind::Int32);
    QCOMPARE(Value(true).kind(), Value::Kind::Bool);
}

void StandardMessageCodecTest::nestingLimit_data()
{
    QTest::addColumn<int>("lists");
    QTest::addColumn<bool>("innermostEmpty");
    QTest::addColumn<bool>("reads");
    // A value inside as many lists as the limit is one level too deep; an empty list there
    // holds nothing and still reads.
    QTest::newRow("value-one-below") << int(StandardMessageCodec::kMaxDepth) - 1 << false << true;
    QTest::newRow("value-at-limit") << int(StandardMessageCodec::kMaxDepth) << false << false;
    QTest::newRow("empty-at-limit") << int(StandardMessageCodec::kMaxDepth) << true << true;
    QTest::newRow("empty-past-limit") << int(StandardMessageCodec::kMaxDepth) + 1 << true << false;
}

void StandardMessageCodecTest::nestingLimit()
{
    QFETCH(int, lists);
    QFETCH(bool, innermostEmpty);
    QFETCH(bool, reads);
    const StandardMessageCodec codec;
    Value deep = innermostEmpty ? Value(ValueList()) : Value(int32_t(7));
    // An empty list already counts as one, so the loop starts at 1: for lists = 3 it wraps twice,
    // but three times around a number.
    for (int i = innermostEmpty ? 1 : 0; i < lists; ++i)
        deep = Value::list({deep});
    const std::vector<uint8_t> bytes = *codec.encodeMessage(deep);
    if (reads)
        QCOMPARE(decode(codec, bytes), deep);
    else
        QVERIFY_THROWS_EXCEPTION(DecodingError, decode(codec, bytes));
}

void StandardMessageCodecTest::longContainersUnlikeTheirSamples_data()
{
    // A long container's room is reserved from a few evenly spread elements (every
    // count / 16th): these make them unlike the rest.
    QTest::addColumn<Value>("value");
    // With count = 1040 the step is 65, so indexes 0, 65 and so on up to 975 get true, 16 in all.
    // count has to be at least 16, or the step is 0 and the modulo divides by zero.
    const auto listOf = [](size_t count, auto &&element) {
        ValueList items;
        for (size_t i = 0; i < count; ++i)
            items.push_back(element(i % (count / 16) == 0));
        return Value(std::move(items));
    };
    QTest::newRow("samples-short") << listOf(1040, [](bool sampled) {
        // 16 short samples stand against 1024 strings of 3000 bytes, so the estimate is far too
        // low.
        return sampled ? Value(int32_t(1)) : Value(std::string(3000, 'x'));
    });
    QTest::newRow("samples-long") << listOf(1040, [](bool sampled) {
        // The reverse: the samples suggest 3000 bytes an element while the rest take one.
        return sampled ? Value(std::string(3000, 'x')) : Value();
    });
    // Samples that promise more than a gigabyte.
    QTest::newRow("samples-huge") << listOf(1040, [](bool sampled) {
        // 1040 times 1 MiB is over a gigabyte, yet the message holds about 16 MiB.
        return sampled ? Value(ByteArray(size_t(1) << 20, 7)) : Value(false);
    });
    ValueMap entries;
    // 2000 / 16 gives a step of 125, so the modulo makes the sampled entries the short ones.
    for (int i = 0; i < 2000; ++i)
        entries.emplace_back(Value(int32_t(i)), i % 125 == 0 ? Value("short") : Value(Float64Array(40, 0.5)));
    QTest::newRow("map-samples-short") << Value(std::move(entries));
    QTest::newRow("nested") << Value::list({listOf(160, [](bool sampled) {
        return sampled ? Value(0.5) : Value::list({Value(std::string(100, 'y')), Value(2.5)});
    })});
}

// Whatever the samples promised, the message is the one a growing buffer writes.
void StandardMessageCodecTest::longContainersUnlikeTheirSamples()
{
    QFETCH(Value, value);
    const StandardMessageCodec codec;
    // Filled by writeValue directly, without the room encodeMessage reserves, so it serves as the
    // reference for the bytes.
    ByteWriter grown;
    codec.writeValue(grown, value);
    const std::vector<uint8_t> expected = grown.take();
    const std::vector<uint8_t> bytes = *codec.encodeMessage(value);
    QCOMPARE(bytes.size(), StandardMessageCodec::encodedEnd(value, 0));
    QVERIFY(bytes == expected);
    QCOMPARE(decode(codec, bytes), value);
}

QTEST_APPLESS_MAIN(StandardMessageCodecTest)
#include "tst_standardmessagecodec.moc"
