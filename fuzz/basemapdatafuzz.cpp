// libFuzzer entry over the base-map data reader: any input must either be refused with a reason
// or decode to shapes and labels that all lie in the world the renderer expects.
#include "platform/mapkit/basemap/basemapdata.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace {

bool inWorld(const mapkit::BaseMapData::Point &point)
{
    return point.x >= -mapkit::basemapGridSize && point.x <= 2 * mapkit::basemapGridSize && point.y >= 0
        && point.y <= mapkit::basemapGridSize;
}

void checkRing(const mapkit::BaseMapData::Ring &ring, std::size_t minimumPoints)
{
    if (ring.size() < minimumPoints)
        __builtin_trap();
    for (const auto &point : ring) {
        if (!inWorld(point))
            __builtin_trap();
    }
}

void checkPolygons(const std::vector<mapkit::BaseMapData::Polygon> &polygons)
{
    for (const auto &polygon : polygons) {
        if (polygon.empty())
            __builtin_trap();
        for (const auto &ring : polygon)
            checkRing(ring, 3);
    }
}

void checkLabels(const std::vector<mapkit::BaseMapData::Label> &labels)
{
    for (const auto &label : labels) {
        // Labels sit inside the world itself, never east of its edge.
        if (label.point.x < 0 || label.point.x > mapkit::basemapGridSize || !inWorld(label.point))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string error;
    const auto parsed = mapkit::parseBaseMapData(std::as_bytes(std::span(data, size)), &error);
    if (!parsed) {
        // A refusal always says why.
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    checkPolygons(parsed->land);
    checkPolygons(parsed->water);
    for (const auto &line : parsed->countryBorders)
        checkRing(line, 2);
    for (const auto &line : parsed->stateBorders)
        checkRing(line, 2);
    checkLabels(parsed->countryLabels);
    checkLabels(parsed->stateLabels);
    return 0;
}
