#pragma once

#include "cartobridge/messages/platformrecords.h"

#include <QString>

#include <cstddef>

namespace cartobridge {

// Which points of interest a standard map shows; IncludingAllPointsOfInterest is the one kind.
class MKPointOfInterestFilter
{
public:
    virtual ~MKPointOfInterestFilter();

    virtual PlatformPointOfInterestFilter toPlatform() const = 0;
    virtual bool equals(const MKPointOfInterestFilter &other) const = 0;
    virtual std::size_t hash() const = 0;
    virtual QString toString() const = 0;

    friend bool operator==(const MKPointOfInterestFilter &a, const MKPointOfInterestFilter &b)
    {
        return a.equals(b);
    }
};

} // namespace cartobridge
