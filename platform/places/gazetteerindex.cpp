/*
 * Turns the bytes of a place index into typed records and answers lookups by binary search.
 * parse() reads the section table, tests the records' references, positions and order, and hands
 * back an index once they pass. The accessors then decode a record from m_bytes on each call and
 * return text as views into those bytes, so a view must not outlive the data it points to. Key and
 * ZIP code lookups rely on the orders that parse() has verified.
 */
#include "platform/places/gazetteerindex.h"

#include <algorithm>
#include <cstring>

namespace places {

namespace {

constexpr std::size_t kSectionCount = 6;
// Eight bytes of magic and version, then a four-byte offset and a four-byte size per section: 8 +
// 6 * 8 = 56 bytes.
constexpr std::size_t kHeaderSize = 8 + kSectionCount * 8;
constexpr std::size_t kCountrySize = 20;
constexpr std::size_t kRegionSize = 24;
constexpr std::size_t kPlaceSize = 20;
constexpr std::size_t kKeySize = 8;
constexpr std::size_t kZipSize = 12;
// The top three bits of a key's target word hold its kind and the low 29 its record number:
// 0x20000005 is kind 1 (Region), record 5.
constexpr std::uint32_t kTargetShift = 29;
constexpr std::uint32_t kTargetMask = (1u << kTargetShift) - 1;

// Built byte by byte, so it works at any alignment and on hosts of either byte order. The casts
// come before the shifts so that a top byte of 0x80 or more does not shift into the sign bit of an
// int.
std::uint32_t u32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::int32_t i32(const unsigned char *p)
{
    return std::int32_t(u32(p));
}

std::uint16_t u16(const unsigned char *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// Positions are in units of 0.00001 degree, so 90 degrees is 9000000. Both ends of each range are
// allowed.
bool validPosition(std::int32_t latitudeE5, std::int32_t longitudeE5)
{
    return latitudeE5 >= -9000000 && latitudeE5 <= 9000000 && longitudeE5 >= -18000000 && longitudeE5 <= 18000000;
}

// Compares as unsigned bytes, and a text sorts before a longer one that begins with it: "san"
// comes before "san jose". The order check in parse() and the key lookups must share this order.
int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const std::size_t n = std::min(std::size_t(a.size()), std::size_t(b.size()));
    // With an empty text there is nothing to compare, and its data pointer may be null, which
    // memcmp must not be given.
    if (const int c = n ? std::memcmp(a.data(), b.data(), n) : 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

// The checks go from the outside in (header, section table, counts, records), because each stage
// reads through what the one before has proved.
std::optional<GazetteerIndex> GazetteerIndex::parse(QByteArray bytes)
{
    const std::size_t total = std::size_t(bytes.size());
    if (total < kHeaderSize)
        return std::nullopt;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    if (std::memcmp(data, "RWGZ", 4) != 0 || u32(data + 4) != 1)
        return std::nullopt;

    GazetteerIndex index;
    // This is the order of the section table in the file; recordSizes below must follow it too.
    Section *sections[kSectionCount] = {&index.m_strings, &index.m_countries, &index.m_regions,
                                        &index.m_places, &index.m_keys, &index.m_zips};
    // Strings vary in length, so their record size is 1 and their count is simply the number of
    // bytes.
    const std::size_t recordSizes[kSectionCount] = {1, kCountrySize, kRegionSize, kPlaceSize, kKeySize, kZipSize};
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const std::size_t offset = u32(data + 8 + i * 8);
        const std::size_t size = u32(data + 12 + i * 8);
        // The size is compared with the bytes left after the offset, as a sum of the two could
        // wrap where size_t has 32 bits. The offset test must come first, or total - offset would
        // wrap itself. An empty section may start right at the end of the file.
        if (offset < kHeaderSize || offset > total || size > total - offset || size % recordSizes[i] != 0)
            return std::nullopt;
        *sections[i] = Section{offset, size, size / recordSizes[i]};
    }
    // The counts must fit the fields that refer to them: a place holds its country in one byte, a
    // region number has two bytes with 0xffff kept for "none", and a key has 29 bits for its
    // record.
    if (index.m_countries.count > 256 || index.m_regions.count >= kNoRegion || index.m_places.count > kTargetMask)
        return std::nullopt;
    // Has to happen before the record checks, since at() reads through m_bytes.
    index.m_bytes = std::move(bytes);

    // Every reference is checked here once, so the accessors need no checks of their own.
    for (std::size_t i = 0; i < index.m_countries.count; ++i) {
        const unsigned char *p = index.at(index.m_countries, i, kCountrySize);
        if (!index.validString(u32(p + 4)) || !validPosition(i32(p + 8), i32(p + 12)))
            return std::nullopt;
    }
    for (std::size_t i = 0; i < index.m_regions.count; ++i) {
        const unsigned char *p = index.at(index.m_regions, i, kRegionSize);
        if (u16(p) >= index.m_countries.count || !index.validString(u32(p + 4)) || !index.validString(u32(p + 8))
            || !validPosition(i32(p + 12), i32(p + 16)))
            return std::nullopt;
    }
    for (std::size_t i = 0; i < index.m_places.count; ++i) {
        const unsigned char *p = index.at(index.m_places, i, kPlaceSize);
        // A place may have no region, but it must have a country.
        const std::uint16_t region = u16(p + 16);
        if (!validPosition(i32(p), i32(p + 4)) || !index.validString(u32(p + 12))
            || (region != kNoRegion && region >= index.m_regions.count) || p[18] >= index.m_countries.count)
            return std::nullopt;
    }
    QByteArrayView previous;
    for (std::size_t i = 0; i < index.m_keys.count; ++i) {
        const unsigned char *p = index.at(index.m_keys, i, kKeySize);
        const std::uint32_t target = u32(p + 4);
        const std::uint32_t item = target & kTargetMask;
        if (!index.validString(u32(p)))
            return std::nullopt;
        switch (target >> kTargetShift) {
        case std::uint32_t(Target::Place):
            if (item >= index.m_places.count)
                return std::nullopt;
            break;
        case std::uint32_t(Target::Region):
        case std::uint32_t(Target::RegionCode):
            if (item >= index.m_regions.count)
                return std::nullopt;
            break;
        case std::uint32_t(Target::Country):
        case std::uint32_t(Target::CountryCode):
            if (item >= index.m_countries.count)
                return std::nullopt;
            break;
        // Three bits can also hold 5 to 7, which stand for no kind.
        default:
            return std::nullopt;
        }
        // Lookups halve the key list, so it must be in order.
        const QByteArrayView text = index.string(u32(p));
        // Equal neighbours pass, since one name can stand for several records; a step backwards is
        // refused.
        if (i > 0 && compareBytes(previous, text) > 0)
            return std::nullopt;
        previous = text;
    }
    std::uint32_t previousZip = 0;
    for (std::size_t i = 0; i < index.m_zips.count; ++i) {
        const unsigned char *p = index.at(index.m_zips, i, kZipSize);
        // Codes must rise strictly, so there are no duplicates and zip() can return the first
        // match it meets. The test of i lets a first code of 0 through, although previousZip
        // starts at 0.
        if ((i > 0 && u32(p) <= previousZip) || !validPosition(i32(p + 4), i32(p + 8)))
            return std::nullopt;
        previousZip = u32(p);
    }
    return index;
}

// Does no bounds check: the index must be below the section's count. For strings the index is a
// byte position, as their record size is 1.
const unsigned char *GazetteerIndex::at(const Section &section, std::size_t index, std::size_t recordSize) const
{
    return reinterpret_cast<const unsigned char *>(m_bytes.constData()) + section.offset + index * recordSize;
}

// Both the length byte and the text must lie inside the section. In a section of 10 bytes, a
// reference of 6 leaves room for 10 - 6 - 1 = 3 bytes of text. The first test keeps that
// subtraction from wrapping.
bool GazetteerIndex::validString(std::uint32_t ref) const
{
    if (ref >= m_strings.size)
        return false;
    const std::size_t length = *at(m_strings, ref, 1);
    return length <= m_strings.size - ref - 1;
}

// The view skips the length byte and has no terminating zero, so its size must be used.
QByteArrayView GazetteerIndex::string(std::uint32_t ref) const
{
    const unsigned char *p = at(m_strings, ref, 1);
    return QByteArrayView(reinterpret_cast<const char *>(p + 1), qsizetype(*p));
}

GazetteerIndex::Country GazetteerIndex::country(std::size_t i) const
{
    const unsigned char *p = at(m_countries, i, kCountrySize);
    // The two-letter code sits in the record itself, while the name is a reference into the
    // strings.
    return Country{QByteArrayView(reinterpret_cast<const char *>(p), 2), string(u32(p + 4)), i32(p + 8), i32(p + 12),
                   u32(p + 16)};
}

GazetteerIndex::Region GazetteerIndex::region(std::size_t i) const
{
    const unsigned char *p = at(m_regions, i, kRegionSize);
    return Region{u16(p), string(u32(p + 4)), string(u32(p + 8)), i32(p + 12), i32(p + 16), u32(p + 20)};
}

GazetteerIndex::Place GazetteerIndex::place(std::size_t i) const
{
    const unsigned char *p = at(m_places, i, kPlaceSize);
    return Place{i32(p), i32(p + 4), u32(p + 8), string(u32(p + 12)), u16(p + 16), p[18], p[19]};
}

GazetteerIndex::Key GazetteerIndex::key(std::size_t i) const
{
    const unsigned char *p = at(m_keys, i, kKeySize);
    const std::uint32_t target = u32(p + 4);
    return Key{string(u32(p)), Target(target >> kTargetShift), target & kTargetMask};
}

GazetteerIndex::Zip GazetteerIndex::zipAt(std::size_t i) const
{
    const unsigned char *p = at(m_zips, i, kZipSize);
    return Zip{u32(p), i32(p + 4), i32(p + 8)};
}

// Keys before low are below the text and keys from high on are not, until the two meet. The result
// equals keyCount() when every key is below the text, so check it before calling key().
std::size_t GazetteerIndex::firstKeyNotBelow(QByteArrayView folded) const
{
    std::size_t low = 0;
    std::size_t high = m_keys.count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (compareBytes(key(mid).text, folded) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Equal keys are neighbours in the sorted list, so a walk from the first one finds them all.
// Without a match both ends are the same.
std::pair<std::size_t, std::size_t> GazetteerIndex::keysEqualTo(QByteArrayView folded) const
{
    const std::size_t first = firstKeyNotBelow(folded);
    std::size_t last = first;
    while (last < m_keys.count && compareBytes(key(last).text, folded) == 0)
        ++last;
    return {first, last};
}

std::optional<GazetteerIndex::Zip> GazetteerIndex::zip(std::uint32_t code) const
{
    std::size_t low = 0;
    std::size_t high = m_zips.count;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const Zip z = zipAt(mid);
        if (z.code == code)
            return z;
        if (z.code < code)
            low = mid + 1;
        else
            high = mid;
    }
    return std::nullopt;
}

} // namespace places
