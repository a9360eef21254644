#pragma once

#include "platform/mapkit/geo.h"

#include <QString>

#include <memory>
#include <vector>

namespace mapkit {

// The two drawing levels of overlays; above-labels overlays lie over the base map's labels.
enum class OverlayLevel { AboveRoads = 0, AboveLabels = 1 };

// Anything drawn over the base map. Geometry is projected once, when the overlay is made.
class MapOverlay : public std::enable_shared_from_this<MapOverlay>
{
public:
    virtual ~MapOverlay();
    virtual MapRect boundingMapRect() const = 0;
    virtual bool intersectsMapRect(const MapRect &rect) const;
};

// A circle around a centre, its radius in metres.
class MapCircle : public MapOverlay
{
public:
    MapCircle(Coordinate center, double radius);
    Coordinate coordinate() const { return m_center; }
    double radius() const { return m_radius; }
    MapRect boundingMapRect() const override;

private:
    Coordinate m_center;
    double m_radius;
};

// Points joined by straight lines in map-point space.
class MapPolyline : public MapOverlay
{
public:
    explicit MapPolyline(std::vector<Coordinate> coordinates);
    const std::vector<MapPoint> &points() const { return m_points; }
    std::size_t pointCount() const { return m_points.size(); }
    MapRect boundingMapRect() const override { return m_bounds; }

private:
    std::vector<MapPoint> m_points;
    MapRect m_bounds;
};

// A closed outline with optional holes.
class MapPolygon : public MapOverlay
{
public:
    MapPolygon(std::vector<Coordinate> outline,
               std::vector<std::shared_ptr<const MapPolygon>> interiorPolygons = {});
    const std::vector<MapPoint> &points() const { return m_points; }
    const std::vector<std::shared_ptr<const MapPolygon>> &interiorPolygons() const
    {
        return m_interiors;
    }
    MapRect boundingMapRect() const override { return m_bounds; }
    // Inside under the non-zero winding rule in map points, and inside none of the holes.
    bool containsMapPoint(MapPoint point) const;

private:
    std::vector<MapPoint> m_points;
    std::vector<std::shared_ptr<const MapPolygon>> m_interiors;
    MapRect m_bounds;
};

// Raster tiles from an XYZ URL template ({x}, {y}, {z}, {scale}).
class TileOverlay : public MapOverlay
{
public:
    explicit TileOverlay(QString urlTemplate);
    const QString &urlTemplate() const { return m_urlTemplate; }
    int tileSize = 256;
    int minimumZ = 0;
    int maximumZ = 21;
    bool canReplaceMapContent = false;
    MapRect boundingMapRect() const override { return {0, 0, kWorldSize, kWorldSize}; }

private:
    QString m_urlTemplate;
};

} // namespace mapkit
