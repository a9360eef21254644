/*
 * Pairs a centre with a span as a value that can be compared, hashed and sent over the bridge. A
 * region is either built from its two parts or computed by containing(), which feeds a range
 * through a local Bounds and asks that for the result.
 */
#pragma once

#include "cartobridge/src/cllocationcoordinate2d.h"
#include "cartobridge/src/mkcoordinatespan.h"

#include <optional>
#include <ranges>

namespace cartobridge {

// A centre with a span.
class MKCoordinateRegion
{
public:
    MKCoordinateRegion(CLLocationCoordinate2D center, MKCoordinateSpan span)
        : m_center(center)
        , m_span(span)
    {
    }

    const CLLocationCoordinate2D &center() const { return m_center; }
    const MKCoordinateSpan &span() const { return m_span; }

    // The smallest latitude-longitude box around the coordinates, or none for no coordinates.
    // The box ignores the 180th meridian: longitudes 179 and -179 give a span of 358.
    template<std::ranges::input_range Coordinates>
    static std::optional<MKCoordinateRegion> containing(const Coordinates &coordinates)
    {
        // Fresh for each call, so no state passes from one computation to the next.
        Bounds bounds;
        for (const CLLocationCoordinate2D &c : coordinates)
            bounds.include(c);
        return bounds.region();
    }

    PlatformCoordinateRegion toPlatform() const;

    std::size_t hash() const;
    QString toString() const;

    friend bool operator==(const MKCoordinateRegion &a, const MKCoordinateRegion &b)
    {
        return a.m_center == b.m_center && a.m_span == b.m_span;
    }

private:
    // Running extremes for containing(). They start inverted, so the first coordinate replaces
    // them: latitude 48 gives min(90, 48) = 48 and max(-90, 48) = 48.
    struct Bounds {
        // Tells region() that the inverted start values are still in place.
        bool empty = true;
        double minLatitude = 90.0;
        double maxLatitude = -90.0;
        double minLongitude = 180.0;
        double maxLongitude = -180.0;

        void include(const CLLocationCoordinate2D &c);
        std::optional<MKCoordinateRegion> region() const;
    };

    CLLocationCoordinate2D m_center;
    MKCoordinateSpan m_span;
};

} // namespace cartobridge

template<>
struct std::hash<cartobridge::MKCoordinateRegion> {
    std::size_t operator()(const cartobridge::MKCoordinateRegion &v) const { return v.hash(); }
};
