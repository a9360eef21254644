/*
 * Cuts a style's painting of a card into pixmap pieces and paints cards of other sizes from them.
 * of() paints a 49 by 49 sample of each layer and looks its pixels up in a table shared by all
 * callers. For a new look it cuts the sample and tests the pieces against the style at a larger
 * size. A look that fails is kept as null, so the caller must be ready to paint that card another
 * way.
 */
#include "platform/ui/cardbackground.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <cmath>
#include <cstdlib>

namespace ui {

namespace {

// Looks differ by colour (cards tinted by their screen) and by which edges a card has; a screen
// uses a handful. The bound only keeps a screen that tints every card differently from growing
// the table without end.
constexpr qsizetype kMostLooks = 64;

// The image is sized in device pixels while paintLayer works in logical ones: at scale 2, a side
// of 49 gives 98 pixels.
QImage layerOf(const CardBackground::PaintLayer &paintLayer, CardBackground::Layer layer, int scale, int side)
{
    QImage image(side * scale, side * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintLayer(painter, QRect(0, 0, side, side), layer);
    return image;
}

bool isClear(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return false;
        }
    }
    return true;
}

// A piece with nothing to show becomes a null pixmap, which tells the painting code to skip it, as
// for the middle of a bare outline.
QPixmap pieceOf(const QImage &image)
{
    return isClear(image) ? QPixmap() : QPixmap::fromImage(image);
}

// Opaque pixels of every shade, in no order, so that any rounding the pieces add on the way to
// the screen shows up somewhere.
QImage everyShade(int width, int height, int scale)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // The fixed start value gives the same background on each run, so the test is repeatable.
    quint32 state = 0x2545f491u;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // Full alpha keeps the premultiplied pixel valid whatever the other 24 bits are.
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    return image;
}

} // namespace

bool CardBackground::alike(const QImage &actual, const QImage &expected, const QRect &rect, int scale)
{
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return false;
    // right() and bottom() are the last pixels inside, hence the <= on those sides. At scale 1, a
    // rect from x 3 to 191 has its corner columns at 3 to 26 and 168 to 191.
    const QRect device(rect.topLeft() * scale, rect.size() * scale);
    const int corner = kCorner * scale;
    const auto inCorner = [&](int x, int y) {
        const bool left = x >= device.left() && x < device.left() + corner;
        const bool right = x <= device.right() && x > device.right() - corner;
        const bool top = y >= device.top() && y < device.top() + corner;
        const bool bottom = y <= device.bottom() && y > device.bottom() - corner;
        return (left || right) && (top || bottom);
    };
    for (int y = 0; y < actual.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (a[x] == e[x])
                continue;
            // The whole image is compared, so a stray pixel outside the card fails the look just
            // as one on a straight edge does.
            if (!inCorner(x, y))
                return false;
            // The four channels are judged one by one, alpha included: 120 against 126 passes, 120
            // against 127 does not.
            for (int shift = 0; shift < 32; shift += 8) {
                if (std::abs(int((a[x] >> shift) & 0xff) - int((e[x] >> shift) & 0xff)) > kCornerSteps)
                    return false;
            }
        }
    }
    return true;
}

std::shared_ptr<const CardBackground> CardBackground::of(const PaintLayer &paintLayer, qreal devicePixelRatio)
{
    static QHash<QByteArray, std::shared_ptr<const CardBackground>> looks;

    // Pieces need whole device pixels: 1.5 rounds to 2, which differs from it, and gives null; 2.0
    // passes.
    const int scale = int(std::lround(devicePixelRatio));
    if (scale < 1 || devicePixelRatio != qreal(scale))
        return nullptr;

    // The small card is the look's whole description: its corners are the corners, its middle
    // row and column the edges.
    const std::array<QImage, 2> small{layerOf(paintLayer, Layer::Fill, scale, kSmallSide),
                                      layerOf(paintLayer, Layer::Border, scale, kSmallSide)};
    // The scale and the raw pixels of both layers are the key, so cards whose samples look the
    // same share one entry.
    QByteArray key(1, char(scale));
    for (const QImage &image : small)
        key.append(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    // The entry may be null for a look that failed earlier, which spares it a second test.
    if (const auto found = looks.constFind(key); found != looks.cend())
        return *found;

    std::shared_ptr<CardBackground> look(new CardBackground);
    for (size_t layer = 0; layer < small.size(); ++layer)
        look->m_layers[layer] = cut(small[layer]);
    std::shared_ptr<const CardBackground> kept;
    if (look->paintsAsTheStyle(paintLayer, devicePixelRatio))
        kept = std::move(look);
    // Clearing drops only the table's own references; a look still held elsewhere lives on. Done
    // before the insert, it keeps the table to 64 entries.
    if (looks.size() >= kMostLooks)
        looks.clear();
    looks.insert(key, kept);
    return kept;
}

bool CardBackground::fits(const QRect &rect)
{
    return rect.width() >= kSmallSide && rect.height() >= kSmallSide;
}

// The small card with its middle row and column repeated until it is `width` by `height`.
QImage CardBackground::grown(const QImage &small, int width, int height)
{
    const int scale = int(small.devicePixelRatio());
    const int corner = kCorner * scale;
    QImage image(width * scale, height * scale, small.format());
    image.setDevicePixelRatio(scale);
    // Maps a device pixel to its source in the sample: both ends are copied and the single logical
    // pixel between them repeats. At scale 2 and size 224, 47 stays 47, 100 gives 48, 101 gives 49
    // and 176 gives 50.
    const auto from = [&](int at, int size) {
        if (at < corner)
            return at;
        if (at >= size - corner)
            return at - (size - small.width());
        return corner + (at - corner) % scale;
    };
    for (int y = 0; y < image.height(); ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(small.constScanLine(from(y, image.height())));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = source[from(x, image.width())];
    }
    return image;
}

CardBackground::Pieces CardBackground::cut(const QImage &small)
{
    const int scale = int(small.devicePixelRatio());
    const int corner = kCorner * scale;
    const int strip = kStrip * scale;
    // 24 + 64 + 24 logical pixels a side, so exactly one strip lies between the corners.
    const QImage big = grown(small, 2 * kCorner + kStrip, 2 * kCorner + kStrip);
    const auto piece = [&](int x, int y, int width, int height) {
        QImage image = big.copy(x, y, width, height);
        image.setDevicePixelRatio(scale);
        return pieceOf(image);
    };
    Pieces pieces;
    pieces.corners = pieceOf(small);
    pieces.edges = {piece(corner, 0, strip, corner), piece(corner, corner + strip, strip, corner),
                    piece(0, corner, corner, strip), piece(corner + strip, corner, corner, strip)};
    pieces.middle = piece(corner, corner, strip, strip);
    // The other pieces repeat pixels of the sample, so a clear sample means a clear layer.
    pieces.empty = pieces.corners.isNull();
    return pieces;
}

// Lays the pieces out at a size that takes several strips along each edge and part of one, over
// every shade, and compares with the style's own painting there.
bool CardBackground::paintsAsTheStyle(const PaintLayer &paintLayer, qreal devicePixelRatio) const
{
    const int scale = int(devicePixelRatio);
    // Width 189 leaves 141 between the corners, two strips and 13 more; height 141 leaves 93, one
    // strip and 29 more.
    const QRect rect(3, 5, 2 * kCorner + 2 * kStrip + 13, 2 * kCorner + kStrip + 29);
    QImage expected = everyShade(rect.right() + 4, rect.bottom() + 6, scale);
    QImage actual = expected.copy();
    actual.setDevicePixelRatio(scale);
    // A card paints within its own rectangle; the style's soft edges may reach a pixel past it.
    for (const Layer layer : {Layer::Fill, Layer::Border}) {
        QPainter painter(&expected);
        painter.setClipRect(rect);
        paintLayer(painter, rect, layer);
    }
    {
        QPainter painter(&actual);
        paint(painter, rect);
    }
    return alike(actual, expected, rect, scale);
}

// Fill comes before border, as in Layer. The size is not checked here, so the caller must ask
// fits() first.
void CardBackground::paint(QPainter &painter, const QRect &rect) const
{
    for (const Pieces &pieces : m_layers) {
        if (!pieces.empty)
            paintPieces(painter, rect, pieces);
    }
}

void CardBackground::paintPieces(QPainter &painter, const QRect &rect, const Pieces &pieces)
{
    const int scale = int(pieces.corners.devicePixelRatio());
    const int corner = kCorner * scale;
    // Skips the sample's middle pixel. At scale 2, corner is 48 and far is 50, and 50 + 48 reaches
    // the sample's full 98. Source rectangles are in device pixels, targets in logical ones.
    const int far = corner + scale;
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.right() + 1 - kCorner;
    const int bottom = rect.bottom() + 1 - kCorner;
    const int across = rect.width() - 2 * kCorner;
    const int down = rect.height() - 2 * kCorner;

    painter.drawPixmap(QPoint(left, top), pieces.corners, QRect(0, 0, corner, corner));
    painter.drawPixmap(QPoint(right, top), pieces.corners, QRect(far, 0, corner, corner));
    painter.drawPixmap(QPoint(left, bottom), pieces.corners, QRect(0, far, corner, corner));
    painter.drawPixmap(QPoint(right, bottom), pieces.corners, QRect(far, far, corner, corner));

    // In the order of Pieces::edges, because the loop pairs the two by index.
    const std::array<QRect, 4> edges{QRect(left + kCorner, top, across, kCorner),
                                     QRect(left + kCorner, bottom, across, kCorner),
                                     QRect(left, top + kCorner, kCorner, down),
                                     QRect(right, top + kCorner, kCorner, down)};
    for (size_t edge = 0; edge < edges.size(); ++edge) {
        if (!pieces.edges[edge].isNull())
            painter.drawTiledPixmap(edges[edge], pieces.edges[edge]);
    }
    // Tiling starts right beside the top left corner and cuts the last tile short.
    if (!pieces.middle.isNull())
        painter.drawTiledPixmap(QRect(left + kCorner, top + kCorner, across, down), pieces.middle);
}

} // namespace ui
