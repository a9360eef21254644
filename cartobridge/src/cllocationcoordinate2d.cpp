/*
 * Checks and normalises a latitude and longitude once, at construction, so equality, hashing, text
 * and the platform record all work from the same wrapped pair.
 */
#include "cartobridge/src/cllocationcoordinate2d.h"

#include "cartobridge/src/internal/validate.h"
#include "cartobridge/src/internal/valuehash.h"

#include <cmath>

namespace cartobridge {

namespace {

double wrapLongitude(double longitude)
{
    if (longitude >= -180.0 && longitude < 180.0)
        return longitude;
    // fmod keeps the sign of its dividend, so a negative remainder is lifted by one turn: 190
    // gives 10 and then -170, while -190 gives -10, 350 and then 170.
    double turned = std::fmod(longitude + 180.0, 360.0);
    if (turned < 0)
        turned += 360.0;
    const double wrapped = turned - 180.0;
    // Only rounding can land on 180 itself.
    return wrapped >= 180.0 ? -180.0 : wrapped;
}

} // namespace

CLLocationCoordinate2D::CLLocationCoordinate2D(double latitude, double longitude)
{
    // This check also rejects infinities, so only the longitude needs a finiteness test, which
    // must pass before fmod would turn an infinity into NaN.
    validate::checkInRange(QStringLiteral("latitude"), latitude, -90, 90);
    validate::checkFinite(QStringLiteral("longitude"), longitude);
    m_latitude = latitude;
    m_longitude = wrapLongitude(longitude);
}

PlatformCoordinate CLLocationCoordinate2D::toPlatform() const
{
    return {m_latitude, m_longitude};
}

CLLocationCoordinate2D CLLocationCoordinate2D::fromPlatform(const PlatformCoordinate &coordinate)
{
    return {coordinate.latitude, coordinate.longitude};
}

std::size_t CLLocationCoordinate2D::hash() const
{
    return internal::ValueHasher().add(m_latitude).add(m_longitude).result();
}

QString CLLocationCoordinate2D::toString() const
{
    return QStringLiteral("CLLocationCoordinate2D(%1, %2)").arg(m_latitude).arg(m_longitude);
}

} // namespace cartobridge
