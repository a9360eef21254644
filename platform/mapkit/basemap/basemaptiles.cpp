/*
 * Draws street raster tiles from a web tile server over the map, and a credit line in the corner
 * of the view. Calling enabled() loads the address template that both paint methods test, so they
 * draw nothing until it has run with a template set. Painting picks a zoom from the frame's scale,
 * asks the loader for each tile in view and draws the images already there. A finished load runs
 * the repaint callback, so the view can be drawn again.
 */
#include "platform/mapkit/basemap/basemaptiles.h"

#include "platform/mapkit/basemap.h"
#include "platform/mapkit/geo.h"
#include "platform/mapkit/tileloader.h"

#include <QPainter>
#include <QSettings>

#include <cmath>

namespace mapkit {

namespace {

constexpr int tilePixels = 256;
constexpr int maxTileZoom = 19;
// A view far wider than the world would otherwise ask for thousands of tiles.
constexpr int maxTilesPerFrame = 400;

} // namespace

// Both are defined here because the header only forward-declares QSettings and TileLoader, and the
// unique_ptr members need the complete types to delete them.
BaseMapTiles::BaseMapTiles() = default;
BaseMapTiles::~BaseMapTiles() = default;

void BaseMapTiles::setRepaintWanted(std::function<void()> callback)
{
    m_repaintWanted = std::move(callback);
}

void BaseMapTiles::readSettings()
{
    if (!m_settings)
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("Roamwell"), QStringLiteral("Roamwell"));
    m_template = m_settings->value(QStringLiteral("map/tile_url")).toString().trimmed();
}

bool BaseMapTiles::enabled()
{
    readSettings();
    return !m_template.isEmpty();
}

void BaseMapTiles::paint(QPainter &painter, const BaseMapFrame &frame, const QRectF &visible,
                         int firstCopy, int lastCopy)
{
    if (m_template.isEmpty())
        return;
    if (!m_loader) {
        m_loader = std::make_unique<TileLoader>();
        // The callback is tested when a tile arrives, so it may be set after the first paint. With
        // the loader as context, the connection ends with it.
        QObject::connect(m_loader.get(), &TileLoader::tileLoaded, m_loader.get(), [this] {
            if (m_repaintWanted)
                m_repaintWanted();
        });
    }

    const double pixelsPerTileAtZero = kWorldSize / tilePixels;
    // Picks the zoom whose tiles come out nearest their natural size: at 1024 map points per
    // pixel, log2(1048576 / 1024) gives zoom 10.
    const double wantedZoom = std::log2(pixelsPerTileAtZero / std::max(frame.mapPointsPerPixel, 1e-9));
    const int z = std::clamp(static_cast<int>(std::lround(wantedZoom)), 0, maxTileZoom);
    const int tilesAcross = 1 << z;
    const double tileSize = kWorldSize / tilesAcross;

    // Clamped as doubles first: a far-off frame must not overflow the integer tile numbers.
    const auto tileRow = [&](double y) {
        return static_cast<int>(std::clamp(std::floor(y / tileSize), 0.0, double(tilesAcross - 1)));
    };
    const int top = tileRow(visible.top());
    const int bottom = tileRow(visible.bottom());
    const double worldLeft = firstCopy * kWorldSize;
    const double worldRight = (lastCopy + 1) * kWorldSize;
    const double westEdge = std::max(visible.left(), worldLeft);
    // Stops one map point short of the last copy's end, since the exact edge would floor to the
    // first column of the next copy.
    const double eastEdge = std::min(visible.right(), worldRight - 1);
    if (westEdge > eastEdge || visible.bottom() < 0 || visible.top() > kWorldSize) {
        m_loader->retainOnly({});
        return;
    }
    const auto left = static_cast<long long>(std::floor(westEdge / tileSize));
    const auto right = static_cast<long long>(std::floor(eastEdge / tileSize));

    QSet<QUrl> wanted;
    int budget = maxTilesPerFrame;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int ty = top; ty <= bottom; ++ty) {
        for (long long tx = left; tx <= right && budget > 0; ++tx, --budget) {
            // Wrapped for the address only, so each world copy draws the same tile at its own
            // place. Column -1 of 4 becomes 3; the extra addition is needed because C++ remainders
            // keep the sign.
            const int wrapped = static_cast<int>(((tx % tilesAcross) + tilesAcross) % tilesAcross);
            const QUrl url = TileLoader::tileUrl(m_template, wrapped, ty, z);
            wanted.insert(url);
            const QImage image = m_loader->tile(url);
            if (!image.isNull())
                painter.drawImage(QRectF(double(tx) * tileSize, ty * tileSize, tileSize, tileSize), image);
        }
    }
    m_loader->retainOnly(wanted);
}

void BaseMapTiles::paintAttribution(QPainter &painter, const BaseMapFrame &frame)
{
    const QString text = m_settings ? m_settings->value(QStringLiteral("map/tile_attribution")).toString() : QString();
    if (m_template.isEmpty() || text.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    // A 100 x 12 text in an 800 x 600 view gets a 108 x 16 box at (692, 584), flush with the
    // corner.
    const QRectF box(QPointF(frame.size.width() - textSize.width() - 8, frame.size.height() - textSize.height() - 4),
                     QSizeF(textSize.width() + 8, textSize.height() + 4));
    painter.fillRect(box, QColor(255, 255, 255, 190));
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace mapkit
