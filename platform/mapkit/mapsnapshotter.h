#pragma once

#include "platform/mapkit/mapcamera.h"
#include "platform/mapkit/mapconfiguration.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

namespace mapkit {

class MapLabelSource;

// What a snapshot shows. The camera, when set, decides the scale; the region is the fallback.
struct MapSnapshotOptions
{
    CoordinateRegion region;
    QSizeF size;
    std::optional<MapCamera> camera;
    std::optional<MapConfiguration> configuration;
    bool dark = false;
    double scale = 1.0;
};

// A still picture of the base map, with the conversion from coordinates to its points.
class MapSnapshot
{
public:
    MapSnapshot(QImage image, QSizeF size, QTransform mapToImage);
    // Pixel size is the points times the scale; the image's device pixel ratio is the scale.
    const QImage &image() const { return m_image; }
    QSizeF size() const { return m_size; }
    QPointF pointForCoordinate(Coordinate coordinate) const;
    // The part of the world the image shows.
    MapRect mapRect() const;

private:
    QImage m_image;
    QSizeF m_size;
    QTransform m_mapToImage;
};

// Draws the base map of a region off screen, as the live map would.
class MapSnapshotter
{
public:
    explicit MapSnapshotter(MapSnapshotOptions options);
    void setLabelSource(std::shared_ptr<const MapLabelSource> source);
    // The snapshot, or none with the reason in *error.
    std::optional<MapSnapshot> take(QString *error = nullptr) const;

private:
    MapSnapshotOptions m_options;
    std::shared_ptr<const MapLabelSource> m_labels;
};

} // namespace mapkit
