#include "engine/standardmessagecodec.h"
#include "tests/engine/enginetest.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace engine;

namespace {

Value record(int i)
{
    return Value::map({
        {Value("id"), Value(std::int64_t(1000 + i))},
        {Value("name"), Value("A name long enough to leave the small-string buffer " + std::to_string(i))},
        {Value("tags"), Value::list({Value("museum"), Value::list({Value(i), Value(2.5)})})},
    });
}

Value records(int count)
{
    ValueList items;
    for (int i = 0; i < count; ++i)
        items.push_back(record(i));
    return Value(std::move(items));
}

// Keeps a decoded value (here a list read from the same message) inside a custom value.
class Kept final : public CustomValue
{
public:
    explicit Kept(Value value) : held(std::move(value)) { ++alive; }
    ~Kept() override { --alive; }
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;
    int typeTag() const override { return 200; }
    bool equals(const CustomValue &other) const override
    {
        return static_cast<const Kept &>(other).held == held;
    }
    Value held;
    static inline std::atomic<int> alive{0};
};

class KeepingCodec final : public StandardMessageCodec
{
public:
    Value readOfType(uint8_t type, ByteReader &reader) const override
    {
        if (type != 200)
            return StandardMessageCodec::readOfType(type, reader);
        Value payload = readValue(reader);
        return Value(std::make_shared<const Kept>(std::move(payload)));
    }

protected:
    bool writeCustom(ByteWriter &writer, const Value &value) const override
    {
        const auto *kept = dynamic_cast<const Kept *>(value.asCustom());
        if (!kept)
            return false;
        writer.putU8(200);
        writeValue(writer, kept->held);
        return true;
    }
};

Value kept(Value value)
{
    return Value(std::make_shared<const Kept>(std::move(value)));
}

// Decodes from a buffer that is overwritten and freed before the value is used.
Value decodeFromScratch(const Value &value, const StandardMessageCodec &codec = StandardMessageCodec())
{
    std::vector<uint8_t> bytes = *codec.encodeMessage(value);
    Value decoded = codec.decodeMessage(bytes);
    std::fill(bytes.begin(), bytes.end(), 0xAB);
    return decoded;
}

} // namespace

// The lists and maps of a decoded message share one arena; these check that the tree and
// everything copied out of it stay whole whatever is destroyed first.
class ValueArenaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodedTreeOutlivesItsMessage_data();
    void decodedTreeOutlivesItsMessage();
    void copiesLeaveTheArena();
    void decodedRootCanBeReplaced();
    void truncatedTreeThrows();
    void stringsOfEverySize_data();
    void stringsOfEverySize();
    void customValuesKeepWhatTheyRead();
    void customValuesInsideTheTreeAreReleased();
    void keptMemoryServesOnlyTheNextMessage();
    void treesGoAcrossThreads();
};

void ValueArenaTest::decodedTreeOutlivesItsMessage_data()
{
    QTest::addColumn<Value>("value");
    QTest::newRow("one-map") << record(7);
    // Fits the first chunk.
    QTest::newRow("few-records") << records(20);
    // Past the size where chunks are mapped in large pages.
    QTest::newRow("many-records") << records(20000);
    // Containers far larger than their bytes: the arena needs further chunks.
    ValueList nested;
    for (int i = 0; i < 5000; ++i)
        nested.push_back(Value::list({Value::list({Value(i)})}));
    QTest::newRow("lists-of-lists") << Value(std::move(nested));
    // Records of which a few hold memory of their own, at several depths.
    ValueList mixed;
    for (int i = 0; i < 3000; ++i) {
        Value extra = i % 7 == 0   ? Value(ByteArray(40, std::uint8_t(i)))
                      : i % 11 == 0 ? Value::list({Value::map({{Value("deep"), Value(Int32Array{i, 2})}})})
                                    : Value(std::string(30, 'z'));
        mixed.push_back(Value::map({{Value("id"), Value(i)}, {Value("extra"), std::move(extra)}, {Value("r"), record(i)}}));
    }
    QTest::newRow("some-records-own-memory") << Value(std::move(mixed));
}

void ValueArenaTest::decodedTreeOutlivesItsMessage()
{
    QFETCH(Value, value);
    QCOMPARE(decodeFromScratch(value), value);
}

void ValueArenaTest::copiesLeaveTheArena()
{
    const Value expected = records(300);
    ValueList copiedList;
    Value copiedRecord;
    ValueMap copiedMap;
    {
        const Value decoded = decodeFromScratch(expected);
        QVERIFY(arenaOf(*decoded.asList()));
        copiedList = *decoded.asList();
        copiedRecord = (*decoded.asList())[42];
        copiedMap = *(*decoded.asList())[43].asMap();
        QVERIFY(!arenaOf(ValueList(*decoded.asList())));
        QVERIFY(!arenaOf(*copiedRecord.asMap()));
        QVERIFY(!arenaOf(copiedMap));
    }
    // The decoded tree and its arena are gone; the copies are whole and can grow.
    QCOMPARE(Value(copiedList), expected);
    QCOMPARE(copiedRecord, record(42));
    copiedMap.emplace_back(Value("extra"), Value(true));
    QCOMPARE(copiedMap.size(), size_t(4));
    QCOMPARE(copiedMap[1].second, *record(43).find(Value("name")));
}

void ValueArenaTest::decodedRootCanBeReplaced()
{
    Value first = decodeFromScratch(records(50));
    Value second = decodeFromScratch(records(60));
    first = second;
    second = Value();
    QCOMPARE(first, records(60));
    Value moved = std::move(first);
    first = decodeFromScratch(records(3));
    QCOMPARE(moved, records(60));
    QCOMPARE(first, records(3));
}

void ValueArenaTest::truncatedTreeThrows()
{
    const StandardMessageCodec codec;
    std::vector<uint8_t> bytes = *codec.encodeMessage(records(100));
    // Cut inside the last record: what was read so far goes with its arena (leak checks see it).
    bytes.resize(bytes.size() - 10);
    QVERIFY_THROWS_EXCEPTION(DecodingError, codec.decodeMessage(bytes));
    // The codec keeps no state: the whole message still reads afterwards.
    QCOMPARE(decodeFromScratch(records(100)), records(100));
}

void ValueArenaTest::stringsOfEverySize_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << 0;
    QTest::newRow("one") << 1;
    // The longest text kept inside the value, and the shortest kept apart.
    QTest::newRow("16") << 16;
    QTest::newRow("17") << 17;
    QTest::newRow("300") << 300;
    // Past the two-byte size field.
    QTest::newRow("70000") << 70000;
}

// A string alone, in a list and as a map key reads back whole, and what is copied or moved
// out of the decoded tree outlives it.
void ValueArenaTest::stringsOfEverySize()
{
    QFETCH(int, length);
    std::string text(size_t(length), 'a');
    for (int i = 0; i < length; ++i)
        text[size_t(i)] = char('a' + i % 26);
    const Value expected = Value::list({Value(text), Value::map({{Value(text), Value(text)}}), Value(1)});

    const Value alone = decodeFromScratch(Value(text));
    QCOMPARE(alone.asString(), std::optional<std::string_view>(text));

    Value copied;
    Value movedKey;
    {
        Value decoded = decodeFromScratch(expected);
        QCOMPARE(decoded, expected);
        copied = (*decoded.asList())[0];
        Value entryKey = (*(*decoded.asList())[1].asMap())[0].first;
        movedKey = std::move(entryKey);
        QCOMPARE(decoded.debugString(), expected.debugString());
    }
    QCOMPARE(copied.asString(), std::optional<std::string_view>(text));
    QCOMPARE(movedKey.asString(), std::optional<std::string_view>(text));
    QVERIFY(copied == Value(text) && movedKey == copied);
}

void ValueArenaTest::customValuesKeepWhatTheyRead()
{
    const KeepingCodec codec;
    const Value inner = records(40);
    const Value expected = Value::list({kept(inner), Value("a string long enough to be kept apart")});
    std::shared_ptr<const CustomValue> survivor;
    {
        const Value decoded = decodeFromScratch(expected, codec);
        QCOMPARE(decoded, expected);
        survivor = (*decoded.asList())[0].customPointer();
    }
    // The list held by the custom value was read into the message's arena, and outlives the
    // rest of the tree.
    QVERIFY(survivor);
    QCOMPARE(static_cast<const Kept &>(*survivor).held, inner);
}

// Decoded containers whose content holds nothing of its own are not destroyed one by one;
// these are: every custom value deep in the tree is destroyed with it.
void ValueArenaTest::customValuesInsideTheTreeAreReleased()
{
    const KeepingCodec codec;
    const int aliveBefore = Kept::alive;
    ValueList items;
    for (int i = 0; i < 500; ++i) {
        Value inner = i % 9 == 0 ? Value::list({Value::map({{Value("k"), kept(Value::list({Value(i)}))}})}) : Value(i);
        items.push_back(Value::map({{Value("id"), Value(i)}, {Value("inner"), std::move(inner)}, {Value("r"), record(i)}}));
    }
    const Value expected(std::move(items));
    const int withExpected = Kept::alive;
    QCOMPARE(withExpected - aliveBefore, 56);
    {
        const Value decoded = decodeFromScratch(expected, codec);
        QCOMPARE(decoded, expected);
        QCOMPARE(Kept::alive - withExpected, 56);
    }
    QCOMPARE(Kept::alive, withExpected);
}

// The memory of a large tree is kept for the next large message once the tree is gone, never
// while any part of it is in use (the sanitizer build sees a kept chunk as unusable).
void ValueArenaTest::keptMemoryServesOnlyTheNextMessage()
{
    const Value first = records(20000);
    const Value second = records(30000);
    Value copied;
    Value a = decodeFromScratch(first);
    Value b = decodeFromScratch(second);
    copied = (*a.asList())[123];
    a = Value();
    // May take what the first tree left.
    Value c = decodeFromScratch(first);
    QCOMPARE(b, second);
    b = Value();
    Value d = decodeFromScratch(second);
    QCOMPARE(c, first);
    QCOMPARE(d, second);
    QCOMPARE(copied, record(123));
    c = Value();
    d = Value();
    QCOMPARE(decodeFromScratch(first), first);
}

// Trees are handed to other threads and given back there while this thread decodes more.
void ValueArenaTest::treesGoAcrossThreads()
{
    const Value expected = records(20000);
    std::vector<Value> decoded;
    for (int i = 0; i < 4; ++i)
        decoded.push_back(decodeFromScratch(expected));
    std::atomic<int> whole{0};
    std::vector<std::thread> threads;
    for (Value &tree : decoded) {
        threads.emplace_back([&whole, &expected, tree = std::move(tree)]() mutable {
            // A copy taken there, then the tree goes on that thread.
            const Value copy = (*tree.asList())[7];
            if (tree == expected)
                ++whole;
            tree = Value();
            if (copy == record(7))
                ++whole;
        });
    }
    for (int i = 0; i < 4; ++i)
        QCOMPARE(decodeFromScratch(expected), expected);
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(whole.load(), 8);
}

QTEST_APPLESS_MAIN(ValueArenaTest)
#include "tst_valuearena.moc"
