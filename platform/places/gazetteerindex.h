#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace places {

// The place index file (data/gazetteer.bin, made by tools/gazetteer/build-index.mjs), read
// in place. parse() checks every offset, count and reference once, so the accessors never
// read outside the bytes; a corrupt or truncated file is refused as a whole.
//
// Layout, little-endian: "RWGZ", version 1, then offset and size of six sections: strings
// ([length byte][UTF-8] each), countries (20 bytes), regions (24), places (20, most populous
// first), search keys (8, sorted by folded text then target) and ZIP codes (12, ascending).
class GazetteerIndex
{
public:
    static constexpr std::uint16_t kNoRegion = 0xffff;

    // What a search key stands for.
    enum class Target : std::uint8_t { Place, Region, Country, RegionCode, CountryCode };

    struct Country
    {
        QByteArrayView code; // ISO 3166-1 alpha-2
        QByteArrayView name;
        std::int32_t latitudeE5 = 0;
        std::int32_t longitudeE5 = 0;
        std::uint32_t population = 0;
    };

    struct Region
    {
        std::uint16_t country = 0;
        QByteArrayView code; // the first-level code: "TX", "14"
        QByteArrayView name;
        std::int32_t latitudeE5 = 0;
        std::int32_t longitudeE5 = 0;
        std::uint32_t population = 0;
    };

    struct Place
    {
        std::int32_t latitudeE5 = 0;
        std::int32_t longitudeE5 = 0;
        std::uint32_t population = 0;
        QByteArrayView name;
        std::uint16_t region = kNoRegion;
        std::uint8_t country = 0;
        std::uint8_t kind = 0;
    };

    struct Key
    {
        QByteArrayView text; // folded as foldForSearch() folds
        Target target = Target::Place;
        std::uint32_t index = 0;
    };

    struct Zip
    {
        std::uint32_t code = 0;
        std::int32_t latitudeE5 = 0;
        std::int32_t longitudeE5 = 0;
    };

    // The index over these bytes, or nothing when they are not a whole, consistent index.
    // The index keeps a (shared) copy of the byte array.
    static std::optional<GazetteerIndex> parse(QByteArray bytes);

    std::size_t countryCount() const { return m_countries.count; }
    std::size_t regionCount() const { return m_regions.count; }
    std::size_t placeCount() const { return m_places.count; }
    std::size_t keyCount() const { return m_keys.count; }
    std::size_t zipCount() const { return m_zips.count; }

    // Each index must be below the matching count.
    Country country(std::size_t i) const;
    Region region(std::size_t i) const;
    Place place(std::size_t i) const;
    Key key(std::size_t i) const;
    Zip zipAt(std::size_t i) const;

    // The keys equal to the folded text: [first, last).
    std::pair<std::size_t, std::size_t> keysEqualTo(QByteArrayView folded) const;
    // The first key not below the text (the start of the keys that begin with it).
    std::size_t firstKeyNotBelow(QByteArrayView folded) const;
    std::optional<Zip> zip(std::uint32_t code) const;

    std::size_t byteSize() const { return std::size_t(m_bytes.size()); }

private:
    struct Section
    {
        std::size_t offset = 0;
        std::size_t size = 0;
        std::size_t count = 0;
    };

    GazetteerIndex() = default;

    const unsigned char *at(const Section &section, std::size_t index, std::size_t recordSize) const;
    QByteArrayView string(std::uint32_t ref) const;
    bool validString(std::uint32_t ref) const;

    QByteArray m_bytes;
    Section m_strings;
    Section m_countries;
    Section m_regions;
    Section m_places;
    Section m_keys;
    Section m_zips;
};

} // namespace places
