#pragma once

#include <QString>

#include <memory>

class QObject;

namespace places {
class Gazetteer;
class PlaceSource;
} // namespace places
namespace platform {
class PreferenceStore;
}

namespace host {

// The committed place index, read on first use.
std::shared_ptr<places::Gazetteer> makeGazetteer();

// The place source of the map search: the gazetteer, and the online geocoder of the setting
// "places/search_url" when one is set (ROAMWELL_PLACES_URL, the development server's, takes its
// place when set). The network objects are parented to `owner`.
std::shared_ptr<places::PlaceSource> makePlaceSource(std::shared_ptr<const places::Gazetteer> gazetteer,
                                                     const platform::PreferenceStore &preferences, QObject *owner);

// The program's User-Agent for online services.
QString userAgent();

} // namespace host
