#pragma once

#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <memory>

class QPainter;

namespace mapkit {

class MapLabelSource;

// The look of the base map.
enum class BaseMapKind { Standard, Hybrid, Imagery };

struct BaseMapStyle
{
    BaseMapKind kind = BaseMapKind::Standard;
    bool dark = false;
    bool labels = true;
};

// The part of the world a view shows. Map points are spherical-Mercator coordinates of a world
// 2^28 points wide and high, y growing southwards.
struct BaseMapFrame
{
    QSize size;                    // the view, in device-independent pixels
    QTransform mapToView;          // map points to view pixels; may rotate with the heading
    double mapPointsPerPixel = 1;  // the scale, which picks the level of detail
};

// Draws land, water, lakes, borders and place labels from the committed geodata, and raster
// tiles over them when the setting map/tile_url names a tile server. Data loads on first paint.
class BaseMap
{
public:
    BaseMap();
    ~BaseMap();
    BaseMap(const BaseMap &) = delete;
    BaseMap &operator=(const BaseMap &) = delete;

    void setLabelSource(std::shared_ptr<const MapLabelSource> source);
    const std::shared_ptr<const MapLabelSource> &labelSource() const;
    // Called when something the last paint lacked has arrived (a raster tile) and the view
    // should paint again.
    void setRepaintWanted(std::function<void()> callback);
    void paint(QPainter &painter, const BaseMapFrame &frame, const BaseMapStyle &style);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace mapkit
