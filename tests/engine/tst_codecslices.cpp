#include "engine/slicethresholds.h"
#include "engine/standardmessagecodec.h"
#include "tests/engine/enginetest.h"
#include "tests/engine/pointcodec.h"

#include <QtTest>

#include <atomic>
#include <limits>
#include <thread>

using namespace engine;
using enginetest::Point;
using enginetest::PointCodec;

namespace {

// While it lives, the codec writes and reads every message on the calling thread alone: the
// reference the sliced paths are held to.
class OneThread
{
public:
    OneThread() : m_saved(sliceThresholds())
    {
        setSliceThresholds({std::numeric_limits<size_t>::max(), std::numeric_limits<size_t>::max()});
    }
    ~OneThread() { setSliceThresholds(m_saved); }
    OneThread(const OneThread &) = delete;
    OneThread &operator=(const OneThread &) = delete;

private:
    SliceThresholds m_saved;
};

// A value written as a whole message of its own inside the outer one: writing it codes a
// message from whatever thread writes the outer one.
class Inner final : public CustomValue
{
public:
    explicit Inner(Value held) : held(std::move(held)) { }
    int typeTag() const override { return 150; }
    bool equals(const CustomValue &other) const override { return static_cast<const Inner &>(other).held == held; }
    Value held;
};

// Points (their doubles aligned from the message start) and integers as the point codec
// writes them, inner messages under byte 150.
class TestCodec final : public PointCodec
{
public:
    Value readOfType(uint8_t type, ByteReader &reader) const override
    {
        if (type != 150)
            return PointCodec::readOfType(type, reader);
        const Value bytes = readValue(reader);
        if (!bytes.asBytes())
            throw DecodingError("inner message without bytes");
        return Value(std::make_shared<Inner>(StandardMessageCodec().decodeMessage(*bytes.asBytes())));
    }

protected:
    bool writeCustom(ByteWriter &writer, const Value &value) const override
    {
        if (const auto *inner = dynamic_cast<const Inner *>(value.asCustom())) {
            writer.putU8(150);
            writeValue(writer, Value(*StandardMessageCodec().encodeMessage(inner->held)));
            return true;
        }
        return PointCodec::writeCustom(writer, value);
    }
};

std::string text(int length)
{
    std::string out(size_t(length), 'a');
    for (int i = 0; i < length; ++i)
        out[size_t(i)] = char('a' + (i * 7 + length) % 26);
    return out;
}

Value record(int i)
{
    return Value::map({
        {Value("id"), Value(std::int64_t(1000 + i))},
        {Value("name"), Value(text(i % 41))},
        {Value("at"), Value(38.5 + i)},
        {Value("tags"), Value::list({Value("museum"), Value(i % 3 == 0)})},
    });
}

template<typename Make>
Value listOf(int count, Make make)
{
    ValueList items;
    for (int i = 0; i < count; ++i)
        items.push_back(make(i));
    return Value(std::move(items));
}

// Values whose segments start at every offset modulo 8, with padding before their first aligned
// field or none.
Value mixed(int i)
{
    switch (i % 8) {
    case 0:
        return record(i);
    case 1:
        return listOf(i % 4, [](int j) { return Value::map({{Value(j), Value(text(j * 5))}}); });
    case 2:
        return Value(Float64Array(size_t(i % 3), 0.25 * i));
    case 3:
        return Value(text(i % 23));
    case 4:
        return Value(Int32Array(size_t(i % 5), i));
    case 5:
        return Value();
    case 6:
        return Value::list({Value::list({Value::list({Value(i), Value(Float32Array{1.5f})})})});
    default:
        return Value(i % 2 == 0);
    }
}

QByteArray outcome(const StandardMessageCodec &codec, const std::vector<uint8_t> &bytes)
{
    try {
        return "read: " + QByteArray::fromStdString(codec.decodeMessage(bytes).debugString());
    } catch (const DecodingError &error) {
        return QByteArray("failed: ") + error.what();
    }
}

// Where two messages first differ, for a readable failure.
QByteArray firstDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return "same";
    return "differ at byte " + QByteArray::number(qulonglong(at)) + " of " + QByteArray::number(qulonglong(a.size()))
        + " and " + QByteArray::number(qulonglong(b.size()));
}

} // namespace

// Long lists and maps are written and read in slices on several threads. Here the thresholds
// are low enough that small messages take those paths; each must give what one thread gives.
class CodecSlicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameAsOneThread_data();
    void sameAsOneThread();
    void faultsFailAsOnOneThread_data();
    void faultsFailAsOnOneThread();
    void callsFromSeveralThreads();
    void callsFromInsideSlices();
};

void CodecSlicesTest::initTestCase()
{
    setSliceThresholds({16, 0});
}

void CodecSlicesTest::sameAsOneThread_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<bool>("custom");

    QTest::newRow("list-of-maps") << listOf(300, record) << false;
    ValueMap lists;
    for (int i = 0; i < 200; ++i) {
        lists.emplace_back(Value("k" + std::to_string(i)),
                           listOf(i % 6, [i](int j) { return j % 2 ? Value(0.5 * i) : Value(text(i % 19 + j)); }));
    }
    QTest::newRow("map-of-lists") << Value(std::move(lists)) << false;
    QTest::newRow("mixed-nesting") << listOf(400, mixed) << false;
    QTest::newRow("byte-arrays") << listOf(250, [](int i) {
        return Value::map({
            {Value("blob"), Value(ByteArray(size_t(i % 37), uint8_t(i)))},
            {Value("longs"), Value(Int64Array(size_t(i % 3), i))},
            {Value("floats"), Value(Float32Array(size_t(i % 4), 0.5f))},
            {Value(ByteArray{1, 2, uint8_t(i)}), Value(Float64Array(size_t(i % 2), 1.0 / (i + 1)))},
        });
    }) << false;
    QTest::newRow("custom-values") << listOf(300, [](int i) {
        if (i % 3 == 0)
            return Value(std::make_shared<Point>(i, -i));
        return Value::map({{Value(text(i % 9)), Value(std::make_shared<Point>(0.5, i))}, {Value("n"), Value(i)}});
    }) << true;
    // Far more tree than bytes: the slices outgrow the memory made for the message and take
    // more at the same time.
    QTest::newRow("outgrows-its-memory") << listOf(6000, [](int i) { return Value::list({Value(i % 2 == 0)}); }) << false;
    QTest::newRow("long-text") << listOf(200, [](int i) { return Value(text(200 + i * 13)); }) << false;
}

void CodecSlicesTest::sameAsOneThread()
{
    QFETCH(Value, value);
    QFETCH(bool, custom);
    const StandardMessageCodec plain;
    const TestCodec withCustom;
    const StandardMessageCodec &codec = custom ? withCustom : plain;

    std::vector<uint8_t> expected;
    Value expectedTree;
    {
        const OneThread one;
        expected = *codec.encodeMessage(value);
        expectedTree = codec.decodeMessage(expected);
    }
    QCOMPARE(expectedTree, value);

    const std::vector<uint8_t> written = *codec.encodeMessage(value);
    QCOMPARE(firstDifference(written, expected), QByteArray("same"));
    const Value decoded = codec.decodeMessage(expected);
    QCOMPARE(decoded, expectedTree);
    // Integer widths and the order of map entries too.
    QCOMPARE(decoded.debugString(), expectedTree.debugString());
    QCOMPARE(firstDifference(*codec.encodeMessage(decoded), expected), QByteArray("same"));
}

void CodecSlicesTest::faultsFailAsOnOneThread_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("element");
    QTest::addColumn<bool>("fails");

    constexpr int last = 399;
    const struct
    {
        const char *name;
        bool fails;
    } faults[] = {
        {"unknown-type", true},
        {"custom-type", true},
        {"truncated", true},
        {"text-longer-than-it-is", true},
        {"map-longer-than-it-is", true},
        {"nested-too-deep", true},
        {"nested-to-the-limit", false},
    };
    for (const auto &fault : faults) {
        for (const auto &[where, element] : {std::pair{"first", 0}, std::pair{"middle", 200}, std::pair{"last", last}})
            QTest::addRow("%s-in-%s-slice", fault.name, where) << QByteArray(fault.name) << element << fault.fails;
    }
    QTest::newRow("trailing-bytes") << QByteArray("trailing-bytes") << last << true;
}

// A list of 400 small maps, built element by element so that one can be spoiled in place.
void CodecSlicesTest::faultsFailAsOnOneThread()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, element);
    QFETCH(bool, fails);
    const StandardMessageCodec codec;
    const int count = 400;
    std::vector<uint8_t> bytes{StandardMessageCodec::List, 254, uint8_t(count & 0xFF), uint8_t(count >> 8)};
    for (int i = 0; i < count; ++i) {
        // Nothing here is aligned: each element's bytes are the same wherever it lies.
        std::vector<uint8_t> one = *codec.encodeMessage(
            Value::map({{Value("id"), Value(std::int32_t(i))}, {Value("name"), Value(text(i % 40))}}));
        if (i == element) {
            if (fault == "unknown-type") {
                one[0] = 5;
            } else if (fault == "custom-type") {
                one[0] = 200;
            } else if (fault == "truncated") {
                one.resize(one.size() / 2);
            } else if (fault == "text-longer-than-it-is") {
                // The size of the name's text (after "id", its int32 and "name").
                one[18] = 250;
            } else if (fault == "map-longer-than-it-is") {
                one[1] = 3;
            } else if (fault == "nested-too-deep" || fault == "nested-to-the-limit") {
                // Inside the top list: one list fewer than a message of its own allows.
                const size_t lists = StandardMessageCodec::kMaxDepth - (fault == "nested-too-deep" ? 1 : 2);
                one.clear();
                for (size_t d = 0; d < lists; ++d)
                    one.insert(one.end(), {StandardMessageCodec::List, 1});
                one.push_back(StandardMessageCodec::Null);
            }
        }
        bytes.insert(bytes.end(), one.begin(), one.end());
        if (i == element && fault == "truncated")
            break;
    }
    if (fault == "trailing-bytes")
        bytes.push_back(0);

    QByteArray expected;
    {
        const OneThread one;
        expected = outcome(codec, bytes);
    }
    QCOMPARE(expected.startsWith("failed"), fails);
    QCOMPARE(outcome(codec, bytes), expected);
}

void CodecSlicesTest::callsFromSeveralThreads()
{
    const StandardMessageCodec codec;
    std::vector<Value> values;
    std::vector<std::vector<uint8_t>> messages;
    {
        const OneThread one;
        for (int t = 0; t < 4; ++t) {
            values.push_back(t % 2 ? listOf(1500 + t, record) : listOf(900 + t, mixed));
            messages.push_back(*codec.encodeMessage(values.back()));
        }
    }
    std::atomic<int> same{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < values.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                if (*codec.encodeMessage(values[t]) == messages[t])
                    ++same;
                if (codec.decodeMessage(messages[t]) == values[t])
                    ++same;
            }
        });
    }
    for (int round = 0; round < 5; ++round)
        QCOMPARE(codec.decodeMessage(messages[0]), values[0]);
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(same.load(), int(values.size()) * 5 * 2);
}

// The slices of a message write values that code whole messages of their own, on the pool's
// threads, and those are long enough to be written in slices again.
void CodecSlicesTest::callsFromInsideSlices()
{
    const TestCodec codec;
    const Value value = listOf(64, [](int i) {
        return Value::map({{Value("inner"), Value(std::make_shared<Inner>(listOf(40 + i, record)))}, {Value("i"), Value(i)}});
    });
    std::vector<uint8_t> expected;
    {
        const OneThread one;
        expected = *codec.encodeMessage(value);
    }
    QCOMPARE(firstDifference(*codec.encodeMessage(value), expected), QByteArray("same"));
    QCOMPARE(codec.decodeMessage(expected), value);
}

QTEST_APPLESS_MAIN(CodecSlicesTest)
#include "tst_codecslices.moc"
