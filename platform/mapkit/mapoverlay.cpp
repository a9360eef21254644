/*
 * Projects overlay geometry from coordinates into map points at construction and answers bounds
 * and containment queries in that space. Polylines and polygons keep the projected points with a
 * bounding rectangle, while a circle works its rectangle out on request. The polygon test rests on
 * the winding helper and recurses through the holes.
 */
#include "platform/mapkit/mapoverlay.h"

namespace mapkit {

namespace {

std::vector<MapPoint> project(const std::vector<Coordinate> &coordinates)
{
    std::vector<MapPoint> points;
    points.reserve(coordinates.size());
    for (const Coordinate &c : coordinates)
        points.push_back(mapPointForCoordinate(c));
    return points;
}

// Winding number of a closed ring around a point.
int winding(const std::vector<MapPoint> &ring, MapPoint p)
{
    // An edge includes its lower-y end but not its higher one, so a vertex level with p is counted
    // once. Outside a square the crossings cancel to 0.
    int wn = 0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const MapPoint a = ring[i], b = ring[(i + 1) % n];
        const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && cross > 0)
                ++wn;
        } else if (b.y <= p.y && cross < 0) {
            --wn;
        }
    }
    return wn;
}

} // namespace

MapOverlay::~MapOverlay() = default;

bool MapOverlay::intersectsMapRect(const MapRect &rect) const
{
    return boundingMapRect().intersects(rect);
}

MapCircle::MapCircle(Coordinate center, double radius) : m_center(center), m_radius(radius) { }

MapRect MapCircle::boundingMapRect() const
{
    const MapPoint c = mapPointForCoordinate(m_center);
    const double r = m_radius * mapPointsPerMeterAtLatitude(m_center.latitude);
    return {c.x - r, c.y - r, 2 * r, 2 * r};
}

MapPolyline::MapPolyline(std::vector<Coordinate> coordinates)
    : m_points(project(coordinates)), m_bounds(MapRect::bounding(m_points))
{
}

MapPolygon::MapPolygon(std::vector<Coordinate> outline,
                       std::vector<std::shared_ptr<const MapPolygon>> interiorPolygons)
    : m_points(project(outline))
    , m_interiors(std::move(interiorPolygons))
    , m_bounds(MapRect::bounding(m_points))
{
}

bool MapPolygon::containsMapPoint(MapPoint point) const
{
    if (m_points.empty())
        return false;
    // A hole's own holes count as outside it, so an island within a hole is inside this polygon
    // again.
    for (const auto &hole : m_interiors) {
        if (hole->containsMapPoint(point))
            return false;
    }
    return winding(m_points, point) != 0;
}

TileOverlay::TileOverlay(QString urlTemplate) : m_urlTemplate(std::move(urlTemplate)) { }

} // namespace mapkit
