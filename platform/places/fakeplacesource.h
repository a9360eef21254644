#pragma once

#include "platform/places/placesource.h"

#include <vector>

namespace places {

// A place source for tests: records every request and answers only when the test says so.
class FakePlaceSource final : public PlaceSource
{
public:
    struct PendingSearch
    {
        SearchRequest request;
        SearchDone done;
    };
    struct PendingReverse
    {
        Coordinate position;
        ReverseDone done;
    };

    void search(const SearchRequest &request, SearchDone done) override
    {
        searches.push_back(PendingSearch{request, std::move(done)});
    }
    void reverseGeocode(Coordinate position, ReverseDone done) override
    {
        reverses.push_back(PendingReverse{position, std::move(done)});
    }

    std::vector<PendingSearch> searches;
    std::vector<PendingReverse> reverses;
};

} // namespace places
