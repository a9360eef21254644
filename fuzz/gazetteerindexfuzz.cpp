// libFuzzer entry over the place index reader: any input is refused as a whole or gives an index
// whose every record, key and ZIP code can be read, and the gazetteer built over it answers
// searches, reverse lookups and map labels without reading outside the bytes.
#include "platform/places/gazetteer.h"
#include "platform/places/gazetteerindex.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void readEveryRecord(const places::GazetteerIndex &index)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < index.countryCount(); ++i) {
        const auto country = index.country(i);
        sum += std::uint64_t(country.code.size() + country.name.size());
    }
    for (std::size_t i = 0; i < index.regionCount(); ++i) {
        const auto region = index.region(i);
        if (region.country >= index.countryCount())
            __builtin_trap();
        sum += std::uint64_t(region.code.size() + region.name.size());
    }
    for (std::size_t i = 0; i < index.placeCount(); ++i) {
        const auto place = index.place(i);
        if (place.country >= index.countryCount()
            || (place.region != places::GazetteerIndex::kNoRegion && place.region >= index.regionCount()))
            __builtin_trap();
        sum += std::uint64_t(place.name.size());
    }
    for (std::size_t i = 0; i < index.keyCount(); ++i) {
        const auto key = index.key(i);
        sum += std::uint64_t(key.text.size()) + key.index;
        // Lookups over keys in any order end inside the list.
        const auto [first, last] = index.keysEqualTo(key.text);
        if (first > last || last > index.keyCount())
            __builtin_trap();
    }
    for (std::size_t i = 0; i < index.zipCount(); ++i) {
        const auto zip = index.zipAt(i);
        if (!index.zip(zip.code))
            __builtin_trap();
    }
    // Keeps the reads from being optimised away.
    if (sum == std::uint64_t(-1))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto index = places::GazetteerIndex::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!index)
        return 0;
    readEveryRecord(*index);
    if (index->firstKeyNotBelow("") != 0)
        __builtin_trap();

    const places::Gazetteer gazetteer(std::move(*index));
    for (const char *query : {"Lisbon", "porto, portugal", "Springfield, IL", "80202", "a", "São Paulo"})
        (void)gazetteer.search(QString::fromUtf8(query), std::nullopt, 10);
    places::CoordinateRegion near;
    near.center = {38.72, -9.14};
    near.latitudinalMeters = 50000;
    near.longitudinalMeters = 50000;
    (void)gazetteer.search(QStringLiteral("lis"), near, 10);
    (void)gazetteer.hasPlaceNamed(QStringLiteral("Lisbon"));
    for (const places::Coordinate at : {places::Coordinate{38.72, -9.14}, places::Coordinate{39.74, -104.99},
                                        places::Coordinate{90, 180}, places::Coordinate{-90, -180}})
        (void)gazetteer.reverse(at);
    (void)gazetteer.largestIn(-90, -180, 90, 180, 50);
    (void)gazetteer.largestIn(-10, 170, 10, -170, 50); // across the antimeridian
    return 0;
}
