#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QSettings;

namespace mapkit {

class TileLoader;
struct BaseMapFrame;

// Street-level raster tiles over the vector base, when the setting map/tile_url names an XYZ
// tile server, with the server's attribution (map/tile_attribution) in a corner.
class BaseMapTiles
{
public:
    BaseMapTiles();
    ~BaseMapTiles();

    void setRepaintWanted(std::function<void()> callback);

    // Whether a tile server is set; the settings are read on the first call.
    bool enabled();
    // Draws the loaded tiles of the view under `painter`'s current transform (map points) for
    // the world copies firstCopy..lastCopy, asks for the missing ones and cancels the rest.
    void paint(QPainter &painter, const BaseMapFrame &frame, const QRectF &visible, int firstCopy,
               int lastCopy);
    // The attribution in the bottom-right corner, in view coordinates.
    void paintAttribution(QPainter &painter, const BaseMapFrame &frame);

private:
    void readSettings();

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<TileLoader> m_loader;
    std::function<void()> m_repaintWanted;
    QString m_template;
};

} // namespace mapkit
