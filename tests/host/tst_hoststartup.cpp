/*
 * Builds real main windows around a minimal entry point and checks what startup leaves behind: the
 * registered plug-ins, the published services, the window frame, the end of the event loop and the
 * place names on a live map. Each test that needs a window makes its own and calls awake() before
 * using viewHost(). The helpers serve the map test as a chain: unwrap the platform view, draw its
 * map with a fixed size and camera, then count the pixels that differ from another drawing.
 */
#include "cartobridge/native/mapkitcontainerview.h"
#include "cartobridge/native/mapkitplugin.h"
#include "cartobridge/native/mapkitviewhost.h"
#include "cartobridge/native/weftmapview.h"
#include "engine/platformviewregistry.h"
#include "engine/pluginregistry.h"
#include "engine/serviceregistry.h"
#include "engine/standardmessagecodec.h"
#include "host/appdelegate.h"
#include "host/mainweftwindow.h"
#include "platform/mapkit/basemap.h"
#include "platform/places/gazetteer.h"
#include "platform/services/droptarget.h"
#include "platform/services/filechooser.h"
#include "platform/services/fileopener.h"
#include "platform/services/imagechooser.h"
#include "platform/services/pdfshare.h"
#include "platform/services/preferencestore.h"
#include "platform/services/privatetempfiles.h"
#include "platform/services/sharesheet.h"
#include "platform/services/urllauncher.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

QWidget *fakeEntry(const engine::AppContext *)
{
    auto *root = new QLabel(QStringLiteral("root"));
    // A root that fits the frame: starting the UI must not change the frame either.
    root->setMinimumSize(120, 80);
    return root;
}

engine::ViewHost::Options fakeUi()
{
    engine::ViewHost::Options options;
    options.entry = &fakeEntry;
    options.exitOnLaunchFailure = false;
    return options;
}

// Returns a reference, so there is no failure value to hand back: a null view or a widget of
// another class ends the whole test program through qFatal.
cartobridge::WeftMapView &mapOfView(QWidget *view)
{
    auto *container = qobject_cast<cartobridge::native::MapKitContainerView *>(view);
    if (!container)
        qFatal("the map platform view is not a map container");
    return container->host()->mapView();
}

// Gives every map the same size and camera, so two pictures differ only in what the maps draw.
// Format_RGB32 has no alpha, which keeps transparency out of the pixel comparison. grab() also
// works on a widget that was never shown.
QImage mapPicture(cartobridge::WeftMapView &map)
{
    map.resize(640, 400);
    // Lisbon at a city's scale.
    map.setCamera(mapkit::MapCamera::lookingAt({38.7167, -9.1333}, 30'000, 0, 0));
    return map.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Both edges are included because QRect::bottom() and right() name the last row and column inside
// it. The rectangle must lie within both images, as pixel() is only valid there.
int differingPixels(const QImage &a, const QImage &b, const QRect &within)
{
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

class HostStartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pluginsRegisteredInOrder();
    void platformServicesArePublished();
    void frameKeptAfterViewHostInstalled();
    void firstFrameFitsTheScreen_data();
    void firstFrameFitsTheScreen();
    void programEndsWhenLastWindowCloses();
    void liveMapNamesCitiesFromPlaceIndex();
};

void HostStartupTest::initTestCase()
{
    // Runs before the first test, so every window made later resolves its standard paths to test
    // locations instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void HostStartupTest::pluginsRegisteredInOrder()
{
    host::MainWeftWindow window(fakeUi());
    window.awake();
    window.awake(); // a second wake-up registers nothing twice
    const QStringList expected = {
        QStringLiteral("DropTargetPlugin"), QStringLiteral("FilePickerPlugin"),
        QStringLiteral("FileSelectorPlugin"), QStringLiteral("MapKitPlugin"),
        QStringLiteral("PdfSharePlugin"), QStringLiteral("ShareSheetPlugin"),
        QStringLiteral("StoredPreferencesPlugin"), QStringLiteral("UrlLauncherPlugin"),
        QStringLiteral("MapSearch"), QStringLiteral("Pasteboard"),
    };
    // Comparing the whole ordered list catches a changed order as well as an entry repeated by the
    // second awake().
    QCOMPARE(window.viewHost()->pluginRegistry().registeredKeys(), expected);
    // Registration is over before the UI starts.
    QVERIFY(!window.viewHost()->isLaunched());
}

void HostStartupTest::platformServicesArePublished()
{
    host::MainWeftWindow window(fakeUi());
    window.awake();
    // A plug-in's key appears once for each service it publishes, so FilePickerPlugin stands twice
    // and UrlLauncherPlugin three times; the nine names match the nine lookups below.
    const engine::ServiceRegistry &services = window.viewHost()->services();
    // Each service under the key of the plug-in that publishes it, in registration order.
    QCOMPARE(services.publishedNames(),
             QStringList({QStringLiteral("DropTargetPlugin"), QStringLiteral("FilePickerPlugin"),
                          QStringLiteral("FilePickerPlugin"), QStringLiteral("PdfSharePlugin"),
                          QStringLiteral("ShareSheetPlugin"), QStringLiteral("StoredPreferencesPlugin"),
                          QStringLiteral("UrlLauncherPlugin"), QStringLiteral("UrlLauncherPlugin"),
                          QStringLiteral("UrlLauncherPlugin")}));
    QVERIFY(services.find<platform::PreferenceStore>());
    QVERIFY(services.find<platform::DropTarget>());
    QVERIFY(services.find<platform::FileChooser>());
    QVERIFY(services.find<platform::ImageChooser>());
    QVERIFY(services.find<platform::PrivateTempFiles>());
    QVERIFY(services.find<platform::FileOpener>());
    QVERIFY(services.find<platform::ShareSheet>());
    QVERIFY(services.find<platform::PdfShare>());
    QVERIFY(services.find<platform::UrlLauncher>());
}

void HostStartupTest::frameKeptAfterViewHostInstalled()
{
    host::MainWeftWindow window(fakeUi());
    window.setGeometry(QRect(40, 50, 240, 160));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read back after exposure, because the window system may have changed the geometry that was
    // asked for.
    const QRect frame = window.geometry();

    window.awake();
    QCOMPARE(window.centralWidget(), window.viewHost());
    QCOMPARE(window.geometry(), frame);

    // The spy is attached after awake() and still sees the signal, because the launch happens
    // later, from the event loop.
    QSignalSpy launched(window.viewHost(), &engine::ViewHost::launched);
    QVERIFY(launched.wait());
    QVERIFY(window.viewHost()->rootWidget()->isVisible());
    // Delivers layout requests still in the queue; a resize they cause would otherwise come after
    // the comparison.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(window.geometry(), frame);
}

// The wanted size is 1200x800, cut to the available size in each direction on its own and then
// centred. On 1920x1080 that gives (1920-1200)/2 = 360 and (1080-800)/2 = 140; on the second
// screen the offset is added, 1920+40 = 1960. An empty rectangle keeps the full size at the
// origin.
void HostStartupTest::firstFrameFitsTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("large screen") << QRect(0, 0, 1920, 1080) << QRect(360, 140, 1200, 800);
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
    QTest::newRow("panel on top, narrow") << QRect(0, 32, 1024, 736) << QRect(0, 32, 1024, 736);
    QTest::newRow("only too short") << QRect(0, 0, 1600, 700) << QRect(200, 0, 1200, 700);
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 900) << QRect(1960, 50, 1200, 800);
    QTest::newRow("no screen") << QRect() << QRect(0, 0, 1200, 800);
}

void HostStartupTest::firstFrameFitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QRect, frame);
    QCOMPARE(host::MainWeftWindow::firstFrame(available), frame);
}

void HostStartupTest::programEndsWhenLastWindowCloses()
{
    // The delegate, not Qt's default, must be what makes the last window end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Declared before the window, so it outlives it.
    host::AppDelegate delegate(*qApp);

    host::MainWeftWindow window(fakeUi());
    window.awake();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Queued, not called directly, because a request to quit has no effect before exec() is
    // running.
    QTimer::singleShot(0, &window, &QWidget::close);
    // Guard: if closing the window does not end the loop, end it with a distinct status.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    // exec() returns 0 on a normal quit and 2 after these ten seconds, so a hang becomes a failed
    // comparison.
    guard.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

void HostStartupTest::liveMapNamesCitiesFromPlaceIndex()
{
    host::MainWeftWindow window(fakeUi());
    window.awake();
    engine::PlatformViewRegistry &views = window.viewHost()->platformViews();
    const engine::StandardMessageCodec codec;
    // Declared after the window, so it is destroyed before the window that owns the registry.
    QWidget containers;
    QWidget *first = views.view(views.createView(cartobridge::native::MapKitPlugin::viewType(), {}, codec, &containers));
    QWidget *second = views.view(views.createView(cartobridge::native::MapKitPlugin::viewType(), {}, codec, &containers));

    // Every map names places from the one place index the map search uses, not a copy each.
    cartobridge::WeftMapView &map = mapOfView(first);
    const auto &labels = map.baseMap().labelSource();
    QVERIFY(dynamic_cast<const places::Gazetteer *>(labels.get()));
    // Compares the pointers, not the contents: two equal copies would fail.
    QCOMPARE(mapOfView(second).baseMap().labelSource(), labels);

    // The live map over a large city writes its name there, which a map without places does not.
    const QImage named = mapPicture(map);
    cartobridge::WeftMapView bare;
    const QImage unnamed = mapPicture(bare);
    // Must hold before the pixel loop, which reads the same positions in both pictures.
    QCOMPARE(named.size(), unnamed.size());
    // The rectangle is centred on the 640x400 picture: 260+60 = 320 and 170+30 = 200. More than 30
    // of its 7200 pixels must differ, so a few stray ones do not pass for a name.
    QVERIFY2(differingPixels(named, unnamed, QRect(260, 170, 120, 60)) > 30,
             "no city name near the centre of the map");
}

QTEST_MAIN(HostStartupTest)
#include "tst_hoststartup.moc"
