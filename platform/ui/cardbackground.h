#pragma once

#include <QPixmap>

#include <array>
#include <functional>
#include <memory>

class QPainter;
class QRect;

namespace ui {

// The background and border of one look of a card, painted once by the style and kept in nine
// pieces: four corners, four edges and the middle. Painting a card from them is a handful of
// blits, where the style clips to a rounded path and strokes the border's arcs on every paint.
//
// The pieces are cut from the style's own painting of a small card, and a look is only kept
// where laying the pieces out at another size gives, over a background of every shade, the
// pixels the style paints there (in the soft pixels of the corners, within a few steps; see
// kCornerSteps). Otherwise (corners wider than a piece, a fractional device
// pixel ratio, anything that does not repeat along the edges) the card is left to the style.
class CardBackground
{
public:
    enum class Layer { Fill, Border };
    // Paints one layer of the card's look, as the style does, over `rect`.
    using PaintLayer = std::function<void(QPainter &painter, const QRect &rect, Layer layer)>;

    // The look `paintLayer` paints at `devicePixelRatio`, made once per look and shared by every
    // card that has it; null where the look cannot be painted from pieces.
    static std::shared_ptr<const CardBackground> of(const PaintLayer &paintLayer, qreal devicePixelRatio);

    // The side under which a card is too small for its corners, and is left to the style.
    static constexpr int kCorner = 24;
    static bool fits(const QRect &rect);

    // Where the pieces' pixels may differ from the style's, and by how much. The style draws the
    // background and the border over each other on the screen, and the pieces hold them drawn
    // over each other on nothing: in the soft pixels of the rounded corners, where both cover
    // part of a pixel, the two orders round differently, by a few steps of 255 in a colour
    // channel. Everywhere else the pixels are the style's.
    static constexpr int kCornerSteps = 6;
    static bool alike(const QImage &actual, const QImage &expected, const QRect &rect, int scale);

    void paint(QPainter &painter, const QRect &rect) const;

private:
    struct Pieces
    {
        QPixmap corners; // the small card itself: its four corners are its four quarters
        std::array<QPixmap, 4> edges; // top, bottom, left, right, each a strip of kStrip
        QPixmap middle;
        bool empty = true;
    };

    static constexpr int kStrip = 64;
    static constexpr int kSmallSide = 2 * kCorner + 1;

    static Pieces cut(const QImage &small);
    static QImage grown(const QImage &small, int width, int height);
    bool paintsAsTheStyle(const PaintLayer &paintLayer, qreal devicePixelRatio) const;
    static void paintPieces(QPainter &painter, const QRect &rect, const Pieces &pieces);

    std::array<Pieces, 2> m_layers;
};

} // namespace ui
