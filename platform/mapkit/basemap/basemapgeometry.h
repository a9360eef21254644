#pragma once

#include "platform/mapkit/basemap/basemapdata.h"

#include <QPainterPath>
#include <QRectF>

#include <vector>

class QPainter;

namespace mapkit {

// The base map's shapes for one zoom level, projected to map points and simplified to what a
// pixel at that level can show. Built once per level and drawn through the frame's transform,
// so panning re-projects nothing.
class BaseMapGeometry
{
public:
    struct Shape
    {
        QRectF bounds;  // map points
        QPainterPath path;
    };

    // `tolerance` is in map points: detail finer than it is dropped.
    BaseMapGeometry(const BaseMapData &data, double tolerance);
    BaseMapGeometry() = default;

    // The part of this geometry inside `window` (map points): at a street's scale a continent's
    // coast has a hundred thousand points of which a view shows a few dozen, so the view draws
    // from a cut-out around it and cuts again only when it pans out of it.
    BaseMapGeometry clippedTo(const QRectF &window) const;

    const std::vector<Shape> &land() const { return m_land; }
    const std::vector<Shape> &water() const { return m_water; }
    const std::vector<Shape> &countryBorders() const { return m_countryBorders; }
    const std::vector<Shape> &stateBorders() const { return m_stateBorders; }

    // Draws every shape of `shapes` that meets `visible` (map points) with the painter's pen and
    // brush.
    static void draw(QPainter &painter, const std::vector<Shape> &shapes, const QRectF &visible);

private:
    std::vector<Shape> m_land;
    std::vector<Shape> m_water;
    std::vector<Shape> m_countryBorders;
    std::vector<Shape> m_stateBorders;
};

} // namespace mapkit
