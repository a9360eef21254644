#include "engine/bytes.h"

#include <bit>
#include <cstring>
#include <limits>

namespace engine {

namespace {

uint64_t readLittle(std::span<const uint8_t> bytes)
{
    uint64_t v = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        v = (v << 8) | bytes[i];
    return v;
}

} // namespace

void ByteWriter::putU16(uint16_t v)
{
    for (int i = 0; i < 2; ++i)
        m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::putU32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::putI64(int64_t v)
{
    const auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void ByteWriter::putF32(float v)
{
    putU32(std::bit_cast<uint32_t>(v));
}

void ByteWriter::putF64(double v)
{
    putI64(std::bit_cast<int64_t>(v));
}

void ByteWriter::putBytes(std::span<const uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void ByteWriter::alignTo(size_t alignment)
{
    while (m_bytes.size() % alignment != 0)
        m_bytes.push_back(0);
}

void ByteWriter::putSize(size_t size)
{
    if (size < 254) {
        putU8(static_cast<uint8_t>(size));
    } else if (size <= 0xFFFF) {
        putU8(254);
        putU16(static_cast<uint16_t>(size));
    } else if (size <= std::numeric_limits<uint32_t>::max()) {
        putU8(255);
        putU32(static_cast<uint32_t>(size));
    } else {
        throw EncodingError("size " + std::to_string(size) + " does not fit the message format");
    }
}

void ByteReader::require(size_t count) const
{
    if (count > remaining()) {
        throw DecodingError("message truncated: " + std::to_string(count) + " bytes needed at offset "
                            + std::to_string(m_pos) + ", " + std::to_string(remaining())
                            + " left");
    }
}

uint8_t ByteReader::readU8()
{
    require(1);
    return m_bytes[m_pos++];
}

uint16_t ByteReader::readU16()
{
    return static_cast<uint16_t>(readLittle(readBytes(2)));
}

uint32_t ByteReader::readU32()
{
    return static_cast<uint32_t>(readLittle(readBytes(4)));
}

int64_t ByteReader::readI64()
{
    return static_cast<int64_t>(readLittle(readBytes(8)));
}

float ByteReader::readF32()
{
    return std::bit_cast<float>(readU32());
}

double ByteReader::readF64()
{
    return std::bit_cast<double>(readLittle(readBytes(8)));
}

std::span<const uint8_t> ByteReader::readBytes(size_t count)
{
    require(count);
    auto out = m_bytes.subspan(m_pos, count);
    m_pos += count;
    return out;
}

void ByteReader::alignTo(size_t alignment)
{
    const size_t mod = m_pos % alignment;
    if (mod != 0)
        readBytes(alignment - mod);
}

size_t ByteReader::readSize()
{
    const uint8_t first = readU8();
    if (first < 254)
        return first;
    if (first == 254)
        return readU16();
    return readU32();
}

} // namespace engine
