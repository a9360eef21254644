// Frame, pan, hit-test and snapshot costs of the map view, each against a floor measured in the
// same run. Run with QT_QPA_PLATFORM=offscreen; prints one line per figure.

#include "cartobridge/native/annotationcontroller.h"
#include "cartobridge/native/overlaycontroller.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/touchhandler.h"
#include "cartobridge/native/weftmapview.h"
#include "cartobridge/native/weftsnapshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace cartobridge;

namespace {

// Fills a map view with random pins and overlays around one spot and prints the median time of
// drawing, panning, tapping and taking a snapshot. Host owns the view with its controllers and
// answers the view's delegate calls, and its fill makes the content from fixed seeds, so repeated
// runs measure the same scene. Floor copies that content into ready-made images and paths and
// paints it with bare QPainter calls, which gives the full frame something to be compared with.
// The limits appear in the printed text only; the exit code does not depend on them.
const mapkit::Coordinate kLisbon{38.7223, -9.1393};

// Wires the map's delegate calls to the controllers, as the view's host does.
struct Host final : mapkit::MapViewDelegate
{
    WeftMapView view;
    // Both controllers hold on to the view, so it has to be declared before them: members are
    // built in this order and destroyed in reverse.
    AnnotationController annotations{view};
    OverlayController overlays{view};

    // The size and camera are set here because fill places everything through the view's own
    // point-to-coordinate conversion, which needs both.
    explicit Host(QSize size)
    {
        view.setDelegate(this);
        view.resize(size);
        view.setCamera({kLisbon, 20000, 0, 0});
    }
    // The delegate is cleared before the members go, so the view cannot call back into a
    // half-destroyed Host.
    ~Host() override { view.setDelegate(nullptr); }
    std::unique_ptr<mapkit::OverlayRenderer> rendererForOverlay(
        mapkit::MapView &, const std::shared_ptr<mapkit::MapOverlay> &overlay) override
    {
        return OverlayController::rendererForOverlay(overlay);
    }
    std::unique_ptr<mapkit::AnnotationView> viewForAnnotation(
        mapkit::MapView &, const std::shared_ptr<mapkit::MapAnnotation> &annotation) override
    {
        return annotations.viewForAnnotation(annotation);
    }

    // Picks a whole view point inside the widget and converts it with the current camera, so
    // everything placed this way is on screen as long as the camera stays put.
    PlatformCoordinate randomPoint(QRandomGenerator &random) const
    {
        const QPointF p(random.bounded(view.width()), random.bounded(view.height()));
        return toPlatformCoordinate(view.convertPointToCoordinate(p));
    }
    // A point up to `reach` view points from another, as shapes on a city map lie.
    PlatformCoordinate near(QRandomGenerator &random, const PlatformCoordinate &from,
                            double reach) const
    {
        // Works in view points and converts back at the end. Each axis gets its own draw between
        // -reach and reach: with a reach of 80, a draw of 0.75 shifts the point by 40.
        const QPointF p = view.convertCoordinateToPoint(toCoordinate(from))
            + QPointF((random.generateDouble() - 0.5) * 2 * reach,
                      (random.generateDouble() - 0.5) * 2 * reach);
        return toPlatformCoordinate(view.convertPointToCoordinate(p));
    }

    // Call it once per Host: the ids start again from pin0 and o0 each time. The pins are drawn
    // first from their own seed, and the overlays get a fresh one.
    void fill(int pins, int overlayCount)
    {
        QRandomGenerator random(7);
        std::vector<PlatformAnnotation> toAdd;
        for (int i = 0; i < pins; ++i) {
            PlatformAnnotation a;
            a.id = "pin";
            a.id += std::to_string(i);
            a.coordinate = randomPoint(random);
            a.icon.glyphText = std::to_string(i % 10);
            // The unsigned constant keeps the value positive when it widens to 64 bits. Ten digits
            // and two tints give 20 different icons in all, however many pins there are.
            a.icon.markerTintArgb = std::int64_t(0xff000000u | (i % 3 == 0 ? 0xe53935u : 0x1e88e5u));
            toAdd.push_back(std::move(a));
        }
        annotations.updateAnnotations(toAdd, {}, {});
        // The overlays are the same whatever the number of pins.
        random.seed(8);
        std::vector<PlatformCircle> circles;
        std::vector<PlatformPolygon> polygons;
        std::vector<PlatformPolyline> lines;
        for (int i = 0; i < overlayCount; ++i) {
            std::string id = "o";
            id += std::to_string(i);
            // The three kinds take turns, so 200 overlays are 67 circles, 67 polygons and 66
            // polylines.
            if (i % 3 == 0) {
                PlatformCircle c;
                c.id = id;
                c.center = randomPoint(random);
                c.radius = 200 + random.bounded(800);
                c.fillColorArgb = 0x40e53935;
                c.strokeColorArgb = 0xffe53935;
                c.lineWidth = 2;
                circles.push_back(c);
            } else if (i % 3 == 1) {
                PlatformPolygon p;
                p.id = id;
                // The six corners are taken in the order they are drawn around one middle point,
                // so an outline may cross itself.
                const PlatformCoordinate middle = randomPoint(random);
                for (int k = 0; k < 6; ++k)
                    p.coordinates.push_back(near(random, middle, 80));
                p.fillColorArgb = 0x3043a047;
                p.strokeColorArgb = 0xff43a047;
                p.lineWidth = 1.5;
                polygons.push_back(p);
            } else {
                PlatformPolyline l;
                l.id = id;
                // A random walk of twelve points, each near the one before. The last point is
                // passed by reference, which is fine because near returns its result before
                // push_back can move the storage.
                l.coordinates.push_back(randomPoint(random));
                for (int k = 1; k < 12; ++k)
                    l.coordinates.push_back(near(random, l.coordinates.back(), 60));
                l.strokeColorArgb = 0xff3949ab;
                l.lineWidth = 3;
                // Set on the polylines alone; circles and polygons keep their default.
                l.consumeTapEvents = true;
                lines.push_back(l);
            }
        }
        overlays.updateCircles(circles, {}, {});
        overlays.updatePolygons(polygons, {}, {});
        overlays.updatePolylines(lines, {}, {});
    }
};

// Times each run separately and returns the middle one, so a few slow runs do not shift the
// figure: of 15 runs it is the eighth fastest. At least one run is needed, since an empty list has
// no middle element.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The same pixels with plain painter calls: base map, the pins' images where they stand, and
// the overlays' paths already in view points.
struct Floor
{
    // One image stands for all pins: the constructor overwrites it for each annotation, so the
    // last one's balloon is what gets painted everywhere.
    QImage pin;
    std::vector<QRectF> pinFrames;
    struct Shape
    {
        QPainterPath path;
        QPen pen;
        QBrush brush;
    };
    std::vector<Shape> shapes;

    // Takes everything from the host as it stands now, so build it after fill and paint it before
    // the camera moves; the stored frames and paths do not follow a later camera, while the base
    // map in paint does.
    explicit Floor(Host &host)
    {
        const QTransform toView = host.view.mapToViewTransform();
        for (const auto &annotation : host.view.annotations()) {
            const auto *view = host.view.viewForAnnotation(annotation.get());
            // The cast is unchecked and relies on every pin's view being a MarkerAnnotationView.
            pin = static_cast<const mapkit::MarkerAnnotationView *>(view)->balloonImage(1.0);
            const mapkit::MapPoint p = mapkit::mapPointForCoordinate(annotation->coordinate());
            pinFrames.push_back(view->frameAt(toView.map(QPointF(p.x, p.y))));
        }
        for (const auto &overlay : host.view.overlays()) {
            const auto *renderer = dynamic_cast<const mapkit::OverlayPathRenderer *>(
                host.view.rendererForOverlay(overlay.get()));
            // Overlays drawn by another kind of renderer are left out of the floor.
            if (!renderer)
                continue;
            // The path is mapped to view points but the pen is not, so the line width counts in
            // view points. A missing stroke colour becomes a transparent pen, a missing fill an
            // empty brush.
            QPen pen(renderer->strokeColor.value_or(Qt::transparent), renderer->lineWidth);
            shapes.push_back({toView.map(renderer->path()), pen,
                              renderer->fillColor ? QBrush(*renderer->fillColor) : QBrush()});
        }
    }

    // Draws from the bottom up: base map, overlays, then pins.
    void paint(QPainter &painter, Host &host)
    {
        mapkit::BaseMap base;
        painter.setRenderHint(QPainter::Antialiasing);
        base.paint(painter, {host.view.size(), host.view.mapToViewTransform(), host.view.mapPointsPerPixel()}, {});
        for (const Shape &shape : shapes) {
            painter.setPen(shape.pen);
            painter.setBrush(shape.brush);
            painter.drawPath(shape.path);
        }
        for (const QRectF &frame : pinFrames)
            painter.drawImage(frame, pin);
    }
};

// The canvas is allocated outside the timed part; starting and ending the painter is inside it, as
// in the floor's measurement.
double frameMs(Host &host, int runs)
{
    QImage canvas(host.view.size(), QImage::Format_ARGB32_Premultiplied);
    return medianMs(runs, [&] {
        QPainter painter(&canvas);
        host.view.render(painter);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = 15;
    // Prints pins alone, overlays alone and the bare map, to show which part a frame's time goes
    // to, and skips the comparisons.
    if (qEnvironmentVariableIsSet("BENCH_MAP_PARTS")) {
        for (auto [pins, overlayCount] : {std::pair{5000, 0}, std::pair{0, 200}, std::pair{0, 0}}) {
            Host host({1280, 800});
            host.fill(pins, overlayCount);
            std::printf("%d pins %d overlays: %.2f ms\n", pins, overlayCount, frameMs(host, 5));
        }
        return 0;
    }

    {
        Host host({1280, 800});
        host.fill(5000, 200);
        Floor floor(host);
        QImage canvas(host.view.size(), QImage::Format_ARGB32_Premultiplied);
        // The result is dropped: these frames take the one-off work of first drawing out of the
        // figures that follow.
        frameMs(host, 3);
        const double floorMs = medianMs(runs, [&] {
            QPainter painter(&canvas);
            floor.paint(painter, host);
        });
        const double frame = frameMs(host, runs);
        std::printf("full frame 1280x800, 5000 pins, 200 overlays: %.2f ms; floor (plain painter) %.2f ms; ratio %.2f (limit 2)\n",
                    frame, floorMs, frame / floorMs);

        double offset = 0;
        // The camera steps 50 points right on odd runs and back on even ones, so the view stays
        // near the filled area. The first run centres on x = 640 + 50 = 690 in a view 1280 wide.
        // Setting the camera is timed along with the frame.
        const double pan = medianMs(runs, [&] {
            offset += 50;
            mapkit::MapCamera camera = host.view.camera();
            camera.centerCoordinate = host.view.convertPointToCoordinate(
                QPointF(host.view.width() / 2.0 + (static_cast<int>(offset / 50) % 2 ? 50 : -50),
                        host.view.height() / 2.0));
            host.view.setCamera(camera);
            QPainter painter(&canvas);
            host.view.render(painter);
        });
        std::printf("pan step of 50 points and its frame: %.2f ms; full frame %.2f ms; ratio %.2f (limit 1, within noise)\n",
                    pan, frame, pan / frame);
    }

    std::vector<double> hitTimes;
    for (int pins : {500, 5000, 50000}) {
        Host host({1280, 800});
        host.fill(pins, 200);
        // A fixed seed taps the same 2,000 places for each pin count. The pins share one view
        // size, so ten times the pins also means ten times the density under a tap.
        QRandomGenerator random(11);
        std::vector<QPointF> taps;
        for (int i = 0; i < 2000; ++i)
            taps.emplace_back(random.bounded(1280), random.bounded(800));
        host.view.annotationViewAt({0, 0});   // builds the index once
        const double ms = medianMs(5, [&] {
            for (const QPointF &tap : taps)
                host.view.onTap(tap);
        });
        // Milliseconds for the whole pass become microseconds per tap: 4 ms over 2,000 taps is 2
        // us.
        hitTimes.push_back(ms / taps.size() * 1000.0);
        std::printf("hit test among %d pins and 200 overlays: %.2f us per click\n", pins,
                    hitTimes.back());
    }
    // Reads the results by position, so the pin counts in the loop above must stay three and in
    // this order.
    std::printf("hit test growth: x%.2f from 500 to 5000 pins, x%.2f from 5000 to 50000 (linear would be x10)\n",
                hitTimes[1] / hitTimes[0], hitTimes[2] / hitTimes[1]);

    {
        Host host({1000, 800});
        host.fill(500, 200);
        // The live frame is measured again for this smaller view and fewer pins, as the earlier
        // figure belongs to another scene.
        const double frame = frameMs(host, runs);
        const double snapshot = medianMs(runs, [&] {
            WeftSnapshot::takeSnapshot(host.view, host.annotations, {true, true, true});
        });
        std::printf("snapshot 1000x800, 500 pins, 200 overlays: %.2f ms; live frame %.2f ms; ratio %.2f (limit 3)\n",
                    snapshot, frame, snapshot / frame);
    }
    return 0;
}
