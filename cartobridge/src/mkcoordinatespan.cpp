/*
 * Holds a region's extent in degrees, checked on construction, and converts it to a record, a hash
 * and a text.
 */
#include "cartobridge/src/mkcoordinatespan.h"

#include "cartobridge/src/internal/validate.h"
#include "cartobridge/src/internal/valuehash.h"

namespace cartobridge {

MKCoordinateSpan::MKCoordinateSpan(double latitudeDelta, double longitudeDelta)
    : m_latitudeDelta(latitudeDelta)
    , m_longitudeDelta(longitudeDelta)
{
    // Both limits are inclusive, so a span of the whole globe, 180 by 360, passes. A throw here
    // means that no span object comes into being.
    validate::checkInRange(QStringLiteral("latitudeDelta"), latitudeDelta, 0, 180);
    validate::checkInRange(QStringLiteral("longitudeDelta"), longitudeDelta, 0, 360);
}

PlatformCoordinateSpan MKCoordinateSpan::toPlatform() const
{
    return {m_latitudeDelta, m_longitudeDelta};
}

std::size_t MKCoordinateSpan::hash() const
{
    return internal::ValueHasher().add(m_latitudeDelta).add(m_longitudeDelta).result();
}

QString MKCoordinateSpan::toString() const
{
    // The deltas are shown with six significant digits: 0.12345678 reads 0.123457.
    return QStringLiteral("MKCoordinateSpan(%1, %2)").arg(m_latitudeDelta).arg(m_longitudeDelta);
}

} // namespace cartobridge
