/*
 * Checks a camera's numbers on construction and converts the camera to and from its bridge record.
 * A camera reported by the native side is built by the same constructor as one made by a caller,
 * so both meet the same checks.
 */
#include "cartobridge/src/mkmapcamera.h"

#include "cartobridge/src/argumenterror.h"
#include "cartobridge/src/internal/validate.h"
#include "cartobridge/src/internal/valuehash.h"

#include <cmath>

namespace cartobridge {

MKMapCamera::MKMapCamera(CLLocationCoordinate2D centerCoordinate, double distance, double heading,
                         double pitch)
    : m_centerCoordinate(centerCoordinate)
    , m_distance(distance)
    , m_heading(heading)
    , m_pitch(pitch)
{
    // Finiteness is tested as well as the sign, because infinity is also above 0. NaN fails too,
    // and so does a distance of exactly 0.
    if (!(std::isfinite(distance) && distance > 0)) {
        throw ArgumentError(QStringLiteral("distance"),
                            QStringLiteral("must be a finite value > 0 meters"), distance);
    }
    // No range is imposed on the angles: a heading of 370 or -10 is kept as given.
    validate::checkFinite(QStringLiteral("heading"), heading);
    validate::checkFinite(QStringLiteral("pitch"), pitch);
}

PlatformMapCamera MKMapCamera::toPlatform() const
{
    return {m_centerCoordinate.toPlatform(), m_distance, m_heading, m_pitch};
}

MKMapCamera MKMapCamera::fromPlatform(const PlatformMapCamera &camera)
{
    return {CLLocationCoordinate2D::fromPlatform(camera.centerCoordinate), camera.distance,
            camera.heading, camera.pitch};
}

std::size_t MKMapCamera::hash() const
{
    return internal::ValueHasher()
        .add(m_centerCoordinate.hash())
        .add(m_distance)
        .add(m_heading)
        .add(m_pitch)
        .result();
}

QString MKMapCamera::toString() const
{
    // Each arg call fills the lowest marker left, so the calls must follow the numbering.
    return QStringLiteral("MKMapCamera(%1, distance: %2, heading: %3, pitch: %4)")
        .arg(m_centerCoordinate.toString())
        .arg(m_distance)
        .arg(m_heading)
        .arg(m_pitch);
}

} // namespace cartobridge
