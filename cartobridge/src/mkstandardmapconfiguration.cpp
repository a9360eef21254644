/*
 * Fills a platform record from a standard map configuration and gives the configuration its hash
 * and text. All of these read the filter through m_pointOfInterestFilter without a null test,
 * relying on the constructor to have set one.
 */
#include "cartobridge/src/mkstandardmapconfiguration.h"

#include "cartobridge/src/includingallpointsofinterest.h"
#include "cartobridge/src/internal/valuehash.h"

namespace cartobridge {

// A null filter is replaced here, so the member is never null after construction. The condition is
// evaluated before the move, so the test still sees the caller's pointer.
MKStandardMapConfiguration::MKStandardMapConfiguration(
    PlatformMapElevationStyle elevationStyle, PlatformMapEmphasisStyle emphasisStyle,
    std::shared_ptr<const MKPointOfInterestFilter> pointOfInterestFilter, bool showsTraffic)
    : MKMapConfiguration(elevationStyle)
    , m_emphasisStyle(emphasisStyle)
    , m_pointOfInterestFilter(pointOfInterestFilter
                                  ? std::move(pointOfInterestFilter)
                                  : std::make_shared<const IncludingAllPointsOfInterest>())
    , m_showsTraffic(showsTraffic)
{
}

// Sets these five fields and leaves the rest of the record as the caller passed it.
void MKStandardMapConfiguration::applyPlatformProperties(PlatformMapConfiguration &record) const
{
    record.kind = PlatformMapKind::standard;
    record.emphasisStyle = m_emphasisStyle;
    record.elevationStyle = elevationStyle();
    record.showsTraffic = m_showsTraffic;
    record.pointOfInterestFilter = m_pointOfInterestFilter->toPlatform();
}

// Combines the four values that operator== compares; the filter contributes its own hash, not its
// address.
std::size_t MKStandardMapConfiguration::hash() const
{
    return internal::ValueHasher()
        .add(static_cast<std::size_t>(elevationStyle()))
        .add(static_cast<std::size_t>(m_emphasisStyle))
        .add(m_pointOfInterestFilter->hash())
        .add(m_showsTraffic)
        .result();
}

QString MKStandardMapConfiguration::toString() const
{
    return QStringLiteral("MKStandardMapConfiguration(%1, %2, %3, showsTraffic: %4)")
        .arg(QString::fromStdString(enumText(elevationStyle())),
             QString::fromStdString(enumText(m_emphasisStyle)),
             m_pointOfInterestFilter->toString(),
             m_showsTraffic ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace cartobridge
