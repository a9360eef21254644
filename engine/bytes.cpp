#include "engine/bytes.h"

#include <bit>
#include <cstring>
#include <limits>

namespace engine {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the codec writes and reads its fields in the machine's own byte order");

template<typename T>
T readLittle(std::span<const uint8_t> bytes)
{
    T v;
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

} // namespace

template<typename T>
void ByteWriter::putRaw(T v)
{
    const auto *p = reinterpret_cast<const uint8_t *>(&v);
    m_bytes.insert(m_bytes.end(), p, p + sizeof v);
}

void ByteWriter::putU16(uint16_t v)
{
    putRaw(v);
}

void ByteWriter::putU32(uint32_t v)
{
    putRaw(v);
}

void ByteWriter::putI64(int64_t v)
{
    putRaw(v);
}

void ByteWriter::putF32(float v)
{
    putU32(std::bit_cast<uint32_t>(v));
}

void ByteWriter::putF64(double v)
{
    putI64(std::bit_cast<int64_t>(v));
}

void ByteWriter::alignTo(size_t alignment)
{
    const size_t mod = m_bytes.size() % alignment;
    if (mod != 0)
        m_bytes.resize(m_bytes.size() + alignment - mod, 0);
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

void ByteReader::failTruncated(size_t count) const
{
    throw DecodingError("message truncated: " + std::to_string(count) + " bytes needed at offset "
                        + std::to_string(m_pos) + ", " + std::to_string(remaining()) + " left");
}

uint16_t ByteReader::readU16()
{
    return readLittle<uint16_t>(readBytes(2));
}

uint32_t ByteReader::readU32()
{
    return readLittle<uint32_t>(readBytes(4));
}

int64_t ByteReader::readI64()
{
    return readLittle<int64_t>(readBytes(8));
}

float ByteReader::readF32()
{
    return std::bit_cast<float>(readU32());
}

double ByteReader::readF64()
{
    return readLittle<double>(readBytes(8));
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
