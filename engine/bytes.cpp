#include "engine/bytes.h"

#include <algorithm>
#include <limits>

namespace engine {

void ByteWriter::reserve(size_t more)
{
    if (more > m_bytes.size() - m_size)
        m_bytes.resize(m_size + more);
}

void ByteWriter::enlarge(size_t count)
{
    m_bytes.resize(std::max({m_size + count, m_bytes.size() * 2, size_t(64)}));
}

void ByteWriter::putLongSize(size_t size)
{
    if (size <= 0xFFFF) {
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

} // namespace engine
