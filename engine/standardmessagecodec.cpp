#include "engine/standardmessagecodec.h"

#include <limits>
#include <string>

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
        const size_t size = value.asString()->size();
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

Message StandardMessageCodec::encodeMessage(const Value &value) const
{
    if (value.isNull())
        return std::nullopt;
    ByteWriter writer;
    writer.reserve(encodedEnd(value, 0));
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
    if (writeCustom(writer, value))
        return;

    switch (value.kind()) {
    case Value::Kind::Null:
        writer.putU8(Null);
        return;
    case Value::Kind::Bool:
        writer.putU8(*value.getIf<bool>() ? True : False);
        return;
    case Value::Kind::Int32:
        writer.putU8(Int32);
        writer.putI32(*value.getIf<int32_t>());
        return;
    case Value::Kind::Int64: {
        const int64_t i = *value.getIf<int64_t>();
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
            writer.putU8(Int32);
            writer.putI32(static_cast<int32_t>(i));
        } else {
            writer.putU8(Int64);
            writer.putI64(i);
        }
        return;
    }
    case Value::Kind::Double:
        writer.putU8(Float64);
        writer.alignTo(8);
        writer.putF64(*value.getIf<double>());
        return;
    case Value::Kind::String: {
        const std::string &s = *value.asString();
        writer.putU8(String);
        writer.putSize(s.size());
        writer.putBytes({reinterpret_cast<const uint8_t *>(s.data()), s.size()});
        return;
    }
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
        for (const Value &item : list)
            writeValue(writer, item);
        return;
    }
    case Value::Kind::Map: {
        const ValueMap &map = *value.asMap();
        writer.putU8(Map);
        writer.putSize(map.size());
        for (const auto &[key, item] : map) {
            writeValue(writer, key);
            writeValue(writer, item);
        }
        return;
    }
    case Value::Kind::Custom:
        throw EncodingError("no codec form for custom value " + value.debugString());
    }
}

Value StandardMessageCodec::readValue(ByteReader &reader) const
{
    if (reader.m_depth >= kMaxDepth)
        throw DecodingError("values nested deeper than " + std::to_string(kMaxDepth));
    const uint8_t type = reader.readU8();
    ++reader.m_depth;
    struct Leave {
        ByteReader &reader;
        ~Leave() { --reader.m_depth; }
    } leave{reader};
    return readOfType(type, reader);
}

Value StandardMessageCodec::readOfType(uint8_t type, ByteReader &reader) const
{
    switch (type) {
    case Null:
        return Value();
    case True:
        return Value(true);
    case False:
        return Value(false);
    case Int32:
        return Value(reader.readI32());
    case Int64:
        return Value(reader.readI64());
    case Float64:
        reader.alignTo(8);
        return Value(reader.readF64());
    case String: {
        const size_t size = reader.readSize();
        const auto bytes = reader.readBytes(size);
        return Value(std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    }
    case UInt8Array: {
        const size_t size = reader.readSize();
        const auto bytes = reader.readBytes(size);
        return Value(ByteArray(bytes.begin(), bytes.end()));
    }
    case Int32Array:
        return Value(readArray<int32_t>(reader, 4, [](ByteReader &r) { return r.readI32(); }));
    case Int64Array:
        return Value(readArray<int64_t>(reader, 8, [](ByteReader &r) { return r.readI64(); }));
    case Float32Array:
        return Value(readArray<float>(reader, 4, [](ByteReader &r) { return r.readF32(); }));
    case Float64Array:
        return Value(readArray<double>(reader, 8, [](ByteReader &r) { return r.readF64(); }));
    case List: {
        const size_t count = reader.readSize();
        // Every element takes at least its type byte.
        if (count > reader.remaining())
            throw DecodingError("list of " + std::to_string(count) + " elements runs past the end");
        ValueList list;
        list.reserve(count);
        for (size_t i = 0; i < count; ++i)
            list.push_back(readValue(reader));
        return Value(std::move(list));
    }
    case Map: {
        const size_t count = reader.readSize();
        if (count > reader.remaining() / 2)
            throw DecodingError("map of " + std::to_string(count) + " entries runs past the end");
        ValueMap map;
        map.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            Value key = readValue(reader);
            Value item = readValue(reader);
            map.emplace_back(std::move(key), std::move(item));
        }
        return Value(std::move(map));
    }
    default:
        throw DecodingError("unknown type byte " + std::to_string(type) + " at offset "
                            + std::to_string(reader.position() - 1));
    }
}

} // namespace engine
