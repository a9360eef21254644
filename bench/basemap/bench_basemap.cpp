// Prints timings of the base map against floors measured in the same run.

#include "platform/appkit/datafiles.h"
#include "platform/mapkit/basemap.h"
#include "platform/mapkit/basemap/basemapdata.h"
#include "platform/mapkit/basemap/basemapgeometry.h"
#include "platform/mapkit/mapcamera.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

using namespace mapkit;

namespace {

// Times painting a BaseMap into an image at fixed places, and the same land, water and border
// shapes drawn with bare QPainter calls as a floor. frameAt() turns a place and a distance into
// the frame to paint, measure() takes the median of repeated runs, and compare() puts the two
// together and prints one line per place. main() first times construction and one first paint,
// then calls compare() for three places.
constexpr QSize viewSize(1280, 800);

// The shift is in view pixels. Multiplying it by the map points per pixel gives a shift in map
// points, which is added to the centre before going back to a coordinate.
BaseMapFrame frameAt(double latitude, double longitude, double distance, QPointF shiftPixels = {})
{
    // The map view's own camera maths, the camera moved by the shift.
    MapCamera camera = MapCamera::lookingAt({latitude, longitude}, distance, 0, 0);
    const double perPixel = mapPointsPerPixel(camera, viewSize.height());
    const MapPoint centre = mapPointForCoordinate(camera.centerCoordinate);
    camera.centerCoordinate =
        coordinateForMapPoint({centre.x + shiftPixels.x() * perPixel, centre.y + shiftPixels.y() * perPixel});
    return {viewSize, mapToViewTransform(camera, QSizeF(viewSize)), mapPointsPerPixel(camera, viewSize.height())};
}

// Median of `runs` timings, in milliseconds.
double measure(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    // With 15 runs the median is element 7 of the sorted times; with one run it is that single
    // time. At least one run is needed.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

const BaseMapData &closeData()
{
    // Parsed on the first call and kept, so the later places reuse it. compare() calls it outside
    // its timed sections, so neither reading nor parsing counts towards the floor.
    static const BaseMapData data = [] {
        QFile file(appkit::dataFilePath(QStringLiteral("basemap-10m.rwbm")));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        return *parseBaseMapData(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))));
    }();
    return data;
}

void compare(const char *name, double latitude, double longitude, double distance)
{
    QImage image(viewSize, QImage::Format_ARGB32_Premultiplied);
    const BaseMapFrame frame = frameAt(latitude, longitude, distance);
    const BaseMapStyle style;

    // A new object for each place makes the single cold run its first paint. The warm and pan runs
    // then reuse it with whatever it has kept.
    BaseMap map;
    const double cold = measure(1, [&] {
        QPainter painter(&image);
        map.paint(painter, frame, style);
    });
    const double warm = measure(15, [&] {
        QPainter painter(&image);
        map.paint(painter, frame, style);
    });
    // Lives outside the lambda so that the pan goes on from run to run: the shifts are 50, 100 and
    // so on up to 750 pixels, and no two runs paint the same frame.
    int step = 0;
    const double pan = measure(15, [&] {
        QPainter painter(&image);
        map.paint(painter, frameAt(latitude, longitude, distance, QPointF(50.0 * ++step, 0)), style);
    });

    // The floor: the same visible paths, filled and stroked with plain QPainter calls, with no
    // level choice, culling or labels.
    const BaseMapGeometry geometry(closeData(), std::ldexp(0.5, std::max(10, int(std::floor(std::log2(frame.mapPointsPerPixel))))));
    // The view's rectangle taken back into map space, where the shapes' bounds are, so the two can
    // be intersected.
    const QRectF visible = frame.mapToView.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(viewSize)));
    // The visible paths are picked before the clock starts, so the floor pays for drawing alone.
    std::vector<const QPainterPath *> fills, waters, lines;
    for (const auto &shape : geometry.land())
        if (shape.bounds.intersects(visible))
            fills.push_back(&shape.path);
    for (const auto &shape : geometry.water())
        if (shape.bounds.intersects(visible))
            waters.push_back(&shape.path);
    for (const auto &shape : geometry.countryBorders())
        if (shape.bounds.intersects(visible))
            lines.push_back(&shape.path);
    const double floor = measure(15, [&] {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0xa4, 0xcd, 0xf0));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(frame.mapToView);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xf4, 0xf1, 0xea));
        for (const auto *path : fills)
            painter.drawPath(*path);
        painter.setBrush(QColor(0xa4, 0xcd, 0xf0));
        for (const auto *path : waters)
            painter.drawPath(*path);
        // Cosmetic, so the line stays 1.1 pixels wide whatever scale the map transform applies.
        QPen pen(QColor(0xa2, 0x8e, 0xb4), 1.1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const auto *path : lines)
            painter.drawPath(*path);
    });
    std::printf("%-28s first frame %8.2f ms   frame %7.2f ms   pan step %7.2f ms   floor %7.2f ms   frame/floor %.2f   pan/frame %.2f\n",
                name, cold, warm, pan, floor, warm / floor, pan / warm);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Construction reads nothing: it must cost next to nothing against the first paint.
    QImage image(viewSize, QImage::Format_ARGB32_Premultiplied);
    // Keeps the constructed maps alive, so that no destructor runs inside the timing and the first
    // one is still there, unpainted, for the first paint.
    std::vector<std::unique_ptr<BaseMap>> maps;
    const double construct = measure(15, [&] { maps.push_back(std::make_unique<BaseMap>()); });
    const double firstPaint = measure(1, [&] {
        QPainter painter(&image);
        maps.front()->paint(painter, frameAt(38.72, -9.14, 6000), {});
    });
    std::printf("construct BaseMap %.4f ms; its first paint, loading the data %.2f ms\n", construct, firstPaint);

    compare("city zoom (Lisbon, 6 km)", 38.72, -9.14, 6'000);
    compare("city zoom (Basel, 20 km)", 47.56, 7.59, 20'000);
    compare("country zoom (Portugal)", 39.6, -8.0, 1'000'000);
    return 0;
}
