/*
 * Builds a selected map feature from its bridge record, and hashes and prints it with its optional
 * title and category kept distinct from null.
 */
#include "cartobridge/src/mkmapfeature.h"

#include "cartobridge/src/internal/valuehash.h"

namespace cartobridge {

MKMapFeature MKMapFeature::fromPlatform(const PlatformMapFeature &feature)
{
    std::optional<QString> title;
    // A null title stays null, while an empty one becomes an empty string.
    if (feature.title)
        title = QString::fromStdString(*feature.title);
    return {feature.featureType, CLLocationCoordinate2D::fromPlatform(feature.coordinate),
            std::move(title), feature.pointOfInterestCategory};
}

std::size_t MKMapFeature::hash() const
{
    internal::ValueHasher hasher;
    hasher.add(static_cast<std::size_t>(m_featureType)).add(m_coordinate.hash()).add(m_title);
    // Shifted by one so that the category numbered 0 adds 1 and a missing category adds 0.
    if (m_pointOfInterestCategory)
        hasher.add(static_cast<std::size_t>(*m_pointOfInterestCategory) + 1);
    else
        hasher.add(std::size_t{0});
    return hasher.result();
}

QString MKMapFeature::toString() const
{
    // All four texts go in with one call, so a "%4" in a title is not taken for a marker.
    return QStringLiteral("MKMapFeature(%1, %2, title: %3, category: %4)")
        .arg(QString::fromStdString(enumText(m_featureType)), m_coordinate.toString(),
             m_title.value_or(QStringLiteral("null")),
             m_pointOfInterestCategory
                 ? QString::fromStdString(enumText(*m_pointOfInterestCategory))
                 : QStringLiteral("null"));
}

} // namespace cartobridge
