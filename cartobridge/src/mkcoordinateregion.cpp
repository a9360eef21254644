/*
 * Folds coordinates into a bounding box and turns the box into a centre and span, and builds a
 * region's record, hash and text from those of its two parts.
 */
#include "cartobridge/src/mkcoordinateregion.h"

#include "cartobridge/src/internal/valuehash.h"

#include <algorithm>

namespace cartobridge {

// Each coordinate is tested against both ends, so the first one sets the minimum and the maximum
// alike.
void MKCoordinateRegion::Bounds::include(const CLLocationCoordinate2D &c)
{
    empty = false;
    minLatitude = std::min(minLatitude, c.latitude());
    maxLatitude = std::max(maxLatitude, c.latitude());
    minLongitude = std::min(minLongitude, c.longitude());
    maxLongitude = std::max(maxLongitude, c.longitude());
}

std::optional<MKCoordinateRegion> MKCoordinateRegion::Bounds::region() const
{
    if (empty)
        return std::nullopt;
    // Latitudes 10 and 20 give centre 15 and span 10; a single coordinate gives itself with a span
    // of 0.
    const CLLocationCoordinate2D center((minLatitude + maxLatitude) / 2,
                                        (minLongitude + maxLongitude) / 2);
    const MKCoordinateSpan span(maxLatitude - minLatitude, maxLongitude - minLongitude);
    return MKCoordinateRegion(center, span);
}

PlatformCoordinateRegion MKCoordinateRegion::toPlatform() const
{
    return {m_center.toPlatform(), m_span.toPlatform()};
}

std::size_t MKCoordinateRegion::hash() const
{
    return internal::ValueHasher().add(m_center.hash()).add(m_span.hash()).result();
}

QString MKCoordinateRegion::toString() const
{
    return QStringLiteral("MKCoordinateRegion(%1, %2)").arg(m_center.toString(), m_span.toString());
}

} // namespace cartobridge
