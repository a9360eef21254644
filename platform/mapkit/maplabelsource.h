#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace mapkit {

// One named place the base map may label.
struct MapLabel
{
    QString name;
    double latitude = 0;
    double longitude = 0;
    std::int64_t population = 0;
};

// Where the base map finds the names of places, largest first. The place index of the map
// search serves it; tests hand in a fixed list.
class MapLabelSource
{
public:
    virtual ~MapLabelSource() = default;

    // At most `limit` places inside the box, by population, largest first. The box may cross
    // the antimeridian (west > east).
    virtual std::vector<MapLabel> largestIn(double south, double west, double north, double east,
                                            std::size_t limit) const = 0;
};

} // namespace mapkit
