#include "engine/standardmessagecodec.h"

#include "engine/slicepool.h"
#include "engine/slicethresholds.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

namespace engine {

MessageCodec::~MessageCodec() = default;

namespace {

template<typename T, typename Put>
void writeArray(ByteWriter &writer, uint8_t type, size_t alignment, const std::vector<T> &items,
                Put put)
{
    writer.putU8(type);
    writer.putSize(items.size());
    writer.alignTo(alignment);
    for (const T &item : items)
        put(writer, item);
}

template<typename T, typename Get>
std::vector<T> readArray(ByteReader &reader, size_t alignment, Get get)
{
    const size_t count = reader.readSize();
    reader.alignTo(alignment);
    // Check the whole extent before allocating, so a huge size cannot exhaust memory.
    if (count > reader.remaining() / sizeof(T))
        throw DecodingError("array of " + std::to_string(count) + " elements runs past the end");
    std::vector<T> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(get(reader));
    return out;
}

constexpr size_t sizeFieldLength(size_t size)
{
    return size < 254 ? 1 : size <= 0xFFFF ? 3 : 5;
}

constexpr size_t alignUp(size_t offset, size_t alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

template<typename T>
size_t arrayEnd(const std::vector<T> &items, size_t offset)
{
    return alignUp(offset + 1 + sizeFieldLength(items.size()), sizeof(T)) + items.size() * sizeof(T);
}

} // namespace

namespace {

// Measured on a list of records: at 1 MB its slices were coded no faster than the whole on
// one thread, at 2 MB in half the time.
std::atomic<size_t> g_sliceElements{2048};
std::atomic<size_t> g_sliceBytes{size_t(3) << 19};

// Slices of a long list or map: a few per thread, so that a thread held up by others' work
// leaves its share to the rest, and not so many that each is small.
size_t sliceCount(size_t count, const SlicePool &pool)
{
    const size_t leastPerSlice = std::max<size_t>(1, g_sliceElements.load(std::memory_order_relaxed) / 8);
    return std::clamp<size_t>(count / leastPerSlice, 2, 4 * (pool.helpers() + 1));
}

bool longEnough(size_t count)
{
    return count >= g_sliceElements.load(std::memory_order_relaxed);
}

// The memory of the segments of the last long messages written, for the next ones: fresh memory
// costs a page fault and the system's clearing per page, which was most of writing a segment.
// Up to 64 MiB are kept, as the heap keeps free memory of its own.
class SpareBuffers
{
public:
    static SpareBuffers &instance()
    {
        // Never destroyed: segments may be written while the process exits.
        static auto *spares = new SpareBuffers;
        return *spares;
    }

    std::vector<uint8_t> take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_buffers.empty())
            return {};
        std::vector<uint8_t> buffer = std::move(m_buffers.back());
        m_buffers.pop_back();
        m_bytes -= buffer.capacity();
        return buffer;
    }

    void giveBack(std::vector<uint8_t> buffer)
    {
        constexpr size_t kMostBytes = size_t(64) << 20;
        const std::lock_guard lock(m_mutex);
        if (m_bytes + buffer.capacity() > kMostBytes)
            return;
        m_bytes += buffer.capacity();
        m_buffers.push_back(std::move(buffer));
    }

private:
    std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_buffers;
    size_t m_bytes = 0;
};

} // namespace

SliceThresholds sliceThresholds() noexcept
{
    return {g_sliceElements.load(std::memory_order_relaxed), g_sliceBytes.load(std::memory_order_relaxed)};
}

void setSliceThresholds(SliceThresholds thresholds) noexcept
{
    g_sliceElements.store(std::max<size_t>(thresholds.elements, 2), std::memory_order_relaxed);
    g_sliceBytes.store(thresholds.bytes, std::memory_order_relaxed);
}

ValueArena::Lane *StandardMessageCodec::laneOf(ByteReader &reader)
{
    if (!reader.m_lane) {
        // A tree of records with their text takes four to five times its message; a larger
        // tree adds chunks of its own. Large chunks are mapped, and pages never written cost
        // nothing, so one chunk can be sized for the whole tree.
        constexpr size_t kLargestFirstChunk = size_t(256) << 20;
        reader.m_arena = ValueArena::create(std::min(reader.m_bytes.size() * 5, kLargestFirstChunk));
        reader.m_lane = &reader.m_arena->lane();
    }
    return reader.m_lane;
}

size_t StandardMessageCodec::encodedEnd(const Value &value, size_t offset)
{
    switch (value.kind()) {
    case Value::Kind::Null:
    case Value::Kind::Bool:
        return offset + 1;
    case Value::Kind::Int32:
        return offset + 5;
    case Value::Kind::Int64: {
        const int64_t i = *value.getIf<int64_t>();
        const bool fits = i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max();
        return offset + (fits ? 5 : 9);
    }
    case Value::Kind::Double:
        return alignUp(offset + 1, 8) + 8;
    case Value::Kind::String: {
        const size_t size = value.getIf<ValueString>()->size();
        return offset + 1 + sizeFieldLength(size) + size;
    }
    case Value::Kind::Bytes: {
        const size_t size = value.asBytes()->size();
        return offset + 1 + sizeFieldLength(size) + size;
    }
    case Value::Kind::Int32Array:
        return arrayEnd(*value.getIf<engine::Int32Array>(), offset);
    case Value::Kind::Int64Array:
        return arrayEnd(*value.getIf<engine::Int64Array>(), offset);
    case Value::Kind::Float32Array:
        return arrayEnd(*value.getIf<engine::Float32Array>(), offset);
    case Value::Kind::Float64Array:
        return arrayEnd(*value.getIf<engine::Float64Array>(), offset);
    case Value::Kind::List: {
        const ValueList &list = *value.asList();
        offset += 1 + sizeFieldLength(list.size());
        for (const Value &item : list)
            offset = encodedEnd(item, offset);
        return offset;
    }
    case Value::Kind::Map: {
        const ValueMap &map = *value.asMap();
        offset += 1 + sizeFieldLength(map.size());
        for (const auto &[key, item] : map)
            offset = encodedEnd(item, encodedEnd(key, offset));
        return offset;
    }
    case Value::Kind::Custom:
        // A bridge record: its tag and a short list of fields.
        return offset + 64;
    }
    return offset;
}

size_t StandardMessageCodec::estimatedEnd(const Value &value, size_t offset)
{
    // Containers up to this size are measured whole; larger ones by evenly spread samples.
    constexpr size_t kMeasuredWhole = 64;
    constexpr size_t kSamples = 16;
    const auto containerEnd = [&offset](size_t count, const auto &elementEnd) {
        offset += 1 + sizeFieldLength(count);
        if (count <= kMeasuredWhole) {
            for (size_t i = 0; i < count; ++i)
                offset = elementEnd(i, offset);
            return offset;
        }
        size_t sampled = 0;
        for (size_t s = 0; s < kSamples; ++s)
            sampled = elementEnd(s * (count / kSamples), sampled);
        // An eighth more for the elements that are longer than the samples.
        const size_t scaled = sampled / kSamples * count;
        return offset + scaled + scaled / 8;
    };
    switch (value.kind()) {
    case Value::Kind::List: {
        const ValueList &list = *value.asList();
        return containerEnd(list.size(), [&list](size_t i, size_t at) { return estimatedEnd(list[i], at); });
    }
    case Value::Kind::Map: {
        const ValueMap &map = *value.asMap();
        return containerEnd(map.size(), [&map](size_t i, size_t at) {
            return estimatedEnd(map[i].second, estimatedEnd(map[i].first, at));
        });
    }
    default:
        return encodedEnd(value, offset);
    }
}

size_t StandardMessageCodec::roomFor(const Value &value, size_t offset)
{
    // Samples that are far larger than the rest must not reserve more than a message can be:
    // past this, the exact length is worth its walk.
    constexpr size_t kLargestEstimate = size_t(64) << 20;
    const size_t estimate = estimatedEnd(value, offset);
    return estimate <= kLargestEstimate ? estimate : encodedEnd(value, offset);
}

Message StandardMessageCodec::encodeMessage(const Value &value) const
{
    if (value.isNull())
        return std::nullopt;
    ByteWriter writer;
    writer.reserve(roomFor(value, 0));
    if (typeid(*this) == typeid(StandardMessageCodec))
        writeStandard<true>(writer, value);
    else
        writeValue(writer, value);
    return writer.take();
}

Value StandardMessageCodec::decodeMessage(std::span<const uint8_t> message) const
{
    if (message.empty())
        return Value();
    ByteReader reader(message);
    Value value = readValue(reader);
    if (!reader.atEnd()) {
        throw DecodingError("message has " + std::to_string(reader.remaining())
                            + " trailing bytes");
    }
    return value;
}

bool StandardMessageCodec::writeCustom(ByteWriter &, const Value &) const
{
    return false;
}

void StandardMessageCodec::writeValue(ByteWriter &writer, const Value &value) const
{
    if (!writeCustom(writer, value))
        writeStandard<false>(writer, value);
}

// Numbers and text, the most of any tree, written without a call of their own; false for the
// other kinds.
[[gnu::always_inline]] inline bool StandardMessageCodec::writeScalar(ByteWriter &writer, const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Null:
        writer.putU8(Null);
        return true;
    case Value::Kind::Bool:
        writer.putU8(*value.getIf<bool>() ? True : False);
        return true;
    case Value::Kind::Int32:
        writer.putU8(Int32);
        writer.putI32(*value.getIf<int32_t>());
        return true;
    case Value::Kind::Int64: {
        const int64_t i = *value.getIf<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
            writer.putU8(Int32);
            writer.putI32(static_cast<int32_t>(i));
        } else {
            writer.putU8(Int64);
            writer.putI64(i);
        }
        return true;
    }
    case Value::Kind::Double:
        writer.putU8(Float64);
        writer.alignTo(8);
        writer.putF64(*value.getIf<double>());
        return true;
    case Value::Kind::String: {
        static_assert(ValueString::kInline == ByteWriter::kSmall);
        const ValueString &s = *value.getIf<ValueString>();
        writer.putU8(String);
        writer.putSize(s.size());
        if (s.size() <= ValueString::kInline)
            writer.putSmall(reinterpret_cast<const uint8_t *>(s.data()), s.size());
        else
            writer.putBytes({reinterpret_cast<const uint8_t *>(s.data()), s.size()});
        return true;
    }
    default:
        return false;
    }
}

template<bool Plain>
[[gnu::always_inline]] inline void StandardMessageCodec::writeNested(ByteWriter &writer, const Value &value) const
{
    if constexpr (Plain) {
        if (!writeScalar(writer, value))
            writeStandard<true>(writer, value);
    } else {
        writeValue(writer, value);
    }
}

template<typename WriteElement>
[[gnu::noinline]] bool StandardMessageCodec::writeInSegments(ByteWriter &writer, const Value &container, size_t count,
                                                           const WriteElement &writeElement)
{
    const size_t estimate = estimatedEnd(container, 0);
    if (estimate < g_sliceBytes.load(std::memory_order_relaxed))
        return false;
    SlicePool &pool = SlicePool::instance();
    if (pool.helpers() == 0)
        return false;
    const size_t segments = sliceCount(count, pool);
    // The first segment goes straight into the message; the others are appended once written.
    std::vector<ByteWriter> written(segments);
    std::vector<std::exception_ptr> failures(segments);
    SlicePool::Batch batch(segments, [&](size_t segment) {
        const size_t from = count * segment / segments;
        const size_t to = count * (segment + 1) / segments;
        try {
            if (segment == 0) {
                for (size_t i = from; i < to; ++i)
                    writeElement(writer, i);
                return;
            }
            // Written here, not in place: writers side by side would share cache lines.
            ByteWriter into = ByteWriter::segment(SpareBuffers::instance().take());
            into.reserve(estimate / count * (to - from) + 64);
            for (size_t i = from; i < to; ++i)
                writeElement(into, i);
            written[segment] = std::move(into);
        } catch (...) {
            failures[segment] = std::current_exception();
        }
    });
    writer.setSplits(false);
    pool.run(batch);
    writer.setSplits(true);
    // The first failure in the message's order, as writing it from end to end would meet it.
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    size_t rest = 0;
    for (size_t segment = 1; segment < segments; ++segment)
        rest += written[segment].size() + 8;
    writer.reserve(rest);
    for (size_t segment = 1; segment < segments; ++segment) {
        writer.appendSegment(written[segment]);
        SpareBuffers::instance().giveBack(written[segment].takeBuffer());
    }
    return true;
}

// Plain: this is the standard codec itself, with no custom writer to ask for each nested value.
template<bool Plain>
void StandardMessageCodec::writeStandard(ByteWriter &writer, const Value &value) const
{
    if (writeScalar(writer, value))
        return;
    switch (value.kind()) {
    case Value::Kind::Null:
    case Value::Kind::Bool:
    case Value::Kind::Int32:
    case Value::Kind::Int64:
    case Value::Kind::Double:
    case Value::Kind::String:
        return;
    case Value::Kind::Bytes: {
        const ByteArray &bytes = *value.asBytes();
        writer.putU8(UInt8Array);
        writer.putSize(bytes.size());
        writer.putBytes(bytes);
        return;
    }
    case Value::Kind::Int32Array:
        writeArray(writer, Int32Array, 4, *value.getIf<engine::Int32Array>(),
                   [](ByteWriter &w, int32_t v) { w.putI32(v); });
        return;
    case Value::Kind::Int64Array:
        writeArray(writer, Int64Array, 8, *value.getIf<engine::Int64Array>(),
                   [](ByteWriter &w, int64_t v) { w.putI64(v); });
        return;
    case Value::Kind::Float32Array:
        writeArray(writer, Float32Array, 4, *value.getIf<engine::Float32Array>(),
                   [](ByteWriter &w, float v) { w.putF32(v); });
        return;
    case Value::Kind::Float64Array:
        writeArray(writer, Float64Array, 8, *value.getIf<engine::Float64Array>(),
                   [](ByteWriter &w, double v) { w.putF64(v); });
        return;
    case Value::Kind::List: {
        const ValueList &list = *value.asList();
        writer.putU8(List);
        writer.putSize(list.size());
        if (longEnough(list.size()) && writer.splits()
            && writeInSegments(writer, value, list.size(),
                             [this, &list](ByteWriter &into, size_t i) { writeNested<Plain>(into, list[i]); }))
            return;
        for (const Value &item : list)
            writeNested<Plain>(writer, item);
        return;
    }
    case Value::Kind::Map: {
        const ValueMap &map = *value.asMap();
        writer.putU8(Map);
        writer.putSize(map.size());
        if (longEnough(map.size()) && writer.splits()
            && writeInSegments(writer, value, map.size(), [this, &map](ByteWriter &into, size_t i) {
                writeNested<Plain>(into, map[i].first);
                writeNested<Plain>(into, map[i].second);
            }))
            return;
        for (const auto &[key, item] : map) {
            writeNested<Plain>(writer, key);
            writeNested<Plain>(writer, item);
        }
        return;
    }
    case Value::Kind::Custom:
        throw EncodingError("no codec form for custom value " + value.debugString());
    }
}

Value StandardMessageCodec::readValue(ByteReader &reader) const
{
    Value value;
    readInto(value, reader);
    return value;
}

Value StandardMessageCodec::readOfType(uint8_t type, ByteReader &reader) const
{
    Value value;
    readStandardInto(value, type, reader, false);
    return value;
}

namespace {

// Counts a container or custom value as open while its content is read.
class Opened
{
public:
    explicit Opened(size_t &depth) : m_depth(depth) { ++m_depth; }
    ~Opened() { --m_depth; }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;

    // Whether a value inside would be nested too deep.
    bool full() const { return m_depth >= StandardMessageCodec::kMaxDepth; }

private:
    size_t &m_depth;
};

[[noreturn]] void failTooDeep()
{
    throw DecodingError("values nested deeper than " + std::to_string(StandardMessageCodec::kMaxDepth));
}

} // namespace

// Only containers and custom values count towards the depth, as only they hold values: a
// container checks it once for all its elements (readElementInto).
void StandardMessageCodec::readInto(Value &slot, ByteReader &reader) const
{
    if (reader.m_depth >= kMaxDepth)
        failTooDeep();
    const uint8_t type = reader.readU8();
    if (type < kFirstCustomType) {
        readStandardInto(slot, type, reader, false);
        return;
    }
    const Opened opened(reader.m_depth);
    slot = readOfType(type, reader);
}

namespace {

// The slots read into are fresh null values, which have nothing to destroy. Only moves, which
// cannot throw, construct in them: a slot is never left half made.
template<typename T, typename... Args>
T &fill(Value::Storage &data, Args &&...args)
{
    std::construct_at(&data, std::in_place_type<T>, std::forward<Args>(args)...);
    return *std::get_if<T>(&data);
}

// Decides, once a decoded container is full, what keeps its arena alive. A container inside
// another one whose content releases nothing (numbers, text, such containers again) goes with
// the arena: it is never destroyed on its own, so a large tree goes in one visit of its top
// containers. The others keep the arena themselves. Until this runs (a message cut short) a
// container holds no reference and is destroyed element by element while the reader, which
// holds one, is still there.
void settle(const void *elements, bool goesWithArena) noexcept
{
    if (!elements)
        return;
    ValueBlock *block = ValueBlock::of(elements);
    if (goesWithArena) {
        block->flags = ValueBlock::GoesWithArena;
    } else {
        block->arena->retain();
        block->flags = ValueBlock::HoldsArena;
    }
}

// Reads count elements into an empty container of this message: null slots first (a message
// cut short leaves the rest of them null), then each element in its slot.
template<typename Container, typename ReadElement>
void fillContainer(Container &container, size_t count, size_t &depth, ValueArena::Lane *lane,
                   bool inContainer, const ReadElement &readElement)
{
    const Opened opened(depth);
    if (count != 0 && opened.full())
        failTooDeep();
    {
        const ValueArena::AllocatingScope inArena(lane);
        container.resize(count);
    }
    bool releasesNothingElse = true;
    for (auto &element : container) {
        readElement(element);
        releasesNothingElse = releasesNothingElse && releasesNothing(element);
    }
    settle(container.data(), inContainer && releasesNothingElse);
}

} // namespace

// Numbers and text, the most of any tree, read without a call of their own; false for the other
// type bytes.
[[gnu::always_inline]] inline bool StandardMessageCodec::readScalarInto(Value::Storage &data, uint8_t type,
                                                 ByteReader &reader, bool inContainer)
{
    switch (type) {
    case Null:
        return true;
    case True:
        fill<bool>(data, true);
        return true;
    case False:
        fill<bool>(data, false);
        return true;
    case Int32:
        fill<int32_t>(data, reader.readI32());
        return true;
    case Int64:
        fill<int64_t>(data, reader.readI64());
        return true;
    case Float64:
        reader.alignTo(8);
        fill<double>(data, reader.readF64());
        return true;
    case String: {
        const size_t size = reader.readSize();
        const auto bytes = reader.readBytes(size);
        const char *text = reinterpret_cast<const char *>(bytes.data());
        if (size <= ValueString::kInline) {
            // Short text is copied as a whole inline buffer where the message goes on that far.
            if (size + reader.remaining() >= ValueString::kInline)
                fill<ValueString>(data, ValueString::inlineFrom(text, size));
            else
                fill<ValueString>(data, ValueString(std::string_view(text, size)));
            return true;
        }
        if (!inContainer) {
            fill<ValueString>(data, ValueString(std::string_view(text, size)));
            return true;
        }
        // Long text of a list or map goes next to the container, in the arena.
        char *kept = static_cast<char *>(reader.m_lane->allocate(size, 1));
        std::memcpy(kept, text, size);
        fill<ValueString>(data, ValueString::borrowing(kept, size));
        return true;
    }
    default:
        return false;
    }
}

// An element of a list or map: the container has checked the depth for all of them.
[[gnu::always_inline]] inline void StandardMessageCodec::readElementInto(Value &slot, ByteReader &reader) const
{
    const uint8_t type = reader.readU8();
    if (type >= kFirstCustomType) {
        const Opened opened(reader.m_depth);
        slot = readOfType(type, reader);
    } else if (!readScalarInto(slot.m_data, type, reader, true)) {
        readStandardInto(slot, type, reader, true);
    }
}

namespace {

// Moves at past count values there (type bytes included), values at the given depth, checking
// them as the reader does: false where reading them would fail. Reads nothing into memory, so
// a long list or map is cut into slices at element boundaries faster than it is read.
bool skipValues(std::span<const uint8_t> bytes, size_t &at, size_t depth, size_t count)
{
    const uint8_t *data = bytes.data();
    const size_t size = bytes.size();
    size_t pos = at;
    // The size field of text and arrays: one byte below 254, then 254 + uint16, then 255 + uint32.
    const auto sizeField = [data, size](size_t &pos, size_t &out) {
        if (pos >= size)
            return false;
        out = data[pos++];
        if (out < 254) [[likely]]
            return true;
        const size_t width = out == 254 ? 2 : 4;
        if (width > size - pos)
            return false;
        uint32_t wide = 0;
        std::memcpy(&wide, data + pos, width);
        out = wide;
        pos += width;
        return true;
    };
    // The fixed length of the values up to Int64 after their type byte.
    static constexpr uint8_t kFixed[] = {0, 0, 0, 4, 8};
    static_assert(StandardMessageCodec::Null == 0 && StandardMessageCodec::Int64 == 4);
    for (; count != 0; --count) {
        if (pos >= size)
            return false;
        const uint8_t type = data[pos++];
        size_t length = 0;
        // Text is most of a tree of records: keys and most values.
        if (type == StandardMessageCodec::String || type == StandardMessageCodec::UInt8Array) [[likely]] {
            if (!sizeField(pos, length))
                return false;
        } else if (type <= StandardMessageCodec::Int64) {
            length = kFixed[type];
        } else {
            switch (type) {
            case StandardMessageCodec::Float64: {
                const size_t pad = (8 - pos % 8) % 8;
                if (pad > size - pos)
                    return false;
                pos += pad;
                length = 8;
                break;
            }
            case StandardMessageCodec::Int32Array:
            case StandardMessageCodec::Float32Array:
            case StandardMessageCodec::Int64Array:
            case StandardMessageCodec::Float64Array: {
                const size_t width = type == StandardMessageCodec::Int32Array || type == StandardMessageCodec::Float32Array ? 4 : 8;
                size_t items = 0;
                if (!sizeField(pos, items))
                    return false;
                const size_t pad = (width - pos % width) % width;
                if (pad > size - pos)
                    return false;
                pos += pad;
                if (items > (size - pos) / width)
                    return false;
                length = items * width;
                break;
            }
            case StandardMessageCodec::List:
            case StandardMessageCodec::Map: {
                const size_t perElement = type == StandardMessageCodec::Map ? 2 : 1;
                size_t elements = 0;
                if (!sizeField(pos, elements) || elements > (size - pos) / perElement)
                    return false;
                if (elements != 0
                    && (depth + 1 >= StandardMessageCodec::kMaxDepth
                        || !skipValues(bytes, pos, depth + 1, elements * perElement)))
                    return false;
                continue;
            }
            default:
                // Unknown, or a custom value, which only a subclass reads.
                return false;
            }
        }
        if (length > size - pos)
            return false;
        pos += length;
    }
    at = pos;
    return true;
}

} // namespace

// The calling thread cuts the elements into slices (skipValues) while other threads read each
// slice as soon as its start is known; the calling thread reads the slices left over at the end.
// Each slice reads as the whole message would be read from that element on (the same checks,
// positions and depth), so a message that fails, fails with what the first failing slice met,
// which is what reading it from end to end meets. Only the standard codec itself reads so: a
// subclass's own values cannot be skipped.
template<typename Container, typename ReadElement>
[[gnu::noinline]] bool StandardMessageCodec::readInSlices(Container &container, size_t count, ByteReader &reader,
                                        const ReadElement &readElement) const
{
    if (reader.m_depth != 0 || reader.remaining() < g_sliceBytes.load(std::memory_order_relaxed)
        || typeid(*this) != typeid(StandardMessageCodec))
        return false;
    SlicePool &pool = SlicePool::instance();
    if (pool.helpers() == 0)
        return false;
    const size_t first = reader.m_pos;
    {
        const Opened opened(reader.m_depth);
        const size_t depth = reader.m_depth;
        ValueArena::Lane *lane = laneOf(reader);
        {
            const ValueArena::AllocatingScope inArena(lane);
            container.resize(count);
        }
        const size_t slices = sliceCount(count, pool);
        const auto firstOf = [count, slices](size_t slice) { return count * slice / slices; };
        // Each slice's lane on a cache line of its own: lanes side by side would share lines
        // that their threads write at every allocation.
        struct alignas(64) SliceLane
        {
            ValueArena::Lane lane;
        };
        const std::unique_ptr<SliceLane[]> lanes(new SliceLane[slices]);
        std::vector<ValueArena::Lane *> sharing(slices);
        for (size_t slice = 0; slice < slices; ++slice)
            sharing[slice] = &lanes[slice].lane;
        lane->arena()->share(sharing);
        constexpr size_t kUnknown = std::numeric_limits<size_t>::max();
        constexpr size_t kAbandoned = kUnknown - 1;
        // Where each slice starts: known before the slice is offered to the pool, whose lock
        // hands it over.
        std::vector<size_t> starts(slices, kAbandoned);
        starts[0] = first;
        std::vector<size_t> ends(slices, kUnknown);
        std::vector<std::exception_ptr> failures(slices);
        auto *elements = container.data();
        SlicePool::Batch batch(slices, [&](size_t slice) {
            if (starts[slice] == kAbandoned)
                return;
            try {
                ByteReader part(reader.m_bytes, starts[slice], depth, lanes[slice].lane);
                for (size_t i = firstOf(slice); i < firstOf(slice + 1); ++i)
                    readElement(elements[i], part);
                ends[slice] = part.m_pos;
            } catch (...) {
                failures[slice] = std::current_exception();
            }
        });
        pool.offer(batch, 1);
        constexpr size_t valuesPerElement = std::is_same_v<Container, ValueMap> ? 2 : 1;
        size_t at = first;
        for (size_t slice = 1; slice < slices; ++slice) {
            if (!skipValues(reader.m_bytes, at, depth, (firstOf(slice) - firstOf(slice - 1)) * valuesPerElement))
                break;
            starts[slice] = at;
            pool.offer(batch, slice + 1);
        }
        pool.finish(batch);
        bool read = true;
        for (size_t slice = 0; read && slice < slices; ++slice) {
            if (failures[slice])
                std::rethrow_exception(failures[slice]);
            const size_t next = slice + 1 < slices ? starts[slice + 1] : ends[slice];
            read = ends[slice] != kUnknown && ends[slice] == next;
        }
        if (read) {
            reader.m_pos = ends[slices - 1];
            settle(container.data(), false);
            return true;
        }
    }
    // The slices disagree with the cut (never seen): the message is read from end to end.
    container.clear();
    reader.m_pos = first;
    return false;
}

// The tree is built where it will stay: every value straight into its slot in the container.
void StandardMessageCodec::readStandardInto(Value &slot, uint8_t type, ByteReader &reader,
                                            bool inContainer) const
{
    Value::Storage &data = slot.m_data;
    if (readScalarInto(data, type, reader, inContainer))
        return;
    switch (type) {
    case UInt8Array: {
        const size_t size = reader.readSize();
        const auto bytes = reader.readBytes(size);
        fill<ByteArray>(data, ByteArray(bytes.begin(), bytes.end()));
        return;
    }
    case Int32Array:
        fill<engine::Int32Array>(data, readArray<int32_t>(reader, 4, [](ByteReader &r) { return r.readI32(); }));
        return;
    case Int64Array:
        fill<engine::Int64Array>(data, readArray<int64_t>(reader, 8, [](ByteReader &r) { return r.readI64(); }));
        return;
    case Float32Array:
        fill<engine::Float32Array>(data, readArray<float>(reader, 4, [](ByteReader &r) { return r.readF32(); }));
        return;
    case Float64Array:
        fill<engine::Float64Array>(data, readArray<double>(reader, 8, [](ByteReader &r) { return r.readF64(); }));
        return;
    case List: {
        const size_t count = reader.readSize();
        // Every element takes at least its type byte.
        if (count > reader.remaining())
            throw DecodingError("list of " + std::to_string(count) + " elements runs past the end");
        const auto readItem = [this](Value &item, ByteReader &from) { readElementInto(item, from); };
        ValueList &list = fill<ValueList>(data);
        if (!inContainer && longEnough(count) && readInSlices(list, count, reader, readItem))
            return;
        fillContainer(list, count, reader.m_depth, laneOf(reader), inContainer,
                      [&](Value &item) { readItem(item, reader); });
        return;
    }
    case Map: {
        const size_t count = reader.readSize();
        if (count > reader.remaining() / 2)
            throw DecodingError("map of " + std::to_string(count) + " entries runs past the end");
        const auto readEntry = [this](std::pair<Value, Value> &entry, ByteReader &from) {
            readElementInto(entry.first, from);
            readElementInto(entry.second, from);
        };
        ValueMap &map = fill<ValueMap>(data);
        if (!inContainer && longEnough(count) && readInSlices(map, count, reader, readEntry))
            return;
        fillContainer(map, count, reader.m_depth, laneOf(reader), inContainer,
                      [&](std::pair<Value, Value> &entry) { readEntry(entry, reader); });
        return;
    }
    default:
        throw DecodingError("unknown type byte " + std::to_string(type) + " at offset "
                            + std::to_string(reader.position() - 1));
    }
}

} // namespace engine
