#pragma once

#include "cartobridge/messages/platformrecords.h"

namespace cartobridge {

// A map configuration: what kind of map and how it looks. It fills its part of the
// configuration record; the widget fills the rest.
class MKMapConfiguration
{
public:
    explicit MKMapConfiguration(PlatformMapElevationStyle elevationStyle)
        : m_elevationStyle(elevationStyle)
    {
    }
    virtual ~MKMapConfiguration();

    PlatformMapElevationStyle elevationStyle() const { return m_elevationStyle; }

    // Sets the record's kind, styles, traffic and point-of-interest filter.
    virtual void applyPlatformProperties(PlatformMapConfiguration &record) const = 0;

protected:
    MKMapConfiguration(const MKMapConfiguration &) = default;
    MKMapConfiguration &operator=(const MKMapConfiguration &) = default;

private:
    PlatformMapElevationStyle m_elevationStyle;
};

} // namespace cartobridge
