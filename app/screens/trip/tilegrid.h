#pragma once

#include <QList>
#include <QWidget>

class TripTile;

// Two columns of tiles, 14 px apart across and down, each 1.25 times as wide as it is high; as
// tall as its rows, so it never scrolls by itself.
class TileGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit TileGrid(QWidget *parent = nullptr);

    void addTile(TripTile *tile);
    const QList<TripTile *> &tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<TripTile *> m_tiles;
};
