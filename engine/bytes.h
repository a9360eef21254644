#pragma once

#include "engine/valuearena.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// Fields are moved with memcpy in the machine's own order, which must be the format's.
static_assert(std::endian::native == std::endian::little,
              "the codec writes and reads its fields in the machine's own byte order");

// A message that cannot be read: truncated, an unknown type byte, a size past the end.
class DecodingError : public std::runtime_error
{
public:
    explicit DecodingError(const std::string &what) : std::runtime_error(what) { }
};

// A value that the codec has no form for (a custom value nobody writes, an oversized size).
class EncodingError : public std::runtime_error
{
public:
    explicit EncodingError(const std::string &what) : std::runtime_error(what) { }
};

// Appends little-endian fields to a growing message. The buffer is grown geometrically and
// written through a pointer, so a field costs a bounds check and a store; reserve() the whole
// message up front to write it into one buffer (cleared step by step just ahead of the writes).
class ByteWriter
{
public:
    [[gnu::always_inline]] void putU8(uint8_t v) { *grow(1) = v; }
    [[gnu::always_inline]] void putU16(uint16_t v) { putRaw(v); }
    [[gnu::always_inline]] void putU32(uint32_t v) { putRaw(v); }
    [[gnu::always_inline]] void putI32(int32_t v) { putRaw(v); }
    [[gnu::always_inline]] void putI64(int64_t v) { putRaw(v); }
    [[gnu::always_inline]] void putF32(float v) { putRaw(v); }
    [[gnu::always_inline]] void putF64(double v) { putRaw(v); }
    [[gnu::always_inline]] void putBytes(std::span<const uint8_t> bytes)
    {
        if (!bytes.empty())
            std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
    }
    // size bytes (at most kSmall) from a buffer of kSmall readable bytes: where there is room,
    // the whole buffer is copied at once and the bytes past size are written over next.
    static constexpr size_t kSmall = 16;
    [[gnu::always_inline]] void putSmall(const uint8_t *from, size_t size)
    {
        if (m_bytes.size() - m_size >= kSmall) {
            std::memcpy(m_bytes.data() + m_size, from, kSmall);
            m_size += size;
        } else {
            putBytes({from, size});
        }
    }
    // Zero bytes until the message length is a multiple of alignment.
    [[gnu::always_inline]] void alignTo(size_t alignment)
    {
        const size_t pad = (alignment - m_size % alignment) % alignment;
        if (m_segment) [[unlikely]]
            notePadding(pad, alignment);
        if (pad != 0)
            std::memset(grow(pad), 0, pad);
    }
    // The codec's variable-length size: one byte below 254, then 254 + uint16, then 255 + uint32.
    [[gnu::always_inline]] void putSize(size_t size)
    {
        if (size < 254)
            putU8(static_cast<uint8_t>(size));
        else
            putLongSize(size);
    }

    size_t size() const { return m_size; }
    std::span<const uint8_t> bytes() const { return {m_bytes.data(), m_size}; }
    std::vector<uint8_t> take()
    {
        m_bytes.resize(m_size);
        m_size = 0;
        return std::move(m_bytes);
    }
    // Room for at least this many more bytes without growing again.
    void reserve(size_t more);

    // A segment of a message written apart, by another thread, to be appended to the writer of
    // the message (appendSegment). Where it starts in the message is not known yet, so its
    // padding is written as if at offset 0 and noted down to the first 8-byte alignment: from
    // there on the padding is the same wherever the segment starts.
    // buffer: memory of an earlier segment to write into again (its old content is written over).
    static ByteWriter segment(std::vector<uint8_t> buffer)
    {
        ByteWriter writer;
        writer.m_bytes = std::move(buffer);
        writer.m_segment = true;
        writer.m_splits = false;
        return writer;
    }
    // The memory written into, for another segment.
    std::vector<uint8_t> takeBuffer()
    {
        m_size = 0;
        m_paddings.clear();
        return std::move(m_bytes);
    }
    // Appends a segment, its padding made right for where it lands.
    void appendSegment(const ByteWriter &segment);
    // Whether a long list or map may be written in segments on several threads: not within a
    // segment itself.
    bool splits() const noexcept { return m_splits; }
    void setSplits(bool splits) noexcept { m_splits = splits; }

private:
    // Inlined into the codec's loops, which call it for every field.
    [[gnu::always_inline]] uint8_t *grow(size_t count)
    {
        if (count > m_bytes.size() - m_size)
            enlarge(count);
        uint8_t *at = m_bytes.data() + m_size;
        m_size += count;
        return at;
    }
    void enlarge(size_t count);
    void putLongSize(size_t size);
    template<typename T>
    [[gnu::always_inline]] void putRaw(T v)
    {
        std::memcpy(grow(sizeof v), &v, sizeof v);
    }
    void notePadding(size_t pad, size_t alignment);

    struct Padding
    {
        size_t at;
        size_t length;
        size_t alignment;
    };

    // Sized to the room made so far; the message is its first m_size bytes.
    std::vector<uint8_t> m_bytes;
    size_t m_size = 0;
    bool m_splits = true;
    // A segment whose padding is still noted down.
    bool m_segment = false;
    std::vector<Padding> m_paddings;
};

// Reads little-endian fields from a byte span; every read is bounds-checked and a read past
// the end throws DecodingError instead of touching memory outside the span. Values read
// through one reader may go to other threads once the reader is gone: it seals their arena.
class ByteReader
{
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) { }
    ByteReader(const ByteReader &) = delete;
    ByteReader &operator=(const ByteReader &) = delete;
    ~ByteReader()
    {
        if (m_arena) {
            m_arena->seal();
            m_arena->release();
        }
    }

    uint8_t readU8()
    {
        require(1);
        return m_bytes[m_pos++];
    }
    uint16_t readU16() { return readRaw<uint16_t>(); }
    uint32_t readU32() { return readRaw<uint32_t>(); }
    int32_t readI32() { return readRaw<int32_t>(); }
    int64_t readI64() { return readRaw<int64_t>(); }
    float readF32() { return readRaw<float>(); }
    double readF64() { return readRaw<double>(); }
    std::span<const uint8_t> readBytes(size_t count)
    {
        require(count);
        const auto out = m_bytes.subspan(m_pos, count);
        m_pos += count;
        return out;
    }
    // Skips padding so the position (counted from the start of the message) is a multiple of
    // alignment.
    void alignTo(size_t alignment)
    {
        const size_t pad = (alignment - m_pos % alignment) % alignment;
        if (pad != 0)
            readBytes(pad);
    }
    size_t readSize()
    {
        const uint8_t first = readU8();
        if (first < 254)
            return first;
        if (first == 254)
            return readU16();
        return readU32();
    }

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    friend class StandardMessageCodec;
    void require(size_t count) const
    {
        if (count > remaining())
            failTruncated(count);
    }
    [[noreturn]] void failTruncated(size_t count) const;
    template<typename T>
    T readRaw()
    {
        T v;
        std::memcpy(&v, readBytes(sizeof v).data(), sizeof v);
        return v;
    }

    // Reads a part of the message on another thread, from position at and the nesting depth,
    // into lane of the arena of the message's own reader.
    ByteReader(std::span<const uint8_t> bytes, size_t at, size_t depth, ValueArena::Lane &lane)
        : m_bytes(bytes), m_pos(at), m_depth(depth), m_lane(&lane)
    {
    }

    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
    // Nesting of the value being read; bounded so a hostile message cannot exhaust the stack.
    size_t m_depth = 0;
    // Where the lists and maps read from this message live; made with the first of them and
    // held by this reader (null for a reader of a part).
    ValueArena *m_arena = nullptr;
    // Where this reader takes memory of the arena from.
    ValueArena::Lane *m_lane = nullptr;
};

} // namespace engine
