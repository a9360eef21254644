/*
 * Routes each search to the offline gazetteer or the online source, and answers reverse lookups
 * from the gazetteer. Offline answers call done before the method returns; online searches hand
 * the callback on.
 */
#include "platform/places/gazetteerplacesource.h"

#include "platform/places/gazetteer.h"
#include "platform/places/pointofinterestquery.h"

namespace places {

GazetteerPlaceSource::GazetteerPlaceSource(std::shared_ptr<const Gazetteer> gazetteer, std::shared_ptr<PlaceSource> online)
    : m_gazetteer(std::move(gazetteer)), m_online(std::move(online))
{
}

void GazetteerPlaceSource::search(const SearchRequest &request, SearchDone done)
{
    const bool pointOfInterest = isPointOfInterestQuery(request.query);
    // The name lookup comes last, so it is skipped for ZIP codes and when there is no online
    // source.
    if (!pointOfInterest && (Gazetteer::isZipCode(request.query) || !m_online || m_gazetteer->hasPlaceNamed(request.query))) {
        // A negative limit becomes 0, as the cast would turn it into a huge one.
        done(m_gazetteer->search(request.query, request.region, std::size_t(std::max(request.resultLimit, 0))));
        return;
    }
    if (m_online) {
        m_online->search(request, std::move(done));
        return;
    }
    // Offline, businesses are not known: no result, and no failure either.
    done(SearchResult{});
}

void GazetteerPlaceSource::reverseGeocode(Coordinate position, ReverseDone done)
{
    done(m_gazetteer->reverse(position));
}

} // namespace places
