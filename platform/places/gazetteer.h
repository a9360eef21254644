#pragma once

#include "platform/mapkit/maplabelsource.h"
#include "platform/places/gazetteerindex.h"
#include "platform/places/placerecords.h"
#include "platform/places/spatialgrid.h"

#include <QString>

#include <optional>

namespace places {

// The offline world gazetteer: places, first-level divisions, countries and US ZIP codes from
// the committed place index. The index is read on first use and then shared by every search,
// reverse lookup and map label.
class Gazetteer final : public mapkit::MapLabelSource
{
public:
    // Reads the index file at the path on first use.
    explicit Gazetteer(QString indexPath);
    // Uses an index already parsed (tests).
    explicit Gazetteer(GazetteerIndex index);

    // Places whose name matches the query, best first: "City", "City, Region", "City,
    // Country", a region or country name, or a five-digit US ZIP code. Matching ignores case
    // and accents; the order is by size, with places near the region first. An error only
    // when the index cannot be read.
    SearchResult search(const QString &query, const std::optional<CoordinateRegion> &region, std::size_t limit) const;

    // Whether the query names a place, region, country or ZIP code of the index exactly (no
    // prefix matches).
    bool hasPlaceNamed(const QString &query) const;

    // The place at a position: the nearest place within 50 km (a larger place wins while the
    // position lies inside its extent), with its region, country and, in the US, the nearest
    // ZIP code; none in the sea or the wilderness.
    ReverseResult reverse(Coordinate position) const;

    std::vector<mapkit::MapLabel> largestIn(double south, double west, double north, double east,
                                            std::size_t limit) const override;

    // Whether the index could be read (reads it when not yet done).
    bool isAvailable() const { return index() != nullptr; }

    static bool isZipCode(const QString &query);

private:
    struct Candidate;

    const GazetteerIndex *index() const;
    const SpatialGrid &placeGrid() const;
    const SpatialGrid &zipGrid() const;

    std::vector<Candidate> candidates(const QString &query, bool allowPrefix) const;
    std::optional<MapItem> zipItem(const QString &query) const;
    MapItem itemFor(const Candidate &candidate) const;
    Placemark placemarkOfPlace(std::size_t place) const;
    QString administrativeArea(std::size_t region) const;
    QString zipNear(Coordinate position) const;

    QString m_indexPath;
    mutable bool m_loadTried = false;
    mutable std::optional<GazetteerIndex> m_index;
    mutable SpatialGrid m_placeGrid;
    mutable SpatialGrid m_zipGrid;
};

} // namespace places
