#pragma once

#include "cartobridge/src/mkpointofinterestfilter.h"

namespace cartobridge {

// The filter that shows every category; all of them are equal and hash to 0.
class IncludingAllPointsOfInterest final : public MKPointOfInterestFilter
{
public:
    // Mode all, no categories.
    PlatformPointOfInterestFilter toPlatform() const override;
    bool equals(const MKPointOfInterestFilter &other) const override;
    std::size_t hash() const override { return 0; }
    QString toString() const override;
};

} // namespace cartobridge
