/*
 * Lays out tiles in two columns and derives the grid's height from its width. The size hints and
 * place() share the same two helpers, so the height asked for matches the rows drawn. Adding a
 * tile or resizing places all tiles again.
 */
#include "app/screens/trip/tilegrid.h"

#include "app/screens/trip/triptile.h"

#include <algorithm>

namespace {

constexpr int kSpacing = 14;
constexpr double kAspect = 1.25;

int tileWidth(int width)
{
    // A width of 374 gives (374 - 14) / 2 = 180; widths below the gap give 0.
    return std::max(0, (width - kSpacing) / 2);
}

int tileHeight(int width)
{
    // A tile 180 wide is 144 high.
    return std::max(1, int(tileWidth(width) / kAspect));
}

} // namespace

TileGrid::TileGrid(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::addTile(TripTile *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    place();
    // Tells the parent layout that the height may have grown.
    updateGeometry();
}

int TileGrid::heightForWidth(int width) const
{
    // Rounds up, so five tiles take three rows: at width 374, 3 * 144 + 2 * 14 = 460.
    const int rows = int((m_tiles.size() + 1) / 2);
    if (rows == 0)
        return 0;
    return rows * tileHeight(width) + (rows - 1) * kSpacing;
}

QSize TileGrid::sizeHint() const
{
    const int width = 2 * 180 + kSpacing;
    return QSize(width, heightForWidth(width));
}

QSize TileGrid::minimumSizeHint() const
{
    const int width = 2 * 120 + kSpacing;
    return QSize(width, heightForWidth(width));
}

void TileGrid::resizeEvent(QResizeEvent *)
{
    place();
}

void TileGrid::place()
{
    const int w = tileWidth(width());
    const int h = tileHeight(width());
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / 2;
        const int column = i % 2;
        // At width 374, tile 3 is in row 1, column 1, at (194, 158).
        m_tiles[i]->setGeometry(column * (w + kSpacing), row * (h + kSpacing), w, h);
    }
}
