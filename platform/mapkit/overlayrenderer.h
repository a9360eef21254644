#pragma once

#include "platform/mapkit/gradientstroke.h"
#include "platform/mapkit/mapoverlay.h"

#include <QColor>
#include <QPainterPath>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace mapkit {

class TileLoader;

// What a renderer needs of the frame it draws into.
struct MapDrawContext
{
    QTransform mapToView;
    double mapPointsPerPixel = 1.0;
    MapRect visibleMapRect;
    TileLoader *tiles = nullptr;
    int tileScale = 1;
};

// Draws one overlay. The map asks for a renderer when the overlay is added and keeps it as long
// as the overlay stays, so projected paths are built once.
class OverlayRenderer
{
public:
    explicit OverlayRenderer(std::shared_ptr<const MapOverlay> overlay);
    virtual ~OverlayRenderer();
    OverlayRenderer(const OverlayRenderer &) = delete;
    OverlayRenderer &operator=(const OverlayRenderer &) = delete;

    const std::shared_ptr<const MapOverlay> &overlay() const { return m_overlay; }
    double alpha = 1.0;

    virtual void draw(QPainter &painter, const MapDrawContext &context) const;

private:
    std::shared_ptr<const MapOverlay> m_overlay;
};

// A filled and stroked path in map points; widths and dashes are in view points.
class OverlayPathRenderer : public OverlayRenderer
{
public:
    using OverlayRenderer::OverlayRenderer;

    std::optional<QColor> fillColor;
    std::optional<QColor> strokeColor;
    double lineWidth = 0.0;
    Qt::PenCapStyle lineCap = Qt::RoundCap;
    Qt::PenJoinStyle lineJoin = Qt::RoundJoin;
    std::vector<double> lineDashPattern;

    void draw(QPainter &painter, const MapDrawContext &context) const override;
    const QPainterPath &path() const;

protected:
    virtual QPainterPath createPath() const = 0;

private:
    mutable std::optional<QPainterPath> m_path;
};

class CircleRenderer final : public OverlayPathRenderer
{
public:
    explicit CircleRenderer(std::shared_ptr<const MapCircle> circle);

protected:
    QPainterPath createPath() const override;
};

class PolygonRenderer final : public OverlayPathRenderer
{
public:
    explicit PolygonRenderer(std::shared_ptr<const MapPolygon> polygon);

protected:
    QPainterPath createPath() const override;
};

class PolylineRenderer : public OverlayPathRenderer
{
public:
    explicit PolylineRenderer(std::shared_ptr<const MapPolyline> polyline);

protected:
    QPainterPath createPath() const override;
};

// A polyline whose colours change along its length.
class GradientPolylineRenderer final : public PolylineRenderer
{
public:
    using PolylineRenderer::PolylineRenderer;

    void setColors(const std::vector<QColor> &colors, const std::vector<double> &locations);
    const QGradientStops &stops() const { return m_stops; }
    void draw(QPainter &painter, const MapDrawContext &context) const override;

private:
    QGradientStops m_stops;
};

// Draws the loaded tiles of a tile overlay that cover the view; missing tiles are requested.
class TileOverlayRenderer final : public OverlayRenderer
{
public:
    explicit TileOverlayRenderer(std::shared_ptr<const TileOverlay> overlay);
    void draw(QPainter &painter, const MapDrawContext &context) const override;
};

} // namespace mapkit
