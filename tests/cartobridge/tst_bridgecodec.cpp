// The bridge codec of both sides: golden bytes, round trips of every record, the reading rules
// where the two sides differ, and record equality and hashing.
#include "cartobridge/messages/bridgecodec.h"
#include "cartobridge/messages/channelnames.h"
#include "goldenbytes.h"
#include "recordsamples.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace cartobridge;
using engine::Value;
using Bytes8 = std::vector<std::uint8_t>;

// Test-data columns carry their cells as QVariant, so both types used in addColumn and QFETCH are
// made known to the meta-type system.
Q_DECLARE_METATYPE(engine::Value)
Q_DECLARE_METATYPE(Bytes8)

namespace {

// The two codecs differ in how they write integers and in how strictly they read, so the tests run
// the same bytes through both and spell out where the results part.
const BridgeCodec uiCodec(BridgeSide::ui);
// Fields of the records in tag order, 141 to 157.
const std::array<int, 17> fieldCounts = {2, 2, 2, 4, 2, 7, 13, 13, 10, 10, 8, 2, 2, 18, 3, 6, 4};
const BridgeCodec nativeCodec(BridgeSide::native);

// An encoding that yields no message becomes an empty vector, which then fails the comparison with
// the expected bytes.
Bytes8 encode(const BridgeCodec &codec, const Value &value)
{
    return codec.encodeMessage(value).value_or(Bytes8{});
}

// Malformed bytes surface as engine::DecodingError, which the failure tests expect. A null Value
// is a normal result and not a sign of failure.
Value decode(const BridgeCodec &codec, const Bytes8 &bytes)
{
    return codec.decodeMessage(bytes);
}

// Spaced lower-case hex, so a failed comparison prints readable bytes, for example "81 03 01 00 00
// 00".
QByteArray hex(const Bytes8 &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))
        .toHex(' ');
}

Bytes8 fromHex(const char *text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text));
    return Bytes8(raw.begin(), raw.end());
}

// A record list as the UI side would send it, with one element swapped.
template<class R>
Value withElement(const R &record, std::size_t index, Value replacement)
{
    // The index is the field's position in the record, counted from 0. A position past the end
    // throws from at() instead of quietly testing an unchanged record.
    engine::ValueList list = toList(record);
    list.at(index) = std::move(replacement);
    return Value(std::move(list));
}

// A tag followed by any payload, bypassing the typed records; integers keep their own form.
Bytes8 tagged(std::uint8_t tag, const Value &payload)
{
    // The tag goes into the same writer as the payload, so the alignment padding in front of
    // doubles is counted from the start of the message, as in a real one. The native codec writes
    // the payload because the UI codec would widen a 32-bit integer to 64 bits, and the rows about
    // 32-bit input would then test something else.
    engine::ByteWriter writer;
    writer.putU8(tag);
    nativeCodec.writeValue(writer, payload);
    return writer.take();
}

// Turns the typed record into a Value, so records of different types can share one data column.
template<class R>
void addRecordRow(const char *name, const R &record)
{
    QTest::newRow(name) << toValue(record);
}

} // namespace

// Each slot ending in _data fills a table, and the slot of the same name runs once per row. The
// slots share only the two constant codecs, so their order does not matter.
class TestBridgeCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goldenBytes_data();
    void goldenBytes();
    void nativeWritesIntegersInTheirShortestForm();
    void roundTripEveryRecord_data();
    void roundTripEveryRecord();
    void enumerationIndexRange_data();
    void enumerationIndexRange();
    void enumerationInsideRecords();
    void recordListRules_data();
    void recordListRules();
    void zoomRangeWithAbsentMinimum();
    void lenientReaderTakesAnyTypedDataAsImageBytes();
    void truncatedMessagesFailCleanly();
    void deepNestingFailsCleanly_data();
    void deepNestingFailsCleanly();
    void moderateNestingStillReads();
    void equalityAndHash();
    void textForm();
    void channelNames_data();
    void channelNames();
};

// The first column names the golden file and the second holds the value whose UI-side encoding
// must equal it. Changing a value here means changing its file as well.
void TestBridgeCodec::goldenBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Value>("value");

    QTest::newRow("enum-hybrid") << "enum-hybrid" << toValue(PlatformMapKind::hybrid);
    QTest::newRow("colour-int64") << "colour-int64" << Value(std::int64_t{0xFF65A30D});
    // The value is a 32-bit 3, but the UI writer must still spend eight bytes on it.
    QTest::newRow("small-int-int64") << "small-int-int64" << Value(std::int32_t{3});
    QTest::newRow("coordinate-padding")
        << "coordinate-padding" << toValue(PlatformCoordinate{1.5, 2.5});
    // Starts from the full sample and takes the optional texts away, so the file shows how an
    // absent field is written in its place in the list: nulls keep the later fields at their
    // positions.
    PlatformAnnotation bare = samples::annotation("x");
    bare.title.reset();
    bare.subtitle.reset();
    bare.clusteringIdentifier.reset();
    bare.icon = PlatformAnnotationIcon{};
    QTest::newRow("annotation-nulls") << "annotation-nulls" << toValue(bare);
    QTest::newRow("camera-nested") << "camera-nested"
                                   << toValue(PlatformMapCamera{{1.0, -2.0}, 500.0, 0.0, 45.0});
    QTest::newRow("map-feature-nulls")
        << "map-feature-nulls"
        << toValue(PlatformMapFeature{PlatformMapFeatureType::territory, {0.0, 0.0}, {}, {}});
    QTest::newRow("zoom-range-unbounded")
        << "zoom-range-unbounded" << toValue(PlatformCameraZoomRange{});
    // Has the shape of a call's argument list: one annotation in the first list, an empty second
    // list, and an id in the third. It checks lists that hold records, nothing and plain text side
    // by side.
    QTest::newRow("update-annotations-message")
        << "update-annotations-message"
        << Value::list({Value(engine::ValueList{toValue(samples::annotation("a"))}),
                        Value(engine::ValueList{}), Value::list({Value("gone")})});
}

void TestBridgeCodec::goldenBytes()
{
    QFETCH(QString, file);
    QFETCH(Value, value);

    const Bytes8 bytes = encode(uiCodec, value);
    // A mismatch ends the row here, so the reads below always start from the golden bytes.
    QVERIFY2(golden::matches(file, bytes), qPrintable(file));
    // Both readers give back what was written.
    QCOMPARE(decode(uiCodec, bytes), value);
    // For the small-int-int64 row this also means that a 3 read from the eight-byte form compares
    // equal to the 32-bit 3 that went in.
    QCOMPARE(decode(nativeCodec, bytes), value);
}

// Here 81 is the enumeration tag 129, 03 marks a 32-bit integer, and 01 00 00 00 is index 1,
// lowest byte first.
void TestBridgeCodec::nativeWritesIntegersInTheirShortestForm()
{
    // The native writer leaves the form to the standard writer; the UI writer always uses type 4.
    QCOMPARE(hex(encode(nativeCodec, toValue(PlatformMapKind::hybrid))),
             QByteArray("81 03 01 00 00 00"));
    // The colour is 4284850957, above the 32-bit maximum of 2147483647, so even the shortest form
    // is type 4 with eight bytes.
    QCOMPARE(hex(encode(nativeCodec, Value(std::int64_t{0xFF65A30D}))),
             QByteArray("04 0d a3 65 ff 00 00 00 00"));
    // A one-element list holding -1: the value is sign-extended, so all eight bytes are ff.
    // Zero-filling the upper half would give 4294967295 instead.
    QCOMPARE(hex(encode(uiCodec, Value::list({Value(std::int32_t{-1})}))),
             QByteArray("0c 01 04 ff ff ff ff ff ff ff ff"));
    // And a native reader accepts the 32-bit index.
    QCOMPARE(decode(nativeCodec, fromHex("810301000000")), toValue(PlatformMapKind::hybrid));
    // The UI reader takes the short form too, although its own writer does not produce it. Without
    // this, enumerations written by the native side could not be read.
    QCOMPARE(decode(uiCodec, fromHex("810301000000")), toValue(PlatformMapKind::hybrid));
}

// Row names start with the record's tag, and each tag from 141 to 157 has at least one row. A new
// record needs a row here and an entry in fieldCounts.
void TestBridgeCodec::roundTripEveryRecord_data()
{
    QTest::addColumn<Value>("value");
    addRecordRow("141-coordinate", samples::coordinate());
    addRecordRow("142-span", samples::span());
    addRecordRow("143-region", samples::region());
    addRecordRow("144-camera", samples::camera());
    addRecordRow("145-point", samples::point());
    addRecordRow("146-icon-marker", samples::markerIcon());
    addRecordRow("146-icon-image", samples::imageIcon());
    addRecordRow("147-annotation", samples::annotation());
    addRecordRow("148-polyline", samples::polyline());
    // The full sample sets both optional lists; this copy drops them, so the null form of each is
    // read back as well.
    PlatformPolyline plain = samples::polyline();
    plain.lineDashPattern.reset();
    plain.gradientColorsArgb.reset();
    addRecordRow("148-polyline-no-optionals", plain);
    addRecordRow("149-polygon", samples::polygon());
    addRecordRow("150-circle", samples::circle());
    addRecordRow("151-tile-overlay", samples::tileOverlay());
    addRecordRow("152-poi-filter", samples::poiFilter());
    addRecordRow("153-zoom-range", samples::zoomRange());
    addRecordRow("154-configuration", samples::configuration());
    addRecordRow("154-configuration-bare", PlatformMapConfiguration{});
    addRecordRow("155-snapshot-options", samples::snapshotOptions());
    addRecordRow("156-creation-params", samples::creationParams());
    addRecordRow("157-map-feature", samples::mapFeature());
}

void TestBridgeCodec::roundTripEveryRecord()
{
    QFETCH(Value, value);
    // The cast proves that the value wraps a bridge record; the tag, hash and payload checks below
    // all go through this pointer into value.
    const auto *bridgeValue = dynamic_cast<const BridgeValue *>(value.asCustom());
    QVERIFY(bridgeValue);

    // Runs all four pairs of writer and reader, because bytes from either side must mean the same
    // to both.
    for (const BridgeCodec *writer : {&uiCodec, &nativeCodec}) {
        const Bytes8 bytes = encode(*writer, value);
        // The tag is the first byte of the message, ahead of the list of fields.
        QCOMPARE(bytes.front(), bridgeValue->tag());
        for (const BridgeCodec *reader : {&uiCodec, &nativeCodec}) {
            const Value back = decode(*reader, bytes);
            QCOMPARE(back, value);
            QCOMPARE(dynamic_cast<const BridgeValue *>(back.asCustom())->hash(),
                     bridgeValue->hash());
            // Writing the result again with the same writer must give identical bytes, which would
            // expose a detail lost in reading that equality overlooks.
            QCOMPARE(encode(*writer, back), bytes);
        }
    }
    // The record's list holds exactly one element per field.
    const Value payload = bridgeValue->payload();
    // The table starts at tag 141, so an annotation, tag 147, looks up entry 6 and must have 13
    // elements. A tag outside the table throws from at().
    QCOMPARE(int(payload.asList()->size()), fieldCounts.at(bridgeValue->tag() - 141));
}

void TestBridgeCodec::enumerationIndexRange_data()
{
    QTest::addColumn<Bytes8>("bytes");
    QTest::addColumn<Value>("expected"); // null: the UI side fails, the native side reads null
    QTest::addColumn<bool>("uiFails");

    // Builds a tag, the type byte 4 and the index in eight bytes, lowest first: idx64(129, 3)
    // gives 129, 4, 3 and seven zeros. The index is made unsigned before shifting, so -1 gives
    // eight bytes of 255.
    const auto idx64 = [](std::uint8_t tag, std::int64_t index) {
        Bytes8 b{tag, 4};
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(index) >> (8 * i)));
        return b;
    };
    // Index 2 is the last map kind, so this row and the next sit on either side of the upper
    // limit.
    QTest::newRow("kind-2") << idx64(129, 2) << toValue(PlatformMapKind::imagery) << false;
    QTest::newRow("kind-3") << idx64(129, 3) << Value() << true;
    QTest::newRow("kind-negative") << idx64(129, -1) << Value() << true;
    // The low 32 bits of this number are all zero. A reader that narrowed the index before
    // checking its range would see a valid 0.
    QTest::newRow("kind-int64-min")
        << idx64(129, std::numeric_limits<std::int64_t>::min()) << Value() << true;
    QTest::newRow("category-72")
        << idx64(137, 72) << toValue(PlatformPointOfInterestCategory::volleyball) << false;
    QTest::newRow("category-73") << idx64(137, 73) << Value() << true;
    // An index from the middle of the enumeration; a category inserted or left out before it would
    // shift the result even if both ends still matched.
    QTest::newRow("category-40")
        << idx64(137, 40) << toValue(PlatformPointOfInterestCategory::animalService) << false;
    QTest::newRow("feature-type-2")
        << idx64(140, 2) << toValue(PlatformMapFeatureType::physicalFeature) << false;
    // A tag followed by null reads as null on both sides without an error. The expected value
    // alone cannot tell this from a UI failure, hence the separate uiFails column.
    QTest::newRow("null-index") << Bytes8{132, 0} << Value() << false;
    QTest::newRow("int32-index") << Bytes8{133, 3, 2, 0, 0, 0} << toValue(PlatformLineCap::square)
                                 << false;
}

void TestBridgeCodec::enumerationIndexRange()
{
    QFETCH(Bytes8, bytes);
    QFETCH(Value, expected);
    QFETCH(bool, uiFails);

    QCOMPARE(decode(nativeCodec, bytes), expected);
    // The native side has already been checked above; only the UI side turns an index it does not
    // know into an error at the top level.
    if (uiFails)
        QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(uiCodec, bytes));
    else
        QCOMPARE(decode(uiCodec, bytes), expected);
}

void TestBridgeCodec::enumerationInsideRecords()
{
    // Complete encoded enumerations of ten bytes: tag, type 4 and eight index bytes. They have the
    // same length as the ones they replace, so nothing after them moves and only the index is at
    // fault.
    const Bytes8 kind3 = {129, 4, 3, 0, 0, 0, 0, 0, 0, 0};
    const Bytes8 category73 = {137, 4, 73, 0, 0, 0, 0, 0, 0, 0};

    // A required enumeration field out of range: malformed on both sides.
    {
        Bytes8 bytes = encode(uiCodec, toValue(PlatformPointOfInterestFilter{PlatformPOIMode::all, {}}));
        // 152, list(2), then the mode value: swap its index for 7.
        QCOMPARE(bytes[3], std::uint8_t{135});
        // Offsets 0 to 4 hold 152, 12, 2, 135 and 4, so offset 5 is the lowest byte of the index.
        bytes[5] = 7;
        QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(uiCodec, bytes));
        QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(nativeCodec, bytes));
    }
    // The optional category of a map feature: no category natively, an error on the UI side.
    {
        PlatformMapFeature feature = samples::mapFeature();
        Bytes8 bytes = encode(uiCodec, toValue(feature));
        const Bytes8 landmark = {137, 4, 56, 0, 0, 0, 0, 0, 0, 0};
        // The category follows a text of variable length, so its bytes are looked up by content:
        // tag 137 and index 56, the landmark of the sample.
        auto at = std::search(bytes.begin(), bytes.end(), landmark.begin(), landmark.end());
        QVERIFY(at != bytes.end());
        std::copy(category73.begin(), category73.end(), at);
        // Done only after encoding: the message must still contain a category, while the expected
        // record has none.
        feature.pointOfInterestCategory.reset();
        QCOMPARE(decode(nativeCodec, bytes), toValue(feature));
        QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(uiCodec, bytes));
    }
    // A polyline whose line cap is out of range is malformed natively too.
    {
        Bytes8 bytes = encode(uiCodec, toValue(samples::polyline()));
        const Bytes8 round = {133, 4, 1, 0, 0, 0, 0, 0, 0, 0};
        auto at = std::search(bytes.begin(), bytes.end(), round.begin(), round.end());
        QVERIFY(at != bytes.end());
        // Offset 2 within the item is the lowest index byte. It goes from 1 (round) to 3, one past
        // square, which is 2.
        at[2] = 3;
        QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(nativeCodec, bytes));
    }
    // A configuration whose kind reads as no value natively is malformed.
    {
        Bytes8 bytes = encode(uiCodec, toValue(PlatformMapConfiguration{}));
        // Confirms what is about to be overwritten: 154, 12 and 18 take the first three bytes, and
        // the kind follows as ten bytes with index 0. If the field order changed, this would fail
        // first.
        QCOMPARE(Bytes8(bytes.begin() + 3, bytes.begin() + 13),
                 (Bytes8{129, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
        std::copy(kind3.begin(), kind3.end(), bytes.begin() + 3);
        QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(nativeCodec, bytes));
        QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(uiCodec, bytes));
    }
}

// Each row starts from a valid record and breaks one thing, so a failure can be traced to a single
// rule. The expected value is null for input both sides must reject.
void TestBridgeCodec::recordListRules_data()
{
    QTest::addColumn<Bytes8>("bytes");
    QTest::addColumn<Value>("expected"); // null: both sides fail

    const PlatformCoordinate c{1.5, 2.5};
    // Three elements where two are needed: the reader takes the first two and leaves the rest.
    engine::ValueList longer = toList(c);
    longer.push_back(Value("extra"));
    QTest::newRow("extra-element-ignored") << tagged(141, Value(longer)) << toValue(c);

    // Being one element short is malformed: a missing position is not taken as a null field. The
    // zoom range row below shows the same for a record that allows null in its first field.
    engine::ValueList icon = toList(samples::markerIcon());
    icon.pop_back();
    QTest::newRow("icon-of-6-elements") << tagged(146, Value(icon)) << Value();
    QTest::newRow("zoom-range-of-1-element") << tagged(153, Value::list({Value()})) << Value();
    QTest::newRow("record-tag-then-null") << tagged(141, Value()) << Value();
    QTest::newRow("record-tag-then-string") << tagged(141, Value("1.5,2.5")) << Value();
    QTest::newRow("record-tag-then-typed-array")
        << tagged(141, Value(engine::Float64Array{1.5, 2.5})) << Value();
    // Doubles are not converted from integers: a 1 where 1.0 belongs is rejected.
    QTest::newRow("integer-in-double-field")
        << tagged(141, withElement(c, 0, Value(std::int32_t{1}))) << Value();
    QTest::newRow("required-null")
        << tagged(147, withElement(samples::annotation(), 0, Value())) << Value();
    // Position 3 is the title. Being optional allows null there, but not a value of another kind.
    QTest::newRow("optional-of-wrong-kind")
        << tagged(147, withElement(samples::annotation(), 3, Value(std::int32_t{5}))) << Value();
    QTest::newRow("null-element-in-list")
        << tagged(148, withElement(samples::polyline(), 1, Value::list({toValue(c), Value()})))
        << Value();
    // A point has two doubles just like a coordinate, but its tag is 145 and not 141, so the
    // record type decides and not the shape.
    QTest::newRow("wrong-record-in-list")
        << tagged(148,
                  withElement(samples::polyline(), 1, Value::list({toValue(samples::point())})))
        << Value();
    // Position 11 is the dash pattern. The numbers are right, but a typed array is a different
    // item from a list of doubles and is refused.
    QTest::newRow("typed-array-for-list-of-doubles")
        << tagged(148,
                  withElement(samples::polyline(), 11, Value(engine::Float64Array{4.0, 2.0})))
        << Value();
    // 0x200000FF is 536871167, which fits in 32 bits. The short form must give the same colour as
    // the sample's 64-bit field.
    QTest::newRow("int32-colour-accepted")
        << tagged(150, withElement(samples::circle(), 3, Value(std::int32_t{0x200000FF})))
        << toValue(samples::circle());
    // Enumeration tag 129 followed by a one-letter string: the index has to be an integer.
    QTest::newRow("enum-tag-then-string") << Bytes8{129, 7, 1, 'x'} << Value();
}

void TestBridgeCodec::recordListRules()
{
    QFETCH(Bytes8, bytes);
    QFETCH(Value, expected);

    for (const BridgeCodec *codec : {&uiCodec, &nativeCodec}) {
        // No row expects a successful null, so null can stand for failure here.
        if (expected.isNull())
            QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(*codec, bytes));
        else
            QCOMPARE(decode(*codec, bytes), expected);
    }
}

void TestBridgeCodec::zoomRangeWithAbsentMinimum()
{
    const Bytes8 bytes = tagged(153, Value::list({Value(), Value(5000.0)}));
    for (const BridgeCodec *codec : {&uiCodec, &nativeCodec}) {
        const Value value = decode(*codec, bytes);
        // The pointer leads into value, which therefore stays in a named variable while the fields
        // are checked.
        const auto *range = valueAs<PlatformCameraZoomRange>(value);
        QVERIFY(range);
        QVERIFY(!range->minCenterCoordinateDistance);
        QCOMPARE(range->maxCenterCoordinateDistance, std::optional<double>(5000.0));
    }
}

void TestBridgeCodec::lenientReaderTakesAnyTypedDataAsImageBytes()
{
    // Position 5 is the image bytes. The single integer 0x04030201 is stored lowest byte first, so
    // its raw bytes read 1, 2, 3, 4.
    const Bytes8 bytes = tagged(
        146, withElement(samples::imageIcon(), 5, Value(engine::Int32Array{0x04030201})));
    const Value value = decode(nativeCodec, bytes);
    const auto *icon = valueAs<PlatformAnnotationIcon>(value);
    QVERIFY(icon);
    QCOMPARE(icon->imageBytes, std::optional<Bytes>(Bytes{1, 2, 3, 4}));
    // The UI reader insists on a byte array in this field.
    QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(uiCodec, bytes));
}

void TestBridgeCodec::truncatedMessagesFailCleanly()
{
    const Bytes8 bytes = encode(uiCodec, toValue(samples::creationParams()));
    // Tries each non-empty prefix short of the whole message. All must fail, since the outer list
    // announces its element count before the elements and a cut always leaves something unread.
    for (std::size_t length = 1; length < bytes.size(); ++length) {
        const Bytes8 cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        for (const BridgeCodec *codec : {&uiCodec, &nativeCodec}) {
            bool failed = false;
            try {
                decode(*codec, cut);
            } catch (const engine::DecodingError &) {
                // Only the decoding error counts as a failure; another exception would leave the
                // test function instead of passing as a proper rejection.
                failed = true;
            }
            QVERIFY2(failed, qPrintable(QStringLiteral("length %1").arg(length)));
        }
    }
}

// Each unit opens one more level and leaves the next value to the unit after it; the tail is a
// null that ends the innermost level.
void TestBridgeCodec::deepNestingFailsCleanly_data()
{
    QTest::addColumn<Bytes8>("unit");
    QTest::addColumn<Bytes8>("tail");
    QTest::newRow("record-tags") << Bytes8{155} << Bytes8{0};
    QTest::newRow("one-element-lists") << Bytes8{12, 1} << Bytes8{0};
    // A map with one entry whose key is null, so the value is the next map.
    QTest::newRow("maps") << Bytes8{13, 1, 0} << Bytes8{0};
    // A region whose list announces two elements, the first being the next region. This drives the
    // nesting through the record reader as well as the list reader.
    QTest::newRow("region-records") << Bytes8{143, 12, 2} << Bytes8{0};
}

void TestBridgeCodec::deepNestingFailsCleanly()
{
    QFETCH(Bytes8, unit);
    QFETCH(Bytes8, tail);

    // For example, nested(2) with the map unit gives 13, 1, 0, 13, 1, 0 and then the tail.
    const auto nested = [&](int depth) {
        Bytes8 bytes;
        for (int i = 0; i < depth; ++i)
            bytes.insert(bytes.end(), unit.begin(), unit.end());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    // Deep enough to exhaust the stack if nesting were unbounded; each level is 1 to 3 bytes.
    const Bytes8 deep = nested(200000);
    for (const BridgeCodec *codec : {&uiCodec, &nativeCodec}) {
        // The error has to come from a depth check made on the way down, before the stack runs
        // out. The same codec then reads a nested message, which would fail if the depth were
        // still counted from the aborted read.
        QVERIFY_THROWS_EXCEPTION(engine::DecodingError, decode(*codec, deep));
        // A failed read leaves nothing behind: a well-formed message still reads.
        QCOMPARE(decode(*codec, encode(*codec, toValue(samples::creationParams()))),
                 toValue(samples::creationParams()));
    }
}

void TestBridgeCodec::moderateNestingStillReads()
{
    // The nesting limit sits far above what the bridge sends: 100 levels still read.
    Bytes8 bytes;
    for (int i = 0; i < 100; ++i)
        bytes.insert(bytes.end(), {12, 1});
    bytes.push_back(0);
    // The bytes contain no bridge tags, so the plain standard codec can supply the expected nested
    // value.
    for (const BridgeCodec *codec : {&uiCodec, &nativeCodec})
        QCOMPARE(decode(*codec, bytes), engine::StandardMessageCodec().decodeMessage(bytes));
}

void TestBridgeCodec::equalityAndHash()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Strips the reference and const from the argument type, so std::hash is looked up for the
    // record itself.
    const auto hashOf = [](const auto &r) { return std::hash<std::decay_t<decltype(r)>>{}(r); };

    // Ordinary comparison says NaN differs from itself, so records with a NaN could not be found
    // again in a hash container. Here any NaN equals any other, even with the opposite sign bit,
    // and the hashes must agree too.
    const PlatformMapCamera a{{1.0, 2.0}, 100.0, nan, 0.0};
    const PlatformMapCamera b{{1.0, 2.0}, 100.0, -nan, 0.0};
    QVERIFY(a == b);
    QCOMPARE(hashOf(a), hashOf(b));
    // NaN must still differ from an ordinary number.
    QVERIFY(!(a == PlatformMapCamera{{1.0, 2.0}, 100.0, 0.0, 0.0}));

    // The two zeros compare equal but have different bits, so hashing the raw bits would break the
    // rule that equal records have equal hashes.
    const PlatformCoordinate plusZero{0.0, 5.0};
    const PlatformCoordinate minusZero{-0.0, 5.0};
    QVERIFY(plusZero == minusZero);
    QCOMPARE(hashOf(plusZero), hashOf(minusZero));

    PlatformPolyline p1 = samples::polyline();
    PlatformPolyline p2 = samples::polyline();
    // The same NaN rule has to hold inside an optional list, where a plain vector comparison would
    // report a difference.
    p1.lineDashPattern = std::vector<double>{4.0, nan};
    p2.lineDashPattern = std::vector<double>{4.0, nan};
    QVERIFY(p1 == p2);
    QCOMPARE(hashOf(p1), hashOf(p2));
    p2.lineDashPattern.reset();
    QVERIFY(!(p1 == p2));

    PlatformPolygon g1 = samples::polygon();
    PlatformPolygon g2 = samples::polygon();
    // Order counts: the same rings in another order make a different polygon, and swapping them
    // back restores equality.
    std::swap(g2.interiorPolygons[0], g2.interiorPolygons[1]);
    QVERIFY(!(g1 == g2));
    std::swap(g2.interiorPolygons[0], g2.interiorPolygons[1]);
    QVERIFY(g1 == g2);

    // Deep at every level: a nested icon that differs makes the annotations differ.
    PlatformAnnotation n1 = samples::annotation();
    PlatformAnnotation n2 = samples::annotation();
    QCOMPARE(hashOf(n1), hashOf(n2));
    n2.icon.glyphTintArgb = 0xFF000000;
    QVERIFY(!(n1 == n2));

    // Two record types with the same fields never compare equal as values.
    QVERIFY(toValue(PlatformCoordinate{1, 2}) != toValue(PlatformPoint{1, 2}));
    // The NaN rule must also survive the wrapping in a Value.
    QVERIFY(toValue(PlatformCoordinate{nan, 2}) == toValue(PlatformCoordinate{nan, 2}));
}

void TestBridgeCodec::textForm()
{
    // Whole numbers keep their decimal part, so -2 is shown as -2.0.
    QCOMPARE(QString::fromStdString(valueText(PlatformCoordinate{1.5, -2.0})),
             QStringLiteral("PlatformCoordinate(latitude: 1.5, longitude: -2.0)"));
    QCOMPARE(QString::fromStdString(enumText(PlatformUserTrackingMode::followWithHeading)),
             QStringLiteral("PlatformUserTrackingMode.followWithHeading"));
    // Nested records and enumerations are written in full, and an absent optional field appears as
    // null instead of being left out.
    QCOMPARE(QString::fromStdString(
                 valueText(PlatformMapFeature{PlatformMapFeatureType::territory, {0, 0}, {}, {}})),
             QStringLiteral("PlatformMapFeature(featureType: PlatformMapFeatureType.territory, "
                            "coordinate: PlatformCoordinate(latitude: 0.0, longitude: 0.0), "
                            "title: null, pointOfInterestCategory: null)"));
    // The last name of each long enumeration lines up with its last value.
    QCOMPARE(QString::fromStdString(enumText(PlatformPointOfInterestCategory::zoo)),
             QStringLiteral("PlatformPointOfInterestCategory.zoo"));
    QCOMPARE(QString::fromStdString(enumText(PlatformPointOfInterestCategory::volleyball)),
             QStringLiteral("PlatformPointOfInterestCategory.volleyball"));
}

// Both sides must arrive at the same channel name, or a message finds no handler. These rows pin
// the exact text, including the dot that joins the suffix; the no-suffix rows end at the method
// without one.
void TestBridgeCodec::channelNames_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const auto s = [](const std::string &text) { return QString::fromStdString(text); };

    QTest::newRow("host-view-3") << s(hostApiChannelName("initialize", "3"))
                                 << "dev.weft.relay.cartobridge.MapKitHostApi.initialize.3";
    QTest::newRow("host-view-0") << s(hostApiChannelName("dispose", "0"))
                                 << "dev.weft.relay.cartobridge.MapKitHostApi.dispose.0";
    QTest::newRow("host-no-suffix") << s(hostApiChannelName("setCenter", ""))
                                    << "dev.weft.relay.cartobridge.MapKitHostApi.setCenter";
    QTest::newRow("weft-view-12") << s(weftApiChannelName("onMapTap", "12"))
                                  << "dev.weft.relay.cartobridge.MapKitWeftApi.onMapTap.12";
    QTest::newRow("weft-no-suffix") << s(weftApiChannelName("onCameraIdle", ""))
                                    << "dev.weft.relay.cartobridge.MapKitWeftApi.onCameraIdle";
    // Spot checks of the first, seventeenth and last names: an entry added or removed between them
    // shifts at least one and fails the row.
    QTest::newRow("host-method-order")
        << s(std::string(hostMethodNames.front()) + "," + std::string(hostMethodNames[16]) + ","
             + std::string(hostMethodNames.back()))
        << "initialize,takeSnapshot,dispose";
    QTest::newRow("callback-order")
        << s(std::string(callbackNames.front()) + "," + std::string(callbackNames[9]) + ","
             + std::string(callbackNames.back()))
        << "onCameraMoveStarted,onCalloutTap,onDidFailToLocateUser";
}

void TestBridgeCodec::channelNames()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Runs with a core application only, so the tests need no display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBridgeCodec)
#include "tst_bridgecodec.moc"
