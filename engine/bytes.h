#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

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

// Appends little-endian fields to a growing message.
class ByteWriter
{
public:
    void putU8(uint8_t v) { m_bytes.push_back(v); }
    void putU16(uint16_t v);
    void putU32(uint32_t v);
    void putI32(int32_t v) { putU32(static_cast<uint32_t>(v)); }
    void putI64(int64_t v);
    void putF32(float v);
    void putF64(double v);
    void putBytes(std::span<const uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    // Zero bytes until the message length is a multiple of alignment.
    void alignTo(size_t alignment);
    // The codec's variable-length size: one byte below 254, then 254 + uint16, then 255 + uint32.
    void putSize(size_t size);

    size_t size() const { return m_bytes.size(); }
    const std::vector<uint8_t> &bytes() const { return m_bytes; }
    std::vector<uint8_t> take() { return std::move(m_bytes); }
    // Room for at least this many more bytes without growing again.
    void reserve(size_t more) { m_bytes.reserve(m_bytes.size() + more); }

private:
    template<typename T>
    void putRaw(T v);

    std::vector<uint8_t> m_bytes;
};

// Reads little-endian fields from a byte span; every read is bounds-checked and a read past
// the end throws DecodingError instead of touching memory outside the span.
class ByteReader
{
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) { }

    uint8_t readU8()
    {
        require(1);
        return m_bytes[m_pos++];
    }
    uint16_t readU16();
    uint32_t readU32();
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    int64_t readI64();
    float readF32();
    double readF64();
    std::span<const uint8_t> readBytes(size_t count)
    {
        require(count);
        const auto out = m_bytes.subspan(m_pos, count);
        m_pos += count;
        return out;
    }
    // Skips padding so the position (counted from the start of the message) is a multiple of
    // alignment.
    void alignTo(size_t alignment);
    size_t readSize();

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

    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
    // Nesting of the value being read; bounded so a hostile message cannot exhaust the stack.
    size_t m_depth = 0;
};

} // namespace engine
