// Renders sample live map views to PNG files for looking at by eye: the world, Portugal, and
// Lisbon at 6,000 m with twenty pins, a polyline and a circle, light and dark, with place names
// from the program's place index. Usage: map_look <output folder>.

#include "cartobridge/native/annotationcontroller.h"
#include "cartobridge/native/overlaycontroller.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftmapview.h"
#include "platform/appkit/datafiles.h"
#include "platform/mapkit/basemap.h"
#include "platform/mapkit/userlocationsource.h"
#include "platform/places/gazetteer.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>

using namespace cartobridge;

namespace {

// Builds a fresh map view for each scene, shows it, and saves what it draws as a PNG named after
// the scene. Host joins the view to its annotation and overlay controllers and passes delegate
// calls on to them, including selection changes; the view is declared first because both
// controllers refer to it, and the delegate is cleared before the members are destroyed. The scene
// table in main decides the camera, the dark appearance and whether lisbon adds its pins, route
// and circle. The place index and the location source are shared by all scenes.
struct Host final : mapkit::MapViewDelegate
{
    WeftMapView view;
    AnnotationController annotations{view};
    OverlayController overlays{view};
    Host() { view.setDelegate(this); }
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
    void didSelectAnnotationView(mapkit::MapView &, mapkit::AnnotationView &v) override
    {
        annotations.didSelectAnnotationView(v);
    }
    void didDeselectAnnotationView(mapkit::MapView &, mapkit::AnnotationView &v) override
    {
        annotations.didDeselectAnnotationView(v);
    }
};

// Adds the sample content to a host whose view already has its size. The random seed is fixed, so
// the pins land in the same places on each run and in both the light and the dark picture.
void lisbon(Host &host)
{
    PlatformMapConfiguration c;
    c.showsCompass = true;
    c.showsScale = true;
    c.showsUserLocation = true;
    c.showsUserTrackingButton = true;
    host.view.applyConfiguration(c);
    host.view.moveCamera(WeftMapView::CameraMove::toCamera({{38.7223, -9.1393}, 6000, 0, 0}), false);
    QRandomGenerator random(3);
    std::vector<PlatformAnnotation> pins;
    const char *symbols[] = {"house.fill", "star.fill", "mappin"};
    for (int i = 0; i < 20; ++i) {
        PlatformAnnotation a;
        a.id = "p" + std::to_string(i);
        // Spreads the pins up to 0.025 degrees north or south and 0.045 east or west of the
        // centre: a latitude draw of 0.9 adds 0.02 and gives 38.7423.
        a.coordinate = {38.7223 + (random.generateDouble() - 0.5) * 0.05,
                        -9.1393 + (random.generateDouble() - 0.5) * 0.09};
        a.title = "Stop " + std::to_string(i + 1);
        a.subtitle = "Lisbon";
        a.zPriority = i;
        // Every fourth pin carries a symbol, the rest their number. Pins 0, 4, 8, 12 and 16 take
        // symbols 0, 1, 2, 0 and 1.
        if (i % 4 == 0)
            a.icon.glyphSystemImage = symbols[(i / 4) % 3];
        else
            a.icon.glyphText = std::to_string(i + 1);
        a.icon.markerTintArgb = i % 2 ? 0xffe53935 : 0xff1e88e5;
        pins.push_back(a);
    }
    host.annotations.updateAnnotations(pins, {}, {});
    // Has to follow updateAnnotations, which adds the pin. It is the fifth one, "Stop 5", with the
    // star symbol.
    host.annotations.selectAnnotation("p4");
    PlatformPolyline route;
    route.id = "route";
    route.coordinates = {{38.7139, -9.1334}, {38.7107, -9.1427}, {38.7166, -9.1490},
                         {38.7223, -9.1560}, {38.7300, -9.1520}, {38.7370, -9.1420}};
    route.lineWidth = 5;
    route.lineCap = PlatformLineCap::round;
    route.lineJoin = PlatformLineJoin::round;
    route.strokeColorArgb = 0xff3949ab;
    route.gradientColorsArgb = std::vector<std::int64_t>{0xff43a047, 0xfffdd835, 0xffe53935};
    host.overlays.updatePolylines({route}, {}, {});
    PlatformCircle area;
    area.id = "area";
    area.center = {38.7223, -9.1393};
    area.radius = 600;
    area.fillColorArgb = 0x301e88e5;
    area.strokeColorArgb = 0xff1e88e5;
    area.lineWidth = 2;
    host.overlays.updateCircles({area}, {}, {});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to the current folder. A folder that is named must
    // exist, since neither QDir nor saving creates it.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const auto places = std::make_shared<places::Gazetteer>(appkit::dataFilePath(QStringLiteral("gazetteer.bin")));
    // Hosts get a plain pointer to this source, so it is declared outside the loop and outlives
    // each of them.
    mapkit::FakeUserLocationSource here;
    here.setLocation(mapkit::Coordinate{38.7100, -9.1300});
    struct Scene
    {
        const char *name;
        mapkit::MapCamera camera;
        bool dark;
        bool pins;
    };
    const Scene scenes[] = {
        {"world", {{25, 0}, 40'000'000, 0, 0}, false, false},
        {"portugal", {{39.6, -8.0}, 1'000'000, 0, 0}, false, false},
        {"portugal-dark", {{39.6, -8.0}, 1'000'000, 0, 0}, true, false},
        {"lisbon", {{38.7223, -9.1393}, 6000, 0, 0}, false, true},
        {"lisbon-dark", {{38.7223, -9.1393}, 6000, 0, 0}, true, true},
    };
    for (const Scene &scene : scenes) {
        // A new host per scene keeps the pins, selection and appearance of one picture out of the
        // next.
        Host host;
        host.view.baseMap().setLabelSource(places);
        host.view.setUserLocationSource(&here);
        host.view.resize(1000, 700);
        host.view.setDarkAppearance(scene.dark);
        if (scene.pins)
            lisbon(host);
        // Sets the camera for scenes without pins; for the Lisbon ones it repeats the position
        // lisbon already chose.
        host.view.moveCamera(WeftMapView::CameraMove::toCamera(scene.camera), false);
        host.view.show();
        // Lets the events posted by show run before the widget is grabbed.
        app.processEvents();
        // The .png suffix selects the format, and an existing file of that name is overwritten.
        host.view.grab().save(out.filePath(QString::fromLatin1(scene.name) + QStringLiteral(".png")));
    }
    return 0;
}
