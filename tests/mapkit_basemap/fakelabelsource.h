/*
 * Stands in for the place index with a list held in memory. A query filters by the box, orders by
 * population and then cuts to the limit, so the largest places survive.
 */
#pragma once

#include "platform/mapkit/maplabelsource.h"

#include <algorithm>

// A fixed list of places, answered the way the place index answers.
class FakeLabelSource final : public mapkit::MapLabelSource
{
public:
    explicit FakeLabelSource(std::vector<mapkit::MapLabel> places) : m_places(std::move(places)) {}

    std::vector<mapkit::MapLabel> largestIn(double south, double west, double north, double east,
                                            std::size_t limit) const override
    {
        std::vector<mapkit::MapLabel> out;
        for (const auto &place : m_places) {
            // A box with west greater than east crosses the antimeridian. From 170 to -170,
            // longitude 179 passes the first test and -175 the second.
            const bool inLongitude = west <= east ? place.longitude >= west && place.longitude <= east
                                                  : place.longitude >= west || place.longitude <= east;
            if (inLongitude && place.latitude >= south && place.latitude <= north)
                out.push_back(place);
        }
        // Sorting must come before the cut, or list order would decide who is dropped. Equal
        // populations have no fixed order.
        std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.population > b.population; });
        if (out.size() > limit)
            out.resize(limit);
        return out;
    }

private:
    std::vector<mapkit::MapLabel> m_places;
};
