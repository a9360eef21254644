#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mapkit {

// One level of detail of the committed base-map geodata, decoded. Points are spherical-Mercator
// map points of a world 2^28 wide, divided by 2^basemapGridShift (so the grid is 2^24 wide); a
// shape crossing the antimeridian continues east of the world's edge (x up to twice the grid).
struct BaseMapData
{
    struct Point
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    using Ring = std::vector<Point>;
    // The first ring is the outline, the others holes (filled with the odd-even rule).
    using Polygon = std::vector<Ring>;
    struct Label
    {
        std::string name;  // UTF-8
        Point point;
        std::uint32_t size = 0;  // square root of the area of the feature's largest piece, in grid units
    };

    std::vector<Polygon> land;
    std::vector<Polygon> water;
    std::vector<Ring> countryBorders;
    std::vector<Ring> stateBorders;
    std::vector<Label> countryLabels;  // largest first
    std::vector<Label> stateLabels;    // largest first
};

inline constexpr int basemapGridShift = 4;
inline constexpr std::int32_t basemapGridSize = 1 << 24;
inline constexpr std::uint16_t basemapFormatVersion = 1;

// Decodes one .rwbm file. Refuses (nullopt, with the reason in `error` when given) anything
// truncated, corrupt, of another version, or with a coordinate outside the world; never reads
// outside `bytes`.
std::optional<BaseMapData> parseBaseMapData(std::span<const std::byte> bytes,
                                            std::string *error = nullptr);

} // namespace mapkit
