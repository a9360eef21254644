#pragma once

#include "platform/places/placerecords.h"

#include <functional>

namespace places {

// Where the map search finds places: a search by text and a reverse lookup of a position.
// A source may answer at once or later; every request is answered exactly once.
class PlaceSource
{
public:
    using SearchDone = std::function<void(SearchResult result)>;
    using ReverseDone = std::function<void(ReverseResult result)>;

    virtual ~PlaceSource() = default;

    virtual void search(const SearchRequest &request, SearchDone done) = 0;
    virtual void reverseGeocode(Coordinate position, ReverseDone done) = 0;
};

} // namespace places
