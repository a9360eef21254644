#pragma once

#include "platform/places/placesource.h"

#include <memory>

namespace places {

class Gazetteer;

// The map search's place source: names the offline gazetteer knows (places, regions,
// countries, US ZIP codes) are answered from it; everything else (businesses and amenities,
// addresses, names it does not know) goes to the online source when one is configured, and
// otherwise finds nothing. Reverse lookups are always offline.
class GazetteerPlaceSource final : public PlaceSource
{
public:
    GazetteerPlaceSource(std::shared_ptr<const Gazetteer> gazetteer, std::shared_ptr<PlaceSource> online = {});

    void search(const SearchRequest &request, SearchDone done) override;
    void reverseGeocode(Coordinate position, ReverseDone done) override;

private:
    std::shared_ptr<const Gazetteer> m_gazetteer;
    std::shared_ptr<PlaceSource> m_online;
};

} // namespace places
