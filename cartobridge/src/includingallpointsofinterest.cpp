/*
 * Expresses the unfiltered choice as a value without state: equality needs only the other filter's
 * dynamic type, because there are no fields to compare.
 */
#include "cartobridge/src/includingallpointsofinterest.h"

namespace cartobridge {

PlatformPointOfInterestFilter IncludingAllPointsOfInterest::toPlatform() const
{
    return {PlatformPOIMode::all, {}};
}

bool IncludingAllPointsOfInterest::equals(const MKPointOfInterestFilter &other) const
{
    return dynamic_cast<const IncludingAllPointsOfInterest *>(&other) != nullptr;
}

QString IncludingAllPointsOfInterest::toString() const
{
    return QStringLiteral("IncludingAllPointsOfInterest()");
}

} // namespace cartobridge
