/*
 * Carries what the native map reports about a selected feature as a comparable, hashable value.
 * Reports come in through fromPlatform(), which converts the record's strings and coordinate and
 * then uses the public constructor; after that the accessors only read.
 */
#pragma once

#include "cartobridge/src/cllocationcoordinate2d.h"

#include <optional>

namespace cartobridge {

// A feature of the base map that the user selected.
class MKMapFeature
{
public:
    // Title and category default to null, as a feature may lack either.
    MKMapFeature(PlatformMapFeatureType featureType, CLLocationCoordinate2D coordinate,
                 std::optional<QString> title = std::nullopt,
                 std::optional<PlatformPointOfInterestCategory> pointOfInterestCategory = std::nullopt)
        : m_featureType(featureType)
        , m_coordinate(coordinate)
        , m_title(std::move(title))
        , m_pointOfInterestCategory(pointOfInterestCategory)
    {
    }

    PlatformMapFeatureType featureType() const { return m_featureType; }
    const CLLocationCoordinate2D &coordinate() const { return m_coordinate; }
    const std::optional<QString> &title() const { return m_title; }
    std::optional<PlatformPointOfInterestCategory> pointOfInterestCategory() const
    {
        return m_pointOfInterestCategory;
    }

    // The coordinate goes through CLLocationCoordinate2D's checks.
    static MKMapFeature fromPlatform(const PlatformMapFeature &feature);

    // Covers the same four fields as operator==; a field added to one belongs in the other, or
    // equal features could hash differently.
    std::size_t hash() const;
    QString toString() const;

    friend bool operator==(const MKMapFeature &a, const MKMapFeature &b)
    {
        // A null title and an empty title are different, and so are a null category and a set one.
        return a.m_featureType == b.m_featureType && a.m_coordinate == b.m_coordinate
            && a.m_title == b.m_title && a.m_pointOfInterestCategory == b.m_pointOfInterestCategory;
    }

private:
    PlatformMapFeatureType m_featureType;
    CLLocationCoordinate2D m_coordinate;
    std::optional<QString> m_title;
    std::optional<PlatformPointOfInterestCategory> m_pointOfInterestCategory;
};

} // namespace cartobridge

// Lets a feature be a key in the unordered standard containers.
template<>
struct std::hash<cartobridge::MKMapFeature> {
    std::size_t operator()(const cartobridge::MKMapFeature &v) const { return v.hash(); }
};
