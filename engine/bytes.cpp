#include "engine/bytes.h"

#include <algorithm>
#include <limits>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace engine {

void ByteWriter::reserve(size_t more)
{
    if (m_size + more <= m_bytes.capacity())
        return;
    m_bytes.reserve(m_size + more);
#ifdef __linux__
    // A large message is written once from end to end: in 2 MiB pages it costs a few page
    // faults instead of one per 4 KiB. Only advice, for the untouched whole pages of the room.
    constexpr size_t kLarge = size_t(4) << 20;
    constexpr auto kHugePage = uintptr_t(2) << 20;
    if (m_bytes.capacity() >= kLarge) {
        const auto begin = reinterpret_cast<uintptr_t>(m_bytes.data() + m_bytes.size());
        const auto end = reinterpret_cast<uintptr_t>(m_bytes.data() + m_bytes.capacity());
        const uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t to = end & ~(kHugePage - 1);
        if (from < to)
            madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    }
#endif
}

void ByteWriter::enlarge(size_t count)
{
    // Within the reserved room the buffer is cleared a step at a time, just ahead of the
    // writes, so the cleared bytes are still in the cache when they are written.
    constexpr size_t kStep = size_t(64) << 10;
    if (m_size + count <= m_bytes.capacity())
        m_bytes.resize(std::min(m_bytes.capacity(), std::max(m_size + count, m_bytes.size() + kStep)));
    else
        m_bytes.resize(std::max({m_size + count, m_bytes.size() * 2, size_t(64)}));
}

void ByteWriter::notePadding(size_t pad, size_t alignment)
{
    m_paddings.push_back({m_size, pad, alignment});
    // Past an 8-byte alignment every later padding is the same wherever the segment lands.
    if (alignment == 8)
        m_segment = false;
}

void ByteWriter::appendSegment(const ByteWriter &segment)
{
    size_t from = 0;
    const auto append = [this, &segment](size_t begin, size_t end) {
        if (end == begin)
            return;
        // Straight into the room reserved, not cleared first as field by field.
        m_bytes.resize(m_size);
        m_bytes.insert(m_bytes.end(), segment.m_bytes.begin() + std::ptrdiff_t(begin),
                       segment.m_bytes.begin() + std::ptrdiff_t(end));
        m_size += end - begin;
    };
    for (const Padding &padding : segment.m_paddings) {
        append(from, padding.at);
        alignTo(padding.alignment);
        from = padding.at + padding.length;
    }
    append(from, segment.m_size);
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
