/*
 * Answers place searches and position lookups offline from one parsed index. Text goes either to
 * the ZIP table or through candidates(), whose matches search() scores, sorts and turns into map
 * items. Positions go through a spatial grid that narrows the choice before distances decide. The
 * index and both grids are filled on first need, even from const methods. Helpers such as
 * candidates() and itemFor() use the index unchecked, so search(), hasPlaceNamed(), reverse() and
 * largestIn() call index() first and give up when it returns null.
 */
#include "platform/places/gazetteer.h"

#include "platform/places/textfold.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

Q_LOGGING_CATEGORY(lcGazetteer, "roamwell.places")

namespace places {

namespace {

using Target = GazetteerIndex::Target;

constexpr double kReverseRadiusMeters = 50000;
// Regions count for less than their summed population, so a city outranks the district of
// the same name ("Lisbon" the city before Lisbon the district).
constexpr double kRegionWeight = 0.1;
// Inside the request's region a place counts as if it were this many powers of ten larger.
constexpr double kNearBonus = 3;
// Prefix matching stops after this many keys, so a short prefix stays cheap.
constexpr std::size_t kPrefixScanLimit = 2000;

// The index stores degrees as whole hundred-thousandths: 4885341 becomes 48.85341.
Coordinate coordinateOf(std::int32_t latitudeE5, std::int32_t longitudeE5)
{
    return Coordinate{latitudeE5 / 1e5, longitudeE5 / 1e5};
}

QString text(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

// Region and country codes are left out, so a code can narrow a search but is not itself a result.
bool isPlaceTarget(Target target)
{
    return target == Target::Place || target == Target::Region || target == Target::Country;
}

} // namespace

// One match on its way to becoming a result. `index` counts within the table that `target` names,
// so the two only identify something together. `population` is already weighted for regions, and
// `score` stays 0 until search() sets it.
struct Gazetteer::Candidate
{
    Target target = Target::Place;
    std::uint32_t index = 0;
    double score = 0;
    Coordinate position;
    double population = 0;
};

Gazetteer::Gazetteer(QString indexPath) : m_indexPath(std::move(indexPath)) { }

// Counts as loaded from the start, so index() does not try to open the empty path.
Gazetteer::Gazetteer(GazetteerIndex index) : m_loadTried(true), m_index(std::move(index)) { }

// Reads the file at most once. A failed attempt is remembered too: later calls return null without
// another try or another warning.
const GazetteerIndex *Gazetteer::index() const
{
    if (!m_loadTried) {
        m_loadTried = true;
        QFile file(m_indexPath);
        if (m_indexPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            qCWarning(lcGazetteer) << "the place index could not be opened:" << m_indexPath;
        } else {
            m_index = GazetteerIndex::parse(file.readAll());
            if (!m_index)
                qCWarning(lcGazetteer) << "the place index is damaged:" << m_indexPath;
        }
    }
    return m_index ? &*m_index : nullptr;
}

// An empty grid stands for one not built yet. Item numbers in the grid are place numbers in the
// index, which lets callers pass them straight to place(). Without an index the grid stays empty.
const SpatialGrid &Gazetteer::placeGrid() const
{
    if (m_placeGrid.isEmpty() && index()) {
        m_placeGrid = SpatialGrid(m_index->placeCount(), [this](std::size_t i) {
            const auto p = m_index->place(i);
            return std::pair{p.latitudeE5, p.longitudeE5};
        });
    }
    return m_placeGrid;
}

const SpatialGrid &Gazetteer::zipGrid() const
{
    if (m_zipGrid.isEmpty() && index()) {
        m_zipGrid = SpatialGrid(m_index->zipCount(), [this](std::size_t i) {
            const auto z = m_index->zipAt(i);
            return std::pair{z.latitudeE5, z.longitudeE5};
        });
    }
    return m_zipGrid;
}

// Five digits with nothing but spaces around them; "1234" and "75001 Paris" are searched as names
// instead.
bool Gazetteer::isZipCode(const QString &query)
{
    static const QRegularExpression zip(QStringLiteral("^\\s*\\d{5}\\s*$"));
    return zip.match(query).hasMatch();
}

QString Gazetteer::administrativeArea(std::size_t region) const
{
    const auto r = m_index->region(region);
    // US states go by their postal code, as addresses there write them.
    if (m_index->country(r.country).code == "US")
        return text(r.code);
    return text(r.name);
}

Placemark Gazetteer::placemarkOfPlace(std::size_t place) const
{
    const auto p = m_index->place(place);
    Placemark mark;
    mark.coordinate = coordinateOf(p.latitudeE5, p.longitudeE5);
    mark.name = text(p.name);
    mark.locality = mark.name;
    // A place without a region keeps an empty administrative area; looking up the marker value as
    // a region would be out of range.
    if (p.region != GazetteerIndex::kNoRegion)
        mark.administrativeArea = administrativeArea(p.region);
    mark.country = text(m_index->country(p.country).name);
    return mark;
}

MapItem Gazetteer::itemFor(const Candidate &candidate) const
{
    MapItem item;
    switch (candidate.target) {
    case Target::Place:
        item.placemark = placemarkOfPlace(candidate.index);
        break;
    case Target::Region: {
        const auto r = m_index->region(candidate.index);
        item.placemark.coordinate = candidate.position;
        item.placemark.name = text(r.name);
        item.placemark.administrativeArea = administrativeArea(candidate.index);
        item.placemark.country = text(m_index->country(r.country).name);
        break;
    }
    // Only countries arrive here, because candidates() lets through places, regions and countries
    // and no codes.
    default: {
        const auto c = m_index->country(candidate.index);
        item.placemark.coordinate = candidate.position;
        item.placemark.name = text(c.name);
        item.placemark.country = item.placemark.name;
        break;
    }
    }
    item.name = item.placemark.name;
    return item;
}

std::optional<MapItem> Gazetteer::zipItem(const QString &query) const
{
    // The table is keyed by number, so "02134" is looked up as 2134; the typed text is kept for
    // display, leading zero included.
    const auto zip = m_index->zip(query.trimmed().toUInt());
    if (!zip)
        return std::nullopt;
    MapItem item;
    const Coordinate position = coordinateOf(zip->latitudeE5, zip->longitudeE5);
    // The ZIP's town is the nearest place to its centre, which lies inside it in nearly all
    // cases; the ZIP itself is the name, as a postal code search names its result.
    const ReverseResult around = reverse(position);
    if (!around.placemarks.empty())
        item.placemark = around.placemarks.front();
    // Locality, region and country stay as the nearby town gave them. Position, name and postal
    // code are overwritten, since reverse() filled in the town's name and may have picked another
    // ZIP.
    item.placemark.coordinate = position;
    item.placemark.name = query.trimmed();
    item.placemark.postalCode = query.trimmed();
    // Reached when no place lies within the reverse lookup's 50 km.
    if (item.placemark.country.isEmpty())
        item.placemark.country = QStringLiteral("United States");
    item.name = item.placemark.name;
    return item;
}

// Tries ever looser readings of the text and stops at the first that finds something: the exact
// name with its comma qualifiers, then the last one or two words as a qualifier, then names
// beginning with the text. The list comes back unsorted and unscored, and may hold one place
// several times if several of its names match.
std::vector<Gazetteer::Candidate> Gazetteer::candidates(const QString &query, bool allowPrefix) const
{
    const GazetteerIndex &idx = *m_index;

    // Regions and countries that a qualifier ("TX", "Texas", "France", "USA") names.
    struct Qualifier
    {
        std::set<std::uint32_t> regions;
        std::set<std::uint32_t> countries;
        bool known() const { return !regions.empty() || !countries.empty(); }
    };
    // Gathers every meaning of the text. If the index lists "Georgia" as both a state and a
    // country, matches in either one pass.
    const auto qualifierFor = [&idx](QByteArrayView folded) {
        Qualifier q;
        const auto [first, last] = idx.keysEqualTo(folded);
        for (std::size_t k = first; k < last; ++k) {
            const auto key = idx.key(k);
            if (key.target == Target::Region || key.target == Target::RegionCode)
                q.regions.insert(key.index);
            else if (key.target == Target::Country || key.target == Target::CountryCode)
                q.countries.insert(key.index);
        }
        return q;
    };
    // A country lets through itself, its regions and its places; a region lets through itself and
    // its places. Either kind of match is enough.
    const auto passes = [&idx](const Candidate &c, const Qualifier &q) {
        switch (c.target) {
        case Target::Place: {
            const auto p = idx.place(c.index);
            return q.countries.count(p.country) || (p.region != GazetteerIndex::kNoRegion && q.regions.count(p.region));
        }
        case Target::Region:
            return q.regions.count(c.index) || q.countries.count(idx.region(c.index).country);
        default:
            return q.countries.count(c.index) > 0;
        }
    };
    const auto candidateFor = [&idx](const GazetteerIndex::Key &key) {
        Candidate c{key.target, key.index, 0, {}, 0};
        if (key.target == Target::Place) {
            const auto p = idx.place(key.index);
            c.position = coordinateOf(p.latitudeE5, p.longitudeE5);
            c.population = p.population;
        } else if (key.target == Target::Region) {
            const auto r = idx.region(key.index);
            c.position = coordinateOf(r.latitudeE5, r.longitudeE5);
            // A tenth of the people is exactly one point less on the logarithmic score: a region
            // of 20 million ranks like a city of 2 million.
            c.population = r.population * kRegionWeight;
        } else {
            const auto n = idx.country(key.index);
            c.position = coordinateOf(n.latitudeE5, n.longitudeE5);
            c.population = n.population;
        }
        return c;
    };
    const auto exact = [&](QByteArrayView folded) {
        std::vector<Candidate> found;
        const auto [first, last] = idx.keysEqualTo(folded);
        for (std::size_t k = first; k < last; ++k) {
            const auto key = idx.key(k);
            if (isPlaceTarget(key.target))
                found.push_back(candidateFor(key));
        }
        return found;
    };
    const auto filtered = [&](std::vector<Candidate> found, const std::vector<Qualifier> &qualifiers) {
        // Each known qualifier must be met, so "Paris, Texas, France" leaves nothing unless a
        // match belongs to both.
        for (const Qualifier &q : qualifiers) {
            // A qualifier the index does not know ("Europe", a typo) does not empty the list.
            if (!q.known())
                continue;
            std::erase_if(found, [&](const Candidate &c) { return !passes(c, q); });
        }
        return found;
    };

    // "City, Region, Country": the first part is the name, the others narrow it down.
    std::vector<QByteArray> parts;
    // Empty parts are dropped before the first is taken as the name, so ", Paris" is searched as
    // plain "Paris".
    for (const QString &part : query.split(QLatin1Char(','))) {
        QByteArray folded = foldForSearch(part);
        if (!folded.isEmpty())
            parts.push_back(std::move(folded));
    }
    if (parts.empty())
        return {};
    std::vector<Qualifier> qualifiers;
    for (std::size_t i = 1; i < parts.size(); ++i)
        qualifiers.push_back(qualifierFor(parts[i]));

    std::vector<Candidate> found = filtered(exact(parts.front()), qualifiers);
    // With a comma the user has said what is name and what is qualifier, so an empty list is final
    // and no looser reading is tried.
    if (!found.empty() || parts.size() > 1)
        return found;

    // Without a comma the last word or two may still qualify: "Paris TX", "Vail Colorado".
    const QByteArray &name = parts.front();
    const QList<QByteArray> words = name.split(' ');
    // At least one word must remain as the name. "Santa Fe New Mexico" is first split before
    // "Mexico", and if that finds nothing, before "New Mexico".
    for (qsizetype tail = 1; tail <= 2 && tail < words.size(); ++tail) {
        const QByteArray head = words.mid(0, words.size() - tail).join(' ');
        const Qualifier q = qualifierFor(words.mid(words.size() - tail).join(' '));
        if (!q.known())
            continue;
        found = filtered(exact(head), {q});
        if (!found.empty())
            return found;
    }

    // Still nothing: names that begin with the text ("San Franc").
    if (allowPrefix && name.size() >= 3) {
        // The keys are sorted by text, so all names with this beginning stand together and the
        // first that differs ends the scan. Codes passed on the way also count towards the limit.
        for (std::size_t k = idx.firstKeyNotBelow(name), scanned = 0;
             k < idx.keyCount() && scanned < kPrefixScanLimit; ++k, ++scanned) {
            const auto key = idx.key(k);
            if (!key.text.startsWith(name))
                break;
            if (isPlaceTarget(key.target))
                found.push_back(candidateFor(key));
        }
    }
    return found;
}

SearchResult Gazetteer::search(const QString &query, const std::optional<CoordinateRegion> &region,
                               std::size_t limit) const
{
    if (!index())
        return SearchResult{{}, QStringLiteral("The offline place index could not be read.")};
    SearchResult result;
    if (limit == 0)
        return result;
    // A ZIP query ends here even if the code is unknown: the result is then empty, with no error
    // and no search by name.
    if (isZipCode(query)) {
        if (auto item = zipItem(query))
            result.items.push_back(std::move(*item));
        return result;
    }

    std::vector<Candidate> found = candidates(query, true);
    const double radius = region ? std::max(region->latitudinalMeters, region->longitudinalMeters) / 2 : 0;
    for (Candidate &c : found) {
        // Raising the population to at least 1 keeps the logarithm finite, and an unpopulated
        // entry gets 0.
        c.score = std::log10(std::max(c.population, 1.0));
        // The full bonus holds up to the radius, then shrinks with distance. With a 10 km radius,
        // a town of 10,000 inside scores 4 + 3 = 7, while a city of a million 40 km away scores 6
        // + 0.75 and comes second. The lower bound of 1 metre avoids dividing by zero at the
        // centre.
        if (region)
            c.score += kNearBonus * std::min(1.0, std::max(radius, 1.0) / std::max(distanceMeters(c.position, region->center), 1.0));
    }
    // Equal scores keep the order in which they were found, so the same query lists them the same
    // way each time.
    std::stable_sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
        return a.score > b.score;
    });
    // The same place found by its name and by another of its names is listed once.
    std::set<std::pair<Target, std::uint32_t>> seen;
    // The limit counts listed items, not candidates, so repeats do not use up room.
    for (const Candidate &c : found) {
        if (result.items.size() >= limit)
            break;
        if (seen.insert({c.target, c.index}).second)
            result.items.push_back(itemFor(c));
    }
    return result;
}

// Prefix matching is off here, so the beginning of a name, such as "San Franc", does not count as
// a place.
bool Gazetteer::hasPlaceNamed(const QString &query) const
{
    if (!index())
        return false;
    if (isZipCode(query))
        return m_index->zip(query.trimmed().toUInt()).has_value();
    return !candidates(query, false).empty();
}

QString Gazetteer::zipNear(Coordinate position) const
{
    const SpatialGrid &grid = zipGrid();
    // A degree of latitude is about 111,195 m, so 50 km is 0.45 degrees.
    const double latSpan = kReverseRadiusMeters / 111195.0;
    const double cosine = std::max(0.01, std::cos(position.latitude * std::numbers::pi / 180));
    const double lonSpan = std::min(180.0, latSpan / cosine);
    std::optional<GazetteerIndex::Zip> best;
    double bestDistance = kReverseRadiusMeters;
    const auto visit = [&](std::uint32_t i) {
        const auto z = m_index->zipAt(i);
        const double d = distanceMeters(position, coordinateOf(z.latitudeE5, z.longitudeE5));
        // The box only narrows the choice; this test keeps the nearest ZIP centre and drops those
        // beyond 50 km.
        if (d <= bestDistance) {
            bestDistance = d;
            best = z;
        }
    };
    grid.forEachCandidate(position.latitude - latSpan, position.longitude - lonSpan, position.latitude + latSpan,
                          position.longitude + lonSpan, visit);
    if (!best)
        return {};
    // Puts back the leading zeros that the number lost: 2134 becomes "02134".
    return QStringLiteral("%1").arg(best->code, 5, 10, QLatin1Char('0'));
}

ReverseResult Gazetteer::reverse(Coordinate position) const
{
    if (!index())
        return ReverseResult{{}, QStringLiteral("The offline place index could not be read.")};
    // An impossible position gives an empty result without an error message, unlike an unreadable
    // index.
    if (!std::isfinite(position.latitude) || !std::isfinite(position.longitude) || std::abs(position.latitude) > 90)
        return {};
    // Brings any longitude into -180 to 180, which the box splitting below relies on: 190 becomes
    // -170.
    position.longitude = std::remainder(position.longitude, 360.0);

    const SpatialGrid &grid = placeGrid();
    const double latSpan = kReverseRadiusMeters / 111195.0;
    // Degrees of longitude shrink towards the poles: at 60 degrees the cosine is 0.5 and the box
    // must be twice as wide in degrees. The floor of 0.01 keeps the division bounded at the pole
    // itself.
    const double cosine = std::max(0.01, std::cos(position.latitude * std::numbers::pi / 180));
    const double lonSpan = std::min(180.0, latSpan / cosine);

    // A place covers about 10 m per square root of its people (Paris some 15 km, a town of
    // 10,000 one): inside a place's extent the place whose centre is relatively nearest wins,
    // so a point in Paris is Paris, not the suburb whose centre happens to be closer.
    std::optional<std::uint32_t> nearest, inside;
    double nearestDistance = kReverseRadiusMeters, insideRatio = 1;
    const auto visit = [&](std::uint32_t i) {
        const auto p = m_index->place(i);
        const double d = distanceMeters(position, coordinateOf(p.latitudeE5, p.longitudeE5));
        if (d > kReverseRadiusMeters)
            return;
        // On equal distance the lower number wins, so the answer does not depend on the order in
        // which the grid hands out places.
        if (d < nearestDistance || (d == nearestDistance && (!nearest || i < *nearest))) {
            nearestDistance = d;
            nearest = i;
        }
        // A city of 2 million reaches about 14.1 km and a suburb of 40,000 reaches 2 km. A point 5
        // km from the city's centre and 1.5 km from the suburb's has ratios 0.35 and 0.75, so the
        // city wins. Small places still reach 1 km.
        const double extent = std::max(1000.0, 10.0 * std::sqrt(double(p.population)));
        const double ratio = d / extent;
        if (ratio <= 1 && (ratio < insideRatio || (ratio == insideRatio && (!inside || i < *inside)))) {
            insideRatio = ratio;
            inside = i;
        }
    };
    const auto visitBox = [&](double west, double east) {
        grid.forEachCandidate(position.latitude - latSpan, west, position.latitude + latSpan, east, visit);
    };
    // A box across the 180 degree line is searched in two parts. At longitude 179.9 with a span of
    // 0.45 the east edge is 180.35, so the second part runs from -180 to -179.65.
    double west = position.longitude - lonSpan, east = position.longitude + lonSpan;
    visitBox(std::max(west, -180.0), std::min(east, 180.0));
    if (west < -180)
        visitBox(west + 360, 180);
    if (east > 180)
        visitBox(-180, east - 360);

    // Outside every extent, as in open country, the nearest centre within 50 km is used.
    const auto chosen = inside ? inside : nearest;
    if (!chosen)
        return {};
    Placemark mark = placemarkOfPlace(*chosen);
    // The caller gets back the position asked about, not the centre of the place that names it.
    mark.coordinate = position;
    if (m_index->country(m_index->place(*chosen).country).code == "US")
        mark.postalCode = zipNear(position);
    return ReverseResult{{mark}, std::nullopt};
}

std::vector<mapkit::MapLabel> Gazetteer::largestIn(double south, double west, double north, double east,
                                                   std::size_t limit) const
{
    std::vector<mapkit::MapLabel> labels;
    // Written as a negated comparison so that a NaN latitude is rejected along with a reversed
    // range.
    if (!index() || limit == 0 || !(south <= north) || !std::isfinite(west) || !std::isfinite(east))
        return labels;
    // West greater than east means the box crosses the 180 degree line: 170 to -170 takes in 175
    // and -175 but not 0.
    const bool wraps = west > east;
    const auto inBox = [&](const GazetteerIndex::Place &p) {
        const double lat = p.latitudeE5 / 1e5, lon = p.longitudeE5 / 1e5;
        if (lat < south || lat > north)
            return false;
        return wraps ? (lon >= west || lon <= east) : (lon >= west && lon <= east);
    };

    // Place numbers run from the largest place down, so the smallest numbers found are the
    // largest places.
    std::vector<std::uint32_t> found;
    const SpatialGrid &grid = placeGrid();
    const std::size_t cells = wraps ? grid.cellCount(south, west, north, 180) + grid.cellCount(south, -180, north, east)
                                    : grid.cellCount(south, west, north, east);
    // The number of grid cells decides the method. Both branches leave at most `limit` numbers in
    // ascending order, so the labels come out largest first either way.
    if (cells > 2000) {
        // A large box: walking the places by size finds the first ones fast.
        for (std::uint32_t i = 0; i < m_index->placeCount() && found.size() < limit; ++i) {
            if (inBox(m_index->place(i)))
                found.push_back(i);
        }
    } else {
        const auto visitCells = [&](double w, double e) {
            grid.forEachCandidate(south, w, north, e, [&](std::uint32_t i) {
                // The grid works in whole cells, so its candidates are checked against the exact
                // box.
                if (inBox(m_index->place(i)))
                    found.push_back(i);
            });
        };
        if (wraps) {
            visitCells(west, 180);
            visitCells(-180, east);
        } else {
            visitCells(west, east);
        }
        // Only the part that is kept needs sorting, and the minimum covers a box with fewer places
        // than the limit.
        const std::size_t keep = std::min(limit, found.size());
        std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(keep), found.end());
        found.resize(keep);
    }
    labels.reserve(found.size());
    for (const std::uint32_t i : found) {
        const auto p = m_index->place(i);
        labels.push_back(mapkit::MapLabel{text(p.name), p.latitudeE5 / 1e5, p.longitudeE5 / 1e5, std::int64_t(p.population)});
    }
    return labels;
}

} // namespace places
