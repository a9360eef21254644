#pragma once

#include "cartobridge/src/cllocationcoordinate2d.h"

namespace cartobridge {

// Where the map looks from: distance in metres from the centre, heading and pitch in degrees.
class MKMapCamera
{
public:
    // Throws ArgumentError for a distance that is not finite and above 0, then for a heading
    // or pitch that is not finite.
    MKMapCamera(CLLocationCoordinate2D centerCoordinate, double distance, double heading = 0.0,
                double pitch = 0.0);

    const CLLocationCoordinate2D &centerCoordinate() const { return m_centerCoordinate; }
    double distance() const { return m_distance; }
    double heading() const { return m_heading; }
    double pitch() const { return m_pitch; }

    PlatformMapCamera toPlatform() const;
    // Through the checks of both constructors: the centre first, then distance, heading, pitch.
    static MKMapCamera fromPlatform(const PlatformMapCamera &camera);

    std::size_t hash() const;
    QString toString() const;

    friend bool operator==(const MKMapCamera &a, const MKMapCamera &b)
    {
        return a.m_centerCoordinate == b.m_centerCoordinate && a.m_distance == b.m_distance
            && a.m_heading == b.m_heading && a.m_pitch == b.m_pitch;
    }

private:
    CLLocationCoordinate2D m_centerCoordinate;
    double m_distance;
    double m_heading;
    double m_pitch;
};

} // namespace cartobridge

template<>
struct std::hash<cartobridge::MKMapCamera> {
    std::size_t operator()(const cartobridge::MKMapCamera &v) const { return v.hash(); }
};
