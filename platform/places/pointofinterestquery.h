#pragma once

#include <QString>

namespace places {

// Whether a search text is a kind of business or amenity ("coffee", "museums", "things to
// do", "gas station") rather than a name: the whole text, singular or plural, is one of the
// common words for such places. "Bar" is the amenity here, not the town in Montenegro.
bool isPointOfInterestQuery(const QString &query);

} // namespace places
