#pragma once

#include "platform/mapkit/geo.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace mapkit {

class MapView;

// Something that stands at a coordinate on the map. Moving it through setCoordinate moves its
// view on every map that shows it.
class MapAnnotation
{
public:
    explicit MapAnnotation(Coordinate coordinate = {}) : m_coordinate(coordinate) { }
    virtual ~MapAnnotation();
    MapAnnotation(const MapAnnotation &) = delete;
    MapAnnotation &operator=(const MapAnnotation &) = delete;

    Coordinate coordinate() const { return m_coordinate; }
    void setCoordinate(Coordinate coordinate);
    virtual std::optional<QString> title() const { return std::nullopt; }
    virtual std::optional<QString> subtitle() const { return std::nullopt; }

private:
    friend class MapView;
    Coordinate m_coordinate;
    MapView *m_map = nullptr;
};

// Annotations of one clustering identifier that lie too close to show apart.
class ClusterAnnotation final : public MapAnnotation
{
public:
    ClusterAnnotation(Coordinate coordinate, std::vector<std::shared_ptr<MapAnnotation>> members)
        : MapAnnotation(coordinate), m_members(std::move(members))
    {
    }
    const std::vector<std::shared_ptr<MapAnnotation>> &memberAnnotations() const
    {
        return m_members;
    }

private:
    std::vector<std::shared_ptr<MapAnnotation>> m_members;
};

// The user's own position, which the map shows itself.
class UserLocationAnnotation final : public MapAnnotation
{
public:
    using MapAnnotation::MapAnnotation;
    std::optional<QString> title() const override { return QStringLiteral("My Location"); }
};

} // namespace mapkit
