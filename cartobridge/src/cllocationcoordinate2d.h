#pragma once

#include "cartobridge/messages/platformrecords.h"

#include <QString>

#include <functional>

namespace cartobridge {

// A latitude and longitude in degrees; the longitude is wrapped into [-180, 180).
class CLLocationCoordinate2D
{
public:
    // Throws ArgumentError for a latitude outside [-90, 90] (NaN included), then for a
    // longitude that is not finite.
    CLLocationCoordinate2D(double latitude, double longitude);

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

    PlatformCoordinate toPlatform() const;
    // Through the same checks as the constructor.
    static CLLocationCoordinate2D fromPlatform(const PlatformCoordinate &coordinate);

    std::size_t hash() const;
    QString toString() const;

    friend bool operator==(const CLLocationCoordinate2D &a, const CLLocationCoordinate2D &b)
    {
        return a.m_latitude == b.m_latitude && a.m_longitude == b.m_longitude;
    }

private:
    double m_latitude;
    double m_longitude;
};

} // namespace cartobridge

template<>
struct std::hash<cartobridge::CLLocationCoordinate2D> {
    std::size_t operator()(const cartobridge::CLLocationCoordinate2D &v) const { return v.hash(); }
};
