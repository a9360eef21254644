/*
 * Describes a standard map as a value: two styles, a filter and a traffic flag, compared and
 * hashed by content. The filter is held by a shared pointer to const, so copies of a configuration
 * share one filter object that none of them can change through it.
 */
#pragma once

#include "cartobridge/src/mkmapconfiguration.h"
#include "cartobridge/src/mkpointofinterestfilter.h"

#include <QString>

#include <memory>

namespace cartobridge {

// The standard map: flat, standard emphasis, every point of interest, no traffic by default.
class MKStandardMapConfiguration final : public MKMapConfiguration
{
public:
    // A null filter means IncludingAllPointsOfInterest.
    explicit MKStandardMapConfiguration(
        PlatformMapElevationStyle elevationStyle = PlatformMapElevationStyle::flat,
        PlatformMapEmphasisStyle emphasisStyle = PlatformMapEmphasisStyle::standard,
        std::shared_ptr<const MKPointOfInterestFilter> pointOfInterestFilter = nullptr,
        bool showsTraffic = false);
    // Declaring the copy operations keeps the compiler from generating moves, so std::move on a
    // configuration copies it. A generated move would leave the source with a null filter, which
    // the accessor, hash() and operator== dereference.
    MKStandardMapConfiguration(const MKStandardMapConfiguration &) = default;
    MKStandardMapConfiguration &operator=(const MKStandardMapConfiguration &) = default;

    PlatformMapEmphasisStyle emphasisStyle() const { return m_emphasisStyle; }
    const MKPointOfInterestFilter &pointOfInterestFilter() const { return *m_pointOfInterestFilter; }
    bool showsTraffic() const { return m_showsTraffic; }

    // Kind standard, the two styles, traffic and the converted filter.
    void applyPlatformProperties(PlatformMapConfiguration &record) const override;

    std::size_t hash() const;
    QString toString() const;

    // Filters are compared through equals(), so configurations holding separate filter objects can
    // still be equal.
    friend bool operator==(const MKStandardMapConfiguration &a, const MKStandardMapConfiguration &b)
    {
        return a.elevationStyle() == b.elevationStyle() && a.m_emphasisStyle == b.m_emphasisStyle
            && *a.m_pointOfInterestFilter == *b.m_pointOfInterestFilter
            && a.m_showsTraffic == b.m_showsTraffic;
    }

private:
    PlatformMapEmphasisStyle m_emphasisStyle;
    std::shared_ptr<const MKPointOfInterestFilter> m_pointOfInterestFilter;
    bool m_showsTraffic;
};

} // namespace cartobridge

// Lets the configuration serve as a key in std::unordered_map and std::unordered_set.
template<>
struct std::hash<cartobridge::MKStandardMapConfiguration> {
    std::size_t operator()(const cartobridge::MKStandardMapConfiguration &v) const
    {
        return v.hash();
    }
};
