#include "platform/mapkit/basemap.h"

#include "platform/appkit/datafiles.h"
#include "platform/mapkit/basemap/basemapdata.h"
#include "platform/mapkit/basemap/basemapgeometry.h"
#include "platform/mapkit/basemap/basemappalette.h"
#include "platform/mapkit/basemap/basemaptiles.h"
#include "platform/mapkit/basemap/labelplacer.h"
#include "platform/mapkit/geo.h"
#include "platform/mapkit/maplabelsource.h"

#include <QFile>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <list>
#include <mutex>

Q_LOGGING_CATEGORY(lcBaseMap, "roamwell.map")

namespace mapkit {

namespace {

// The three levels of detail of the committed data, coarsest first.
enum class Detail { World, Countries, Close };
constexpr std::array<const char *, 3> detailFiles = {"basemap-110m.rwbm", "basemap-50m.rwbm",
                                                     "basemap-10m.rwbm"};

// Levels are powers of two of map points per pixel. The finest data is good to about a
// kilometre; below level 10 (76 m a pixel at the equator) simplifying would drop nothing one can
// see, so closer zooms share that level.
constexpr int finestLevel = 10;
constexpr int worldLevelFrom = 17;      // the whole world in a window
constexpr int countriesLevelFrom = 15;  // a continent
constexpr std::size_t cachedLevels = 4;
constexpr std::size_t cachedCutOuts = 4;
constexpr int maxWorldCopies = 9;

int levelOf(double mapPointsPerPixel)
{
    const double level = std::floor(std::log2(std::max(mapPointsPerPixel, 1e-9)));
    return std::clamp(static_cast<int>(level), finestLevel, 28);
}

Detail detailOf(int level)
{
    if (level >= worldLevelFrom)
        return Detail::World;
    if (level >= countriesLevelFrom)
        return Detail::Countries;
    return Detail::Close;
}

QPointF mapPointAt(double latitude, double longitude)
{
    const MapPoint p = mapPointForCoordinate({latitude, longitude});
    return {p.x, p.y};
}

double latitudeAtMapY(double y)
{
    return coordinateForMapPoint({0, y}).latitude;
}

double longitudeAtMapX(double x)
{
    return coordinateForMapPoint({x, 0}).longitude;
}

// Web-map zoom (256-pixel tiles) of a scale: what the label density rules are written in.
double webZoomOf(double mapPointsPerPixel)
{
    return std::log2(kWorldSize / 256 / std::max(mapPointsPerPixel, 1e-9));
}

std::int64_t smallestCityAt(double zoom)
{
    static constexpr std::array<std::pair<double, std::int64_t>, 10> steps = {{
        {3, 5'000'000}, {4, 2'000'000}, {5, 1'000'000}, {6, 500'000}, {7, 200'000},
        {8, 100'000}, {9, 50'000}, {10, 20'000}, {11, 10'000}, {12, 2'000},
    }};
    for (const auto &[below, population] : steps)
        if (zoom < below)
            return population;
    return 0;
}

struct TextStyle
{
    int pixelSize;
    int weight;
    bool capitals;
    QColor colour;
};

QFont fontFor(const TextStyle &style)
{
    QFont font;
    font.setPixelSize(style.pixelSize);
    font.setWeight(QFont::Weight(style.weight));
    if (style.capitals) {
        font.setCapitalization(QFont::AllUppercase);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    }
    return font;
}

} // namespace

struct BaseMap::Private
{
    struct CachedLevel
    {
        int level;
        std::shared_ptr<const BaseMapGeometry> geometry;
    };

    std::shared_ptr<const MapLabelSource> labels;
    std::array<std::shared_ptr<const BaseMapData>, 3> data;
    std::array<bool, 3> dataTried{};
    std::list<CachedLevel> levels;  // most recently used first
    struct CutOut
    {
        std::shared_ptr<const BaseMapGeometry> from;
        int copy;
        QRectF window;
        std::shared_ptr<const BaseMapGeometry> geometry;
    };
    std::list<CutOut> cutOuts;  // most recently used first
    BaseMapTiles tiles;

    const BaseMapData *dataFor(Detail detail);
    std::shared_ptr<const BaseMapGeometry> geometryFor(int level);
    std::shared_ptr<const BaseMapGeometry> cutOutFor(const std::shared_ptr<const BaseMapGeometry> &level,
                                                     int copy, const QRectF &local);
    void drawLabels(QPainter &painter, const BaseMapFrame &frame, const BaseMapPalette &palette,
                    const QRectF &visible, int firstCopy, int lastCopy, const BaseMapData *data);
};

namespace {

// The decoded files are shared by every base map of the process (views, snapshots) while any
// of them holds them.
std::shared_ptr<const BaseMapData> loadShared(Detail detail)
{
    static std::mutex mutex;
    static std::array<std::weak_ptr<const BaseMapData>, 3> loaded;
    const auto index = static_cast<std::size_t>(detail);
    const std::lock_guard lock(mutex);
    if (auto data = loaded[index].lock())
        return data;
    const QString name = QString::fromLatin1(detailFiles[index]);
    const QString path = appkit::dataFilePath(name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcBaseMap) << "base-map data not found:" << name;
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    std::string error;
    auto parsed = parseBaseMapData(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))), &error);
    if (!parsed) {
        qCWarning(lcBaseMap) << "base-map data refused:" << path << QString::fromStdString(error);
        return nullptr;
    }
    auto data = std::make_shared<const BaseMapData>(std::move(*parsed));
    loaded[index] = data;
    return data;
}

} // namespace

const BaseMapData *BaseMap::Private::dataFor(Detail detail)
{
    const auto index = static_cast<std::size_t>(detail);
    if (!dataTried[index]) {
        // Tried once per map: a missing or refused file is not read again at every paint.
        dataTried[index] = true;
        data[index] = loadShared(detail);
    }
    return data[index].get();
}

std::shared_ptr<const BaseMapGeometry> BaseMap::Private::geometryFor(int level)
{
    for (auto it = levels.begin(); it != levels.end(); ++it) {
        if (it->level == level) {
            levels.splice(levels.begin(), levels, it);
            return levels.front().geometry;
        }
    }
    const BaseMapData *source = dataFor(detailOf(level));
    if (!source)
        return nullptr;
    // Half a pixel of the level: what is finer cannot be seen.
    auto geometry = std::make_shared<const BaseMapGeometry>(*source, std::ldexp(0.5, level));
    levels.push_front({level, geometry});
    if (levels.size() > cachedLevels)
        levels.pop_back();
    return geometry;
}

std::shared_ptr<const BaseMapGeometry>
BaseMap::Private::cutOutFor(const std::shared_ptr<const BaseMapGeometry> &level, int copy, const QRectF &local)
{
    // Only worth it when the view is a small part of the world.
    if (local.width() > kWorldSize / 16)
        return level;
    for (auto it = cutOuts.begin(); it != cutOuts.end(); ++it) {
        if (it->from == level && it->copy == copy && it->window.contains(local)) {
            cutOuts.splice(cutOuts.begin(), cutOuts, it);
            return cutOuts.front().geometry;
        }
    }
    // A view's width and height of margin all round: many pan steps before the next cut.
    const QRectF window = local.adjusted(-local.width(), -local.height(), local.width(), local.height());
    auto geometry = std::make_shared<const BaseMapGeometry>(level->clippedTo(window));
    std::erase_if(cutOuts, [&](const CutOut &c) { return c.from == level && c.copy == copy; });
    cutOuts.push_front({level, copy, window, geometry});
    if (cutOuts.size() > cachedCutOuts)
        cutOuts.pop_back();
    return geometry;
}

BaseMap::BaseMap() : d(std::make_unique<Private>()) {}
BaseMap::~BaseMap() = default;

void BaseMap::setLabelSource(std::shared_ptr<const MapLabelSource> source)
{
    d->labels = std::move(source);
}

const std::shared_ptr<const MapLabelSource> &BaseMap::labelSource() const
{
    return d->labels;
}

void BaseMap::setRepaintWanted(std::function<void()> callback)
{
    d->tiles.setRepaintWanted(std::move(callback));
}

void BaseMap::paint(QPainter &painter, const BaseMapFrame &frame, const BaseMapStyle &style)
{
    const BaseMapPalette palette = BaseMapPalette::forStyle(style);
    const QRectF viewRect(QPointF(0, 0), QSizeF(frame.size));
    painter.save();
    painter.fillRect(viewRect, palette.water);
    bool invertible = false;
    const QTransform viewToMap = frame.mapToView.inverted(&invertible);
    if (!invertible || frame.size.isEmpty() || !std::isfinite(frame.mapPointsPerPixel)
        || frame.mapPointsPerPixel <= 0) {
        painter.restore();
        return;
    }
    const QRectF visible = viewToMap.mapRect(viewRect);
    if (!std::isfinite(visible.left()) || !std::isfinite(visible.right()) || !std::isfinite(visible.top())
        || !std::isfinite(visible.bottom())) {
        painter.restore();
        return;
    }

    // The world repeats east and west; a view wider than a few worlds shows the middle ones.
    // One more copy to the west: shapes crossing the antimeridian run on past its east edge.
    const double centreCopy = std::clamp(std::floor(visible.center().x() / kWorldSize), -1e6, 1e6);
    const auto copyRange = [&](double copy) {
        return static_cast<int>(std::clamp(copy, centreCopy - maxWorldCopies / 2, centreCopy + maxWorldCopies / 2));
    };
    const int firstCopy = copyRange(std::floor(visible.left() / kWorldSize) - 1);
    const int lastCopy = copyRange(std::floor(visible.right() / kWorldSize));

    const int level = levelOf(frame.mapPointsPerPixel);
    const auto geometry = d->geometryFor(level);
    const QTransform base = painter.transform();

    painter.setRenderHint(QPainter::Antialiasing);
    QBrush landBrush(palette.land);
    if (palette.landPolar != palette.land || palette.landTropics != palette.land || palette.landDry != palette.land) {
        QLinearGradient gradient(0, 0, 0, kWorldSize);
        const auto stop = [](double latitude) {
            return mapPointAt(latitude, 0).y() / kWorldSize;
        };
        gradient.setColorAt(stop(74), palette.landPolar);
        gradient.setColorAt(stop(64), palette.land);
        gradient.setColorAt(stop(40), palette.land);
        gradient.setColorAt(stop(25), palette.landDry);
        gradient.setColorAt(stop(15), palette.landDry);
        gradient.setColorAt(stop(4), palette.landTropics);
        gradient.setColorAt(stop(-4), palette.landTropics);
        gradient.setColorAt(stop(-18), palette.landDry);
        gradient.setColorAt(stop(-30), palette.landDry);
        gradient.setColorAt(stop(-45), palette.land);
        gradient.setColorAt(stop(-62), palette.landPolar);
        landBrush = QBrush(gradient);
    }
    const bool tiles = d->tiles.enabled();
    for (int copy = firstCopy; copy <= lastCopy && geometry; ++copy) {
        const double offset = copy * kWorldSize;
        const QRectF local = visible.translated(-offset, 0);
        const auto shapes = d->cutOutFor(geometry, copy, local);
        painter.setTransform(QTransform::fromTranslate(offset, 0) * frame.mapToView * base);
        painter.setPen(Qt::NoPen);
        painter.setBrush(landBrush);
        BaseMapGeometry::draw(painter, shapes->land(), local);
        // Outlined in their own colour: neighbouring lake pieces would otherwise show a seam.
        QPen lakeEdge(palette.water, 1.0);
        lakeEdge.setCosmetic(true);
        painter.setPen(lakeEdge);
        painter.setBrush(palette.water);
        BaseMapGeometry::draw(painter, shapes->water(), local);
        if (palette.borders) {
            painter.setBrush(Qt::NoBrush);
            if (level < countriesLevelFrom + 1) {
                QPen statePen(palette.stateBorder, level < 12 ? 1.0 : 0.8, Qt::DashLine);
                statePen.setCosmetic(true);
                painter.setPen(statePen);
                BaseMapGeometry::draw(painter, shapes->stateBorders(), local);
            }
            QPen countryPen(palette.countryBorder, level < 12 ? 1.6 : 1.1);
            countryPen.setCosmetic(true);
            countryPen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(countryPen);
            BaseMapGeometry::draw(painter, shapes->countryBorders(), local);
        }
    }
    if (tiles) {
        painter.setTransform(frame.mapToView * base);
        d->tiles.paint(painter, frame, visible, firstCopy, lastCopy);
    }
    painter.setTransform(base);
    // Raster tiles carry their own names; ours would double them.
    if (palette.labels && !tiles)
        d->drawLabels(painter, frame, palette, visible, firstCopy, lastCopy,
                      geometry ? d->dataFor(detailOf(level)) : nullptr);
    if (tiles)
        d->tiles.paintAttribution(painter, frame);
    painter.restore();
}

void BaseMap::Private::drawLabels(QPainter &painter, const BaseMapFrame &frame,
                                  const BaseMapPalette &palette, const QRectF &visible,
                                  int firstCopy, int lastCopy, const BaseMapData *data)
{
    const double zoom = webZoomOf(frame.mapPointsPerPixel);
    const QRectF viewRect(QPointF(0, 0), QSizeF(frame.size));
    LabelPlacer placer(viewRect.adjusted(2, 2, -2, -2));

    struct Placed
    {
        QString text;
        QPointF at;  // baseline start
        QFont font;
        QColor colour;
        bool dot;
        QPointF dotAt;
    };
    std::vector<Placed> placed;

    // Every on-screen position of a map point, one per world copy.
    const auto positions = [&](QPointF mapPoint) {
        std::vector<QPointF> out;
        for (int copy = firstCopy; copy <= lastCopy; ++copy) {
            const QPointF p = frame.mapToView.map(mapPoint + QPointF(copy * kWorldSize, 0));
            if (viewRect.contains(p))
                out.push_back(p);
        }
        return out;
    };
    // A name centred on its point, or (when `shifts` allows) a line below or above it when
    // something more important already sits there.
    const auto offerCentred = [&](const QString &text, QPointF mapPoint, const TextStyle &style, bool shifts) {
        const QFont font = fontFor(style);
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(text);
        const double line = metrics.height() + 2;
        for (const QPointF p : positions(mapPoint)) {
            for (const double shift : {0.0, line, -line}) {
                const QRectF box(p.x() - width / 2 - 2, p.y() - metrics.height() / 2 - 1 + shift, width + 4, line);
                if (placer.place(box)) {
                    placed.push_back({text, QPointF(box.left() + 2, box.top() + 1 + metrics.ascent()), font,
                                      style.colour, false, {}});
                    break;
                }
                if (!shifts)
                    break;
            }
        }
    };
    // A country or state is named only where its largest piece is wide enough for the name.
    const auto offerRegions = [&](const std::vector<BaseMapData::Label> &regions, const TextStyle &style,
                                  double widthFactor) {
        const QFontMetricsF metrics(fontFor(style));
        for (const auto &label : regions) {
            const QString name = QString::fromStdString(label.name);
            const double pixels = label.size * double(1 << basemapGridShift) / frame.mapPointsPerPixel;
            if (pixels < metrics.horizontalAdvance(name) * widthFactor)
                continue;
            offerCentred(name, QPointF(label.point.x, label.point.y) * double(1 << basemapGridShift), style, true);
        }
    };

    std::vector<MapLabel> cities;
    if (labels) {
        const QRectF clampedY = visible & QRectF(visible.left(), 0, visible.width(), kWorldSize);
        if (!clampedY.isEmpty()) {
            const double north = latitudeAtMapY(clampedY.top());
            const double south = latitudeAtMapY(clampedY.bottom());
            double west = -180, east = 180;
            if (visible.width() < kWorldSize) {
                const auto wrap = [](double x) {
                    return std::fmod(std::fmod(x, kWorldSize) + kWorldSize, kWorldSize);
                };
                west = longitudeAtMapX(wrap(visible.left()));
                east = longitudeAtMapX(wrap(visible.right()));
            }
            const std::int64_t smallest = smallestCityAt(zoom);
            cities = labels->largestIn(south, west, north, east, 300);
            std::erase_if(cities, [smallest](const MapLabel &city) { return city.population < smallest; });
        }
    }
    const bool withDot = zoom < 10;
    constexpr double dotRoom = 22;
    const auto offerCity = [&](const MapLabel &city) {
        const bool large = city.population >= 1'000'000;
        const TextStyle style{large ? 13 : 11, large ? 600 : 400, false, palette.cityText};
        if (!withDot) {
            offerCentred(city.name, mapPointAt(city.latitude, city.longitude), style, false);
            return;
        }
        const QFont font = fontFor(style);
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(city.name);
        for (const QPointF p : positions(mapPointAt(city.latitude, city.longitude))) {
            // The name right of the dot, else left of it, as a printed map sets it.
            const QRectF right(p.x() - 4, p.y() - metrics.height() / 2 - 1, width + 12, metrics.height() + 2);
            const QRectF left = right.translated(-(width + 4), 0);
            const double textX = placer.place(right) ? p.x() + 6 : placer.place(left) ? p.x() - 6 - width : -1;
            if (textX < 0)
                continue;
            placed.push_back({city.name, QPointF(textX, right.top() + 1 + metrics.ascent()), font, style.colour,
                              true, p});
            // Room around the dot: at this scale a suburb beside its city is the city.
            placer.reserve(QRectF(p.x() - dotRoom, p.y() - dotRoom, 2 * dotRoom, 2 * dotRoom));
        }
    };

    // Once the view is a continent or closer, the great cities come before the countries' names
    // (which then move a line off their cities); wider out the countries are the story of the
    // view. Then the other cities, then states.
    const bool greatCitiesFirst = zoom >= 4;
    const auto isGreat = [](const MapLabel &city) { return city.population >= 1'000'000; };
    if (greatCitiesFirst)
        for (const MapLabel &city : cities)
            if (isGreat(city))
                offerCity(city);
    if (data && zoom < 7.5)
        offerRegions(data->countryLabels,
                     TextStyle{zoom < 3 ? 10 : 12, zoom < 3 ? 500 : 600, true, palette.countryText}, 0.9);
    for (const MapLabel &city : cities)
        if (!greatCitiesFirst || !isGreat(city))
            offerCity(city);

    if (data && zoom >= 3.5 && zoom < 9)
        offerRegions(data->stateLabels, TextStyle{10, 500, true, palette.stateText}, 1.1);

    // Halo first under every label, then the text, so no halo covers a neighbour's letters.
    std::vector<QPainterPath> paths;
    paths.reserve(placed.size());
    for (const Placed &label : placed) {
        QPainterPath path;
        path.addText(label.at, label.font, label.text);
        paths.push_back(std::move(path));
    }
    QPen halo(palette.halo, 3);
    halo.setJoinStyle(Qt::RoundJoin);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(halo);
    for (const QPainterPath &path : paths)
        painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].dot) {
            painter.setBrush(palette.halo);
            painter.drawEllipse(placed[i].dotAt, 3.5, 3.5);
            painter.setBrush(palette.cityDot);
            painter.drawEllipse(placed[i].dotAt, 2.5, 2.5);
        }
        painter.setBrush(placed[i].colour);
        painter.drawPath(paths[i]);
    }
}

} // namespace mapkit
