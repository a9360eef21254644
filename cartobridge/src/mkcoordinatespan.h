#pragma once

#include "cartobridge/messages/platformrecords.h"

#include <QString>

#include <functional>

namespace cartobridge {

// The extent of a region in degrees.
class MKCoordinateSpan
{
public:
    // Throws ArgumentError for a latitude delta outside [0, 180], then for a longitude delta
    // outside [0, 360] (NaN included).
    MKCoordinateSpan(double latitudeDelta, double longitudeDelta);

    double latitudeDelta() const { return m_latitudeDelta; }
    double longitudeDelta() const { return m_longitudeDelta; }

    PlatformCoordinateSpan toPlatform() const;

    std::size_t hash() const;
    QString toString() const;

    friend bool operator==(const MKCoordinateSpan &a, const MKCoordinateSpan &b)
    {
        return a.m_latitudeDelta == b.m_latitudeDelta && a.m_longitudeDelta == b.m_longitudeDelta;
    }

private:
    double m_latitudeDelta;
    double m_longitudeDelta;
};

} // namespace cartobridge

template<>
struct std::hash<cartobridge::MKCoordinateSpan> {
    std::size_t operator()(const cartobridge::MKCoordinateSpan &v) const { return v.hash(); }
};
