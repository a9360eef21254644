#pragma once

#include <QStringList>

#include <optional>

namespace mapkit {

enum class MapKind { Standard, Hybrid, Imagery };
enum class ElevationStyle { Flat, Realistic };
enum class EmphasisStyle { Default, Muted };

// Which point-of-interest categories the map shows. Categories are named by their constants,
// such as "MKPointOfInterestCategoryATM".
struct PointOfInterestFilter
{
    enum class Mode { IncludingAll, ExcludingAll, Including, Excluding };
    Mode mode = Mode::IncludingAll;
    QStringList categories;

    static PointOfInterestFilter includingAllCategories() { return {Mode::IncludingAll, {}}; }
    static PointOfInterestFilter excludingAllCategories() { return {Mode::ExcludingAll, {}}; }
    bool includes(const QString &category) const;
    friend bool operator==(const PointOfInterestFilter &, const PointOfInterestFilter &) = default;
};

// The look of a map: kind, elevation, emphasis, points of interest and traffic. Imagery maps
// carry neither a filter nor traffic.
struct MapConfiguration
{
    MapKind kind = MapKind::Standard;
    ElevationStyle elevationStyle = ElevationStyle::Flat;
    EmphasisStyle emphasisStyle = EmphasisStyle::Default;
    std::optional<PointOfInterestFilter> pointOfInterestFilter;
    bool showsTraffic = false;
    friend bool operator==(const MapConfiguration &, const MapConfiguration &) = default;
};

} // namespace mapkit
