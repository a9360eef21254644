// The whole bridge with no fakes: a window holds an MKMapView over the engine's messenger and
// platform views, the native plug-in and the real map view.
#include "cartobridge/messages/bridgecodec.h"
#include "cartobridge/messages/bridgevalue.h"
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/native/mapkitcontainerview.h"
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/mapkitplugin.h"
#include "cartobridge/native/mapkitviewhost.h"
#include "cartobridge/native/mapkitweftapi.h"
#include "cartobridge/native/weftannotation.h"
#include "cartobridge/native/weftmapview.h"
#include "cartobridge/src/mkmapview.h"
#include "cartobridge/src/relaycodec.h"
#include "cartobridge/src/mkmapviewcontroller.h"
#include "engine/basicmessagechannel.h"
#include "engine/binarymessenger.h"
#include "engine/platformviewregistry.h"
#include "engine/pluginregistrar.h"
#include "engine/pluginregistry.h"
#include "engine/serviceregistry.h"
#include "taskoutcome.h"

#include <QImage>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <QtTest>

using namespace cartobridge;
using engine::Value;

namespace {

// Builds a pin whose id is also its title and the text its onSelect appends, so one string
// identifies it on both sides of the bridge. The handler copies id but keeps a reference to
// selected, so that list has to exist whenever a selection can arrive.
MKPointAnnotation pin(const QString &id, double latitude, double longitude, QStringList &selected)
{
    MKPointAnnotation::Options options;
    options.title = id;
    options.onSelect = [&selected, id] { selected << id; };
    return MKPointAnnotation(MapItemId(MapItemKind::pointAnnotation, id),
                             CLLocationCoordinate2D(latitude, longitude),
                             MKAnnotationIcon(QColor(0xFF65A30D)), options);
}

} // namespace

// Each test gets its own engine stack from init(), then puts a map on it with openMap(). The tests
// act on the app side through m_map and on the native side through nativeHost(), and compare what
// crosses between them.
class TestMapBridgeEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void liveMapFromCreationToDisposal();
    void callbacksInFlightAtDisposalEndInChannelError();

private:
    // The window with the map, laid out and initialized; the native host behind it.
    bool openMap(MKMapViewOptions options);
    // Non-owning, and null while there is no map or no native view yet.
    native::MapKitViewHost *nativeHost() const;

    // The messenger, views and services come before the plug-in registry because the registry is
    // built from references to all three.
    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<engine::PlatformViewRegistry> m_views;
    std::unique_ptr<engine::ServiceRegistry> m_services;
    std::unique_ptr<engine::PluginRegistry> m_plugins;
    std::unique_ptr<QWidget> m_window;
    // Owned by the window's layout parent. A test that deletes the map itself sets this to null,
    // which makes nativeHost() return null too.
    MKMapView *m_map = nullptr;
};

void TestMapBridgeEndToEnd::initTestCase()
{
    // The UI side reports the camera callbacks it receives at debug level.
    QLoggingCategory::setFilterRules(QStringLiteral("roamwell.map*.debug=true"));
}

void TestMapBridgeEndToEnd::init()
{
    m_messenger = std::make_unique<engine::BinaryMessenger>();
    m_views = std::make_unique<engine::PlatformViewRegistry>();
    m_services = std::make_unique<engine::ServiceRegistry>();
    m_plugins = std::make_unique<engine::PluginRegistry>(*m_messenger, *m_views, *m_services);
    // Registered before openMap() creates a map, so the plug-in is in place when the platform view
    // is requested.
    native::MapKitPlugin::registerWithRegistrar(m_plugins->registrarForPlugin(QStringLiteral("MapKitPlugin")));
}

void TestMapBridgeEndToEnd::cleanup()
{
    // The reverse of the order in init(). The window goes first because the map in it was given
    // references to the messenger and the view registry.
    m_window.reset();
    m_plugins.reset();
    m_services.reset();
    m_views.reset();
    m_messenger.reset();
}

bool TestMapBridgeEndToEnd::openMap(MKMapViewOptions options)
{
    // Read now because options is moved into the map below, after which the size of its list can't
    // be relied on.
    const std::size_t count = options.annotations.size();
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_map = new MKMapView(*m_messenger, *m_views, MKMapCamera(CLLocationCoordinate2D(48.85, 2.35), 20000.0),
                          std::move(options));
    // Adding the map to the layout makes the window its parent, and so its owner.
    layout->addWidget(m_map);
    m_window->resize(400, 300);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    QSignalSpy created(m_views.get(), &engine::PlatformViewRegistry::viewCreated);
    // The view may already have been created while the window was being exposed. Waiting without
    // looking at viewId() first could then time out on a signal that has passed.
    if (!m_map->viewId() && !created.wait())
        return false;
    // Initialized once the native map holds every annotation.
    return QTest::qWaitFor([&] {
        // The host is looked up again at each poll, since it can still be null at first. With no
        // annotations the count test holds at once as 0 == 0, and only the host and the size are
        // waited for.
        return nativeHost() && nativeHost()->mapView().annotations().size() == count
            && !nativeHost()->mapView().hasZeroSize();
    });
}

native::MapKitViewHost *TestMapBridgeEndToEnd::nativeHost() const
{
    if (!m_map || !m_map->viewId())
        return nullptr;
    // The cast gives null for a missing view or another widget type, and the caller then sees no
    // host.
    auto *container = qobject_cast<native::MapKitContainerView *>(m_views->view(*m_map->viewId()));
    return container ? container->host().get() : nullptr;
}

void TestMapBridgeEndToEnd::liveMapFromCreationToDisposal()
{
    QStringList selected;
    std::vector<MKMapCamera> moves;
    MKMapViewOptions options;
    options.annotations = {pin(QStringLiteral("louvre"), 48.8606, 2.3376, selected),
                           pin(QStringLiteral("eiffel"), 48.8584, 2.2945, selected),
                           pin(QStringLiteral("bastille"), 48.8532, 2.3692, selected)};
    options.onCameraMove = [&](const MKMapCamera &camera) { moves.push_back(camera); };
    QVERIFY(openMap(std::move(options)));
    native::MapKitViewHost *host = nativeHost();
    WeftMapView &mapView = host->mapView();
    // Copied while the map exists; it is needed again for channel names after the map is deleted.
    const int64_t id = *m_map->viewId();

    // A click on the Eiffel pin's marker reaches that annotation's onSelect through the bridge.
    const auto &eiffel = host->annotations().annotationsById().at("eiffel");
    const QPointF anchor = mapView.convertCoordinateToPoint(eiffel->coordinate());
    // Widget y grows downwards, so this aims 12 above the coordinate's point: an anchor at y 150
    // gives a click at y 138.
    const QPointF onMarker = anchor - QPointF(0, 12);
    // A miss fails here instead of showing up later as a selection that never came.
    QVERIFY(mapView.annotationViewAt(onMarker));
    QTest::mouseClick(&mapView, Qt::LeftButton, {}, onMarker.toPoint());
    // Comparing the whole list also shows that no other pin was selected and that this one was
    // reported once.
    QTRY_COMPARE(selected, QStringList{QStringLiteral("eiffel")});

    // A camera move from the app comes back as move and idle callbacks.
    moves.clear();
    // Set before the move, as the message has to be expected when it is printed. The test fails if
    // it never appears, so this also checks the idle callback.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^map view \\d+: camera idle$")));
    QVERIFY(!testing::outcomeOf(m_map->controller()->setCenter(CLLocationCoordinate2D(48.8584, 2.2945))));
    // Calling back() on an empty vector is undefined, so the first move is awaited before the
    // position is read.
    QTRY_VERIFY(!moves.empty());
    QTRY_COMPARE(moves.back().centerCoordinate().latitude(), 48.8584);
    QCOMPARE(moves.back().centerCoordinate().longitude(), 2.2945);

    // A snapshot through the bridge is a PNG of the view's size.
    const engine::BasicMessageChannel snapshot(
        QString::fromStdString(hostApiChannelName("takeSnapshot", std::to_string(id))), *m_messenger,
        RelayCodec::instance());
    const Value reply = QCoro::waitFor(snapshot.request(Value::list({toValue(PlatformSnapshotOptions{true, true, true})})));
    // A success holds the result alone, while a failure is a longer list of code, message and
    // details.
    QVERIFY(reply.asList() && reply.asList()->size() == 1);
    const auto *bytes = reply.asList()->at(0).asBytes();
    QVERIFY(bytes);
    const QImage image = QImage::fromData(QByteArray(reinterpret_cast<const char *>(bytes->data()),
                                                     qsizetype(bytes->size())),
                                          "PNG");
    QVERIFY(!image.isNull());
    // An image decoded from bytes has a device pixel ratio of 1, so its pixel size is what is
    // compared here.
    QCOMPARE(image.deviceIndependentSize().toSize(), mapView.size());

    // Disposal: the native host goes, and nothing reaches the app any more.
    const std::weak_ptr<native::MapKitViewHost> watch = host->shared_from_this();
    delete m_map;
    m_map = nullptr;
    QTRY_VERIFY(watch.expired());
    const auto selections = selected.size();
    const auto cameraMoves = moves.size();
    // Speaks on the channels of the deleted view, as a callback sent too late would.
    native::MapKitWeftApi late(*m_messenger, QString::number(id));
    QCOMPARE(testing::failureText<MapKitHostError>(testing::outcomeOf(late.onAnnotationSelect("eiffel"))),
             QStringLiteral("MapKitHostError(channel-error, Unable to establish connection on channel: "
                            "'dev.weft.relay.cartobridge.MapKitWeftApi.onAnnotationSelect.%1'., \"\")")
                 .arg(id));
    QVERIFY(testing::outcomeOf(late.onCameraMove({{1.0, 2.0}, 100.0, 0.0, 0.0})));
    QCOMPARE(selected.size(), selections);
    QCOMPARE(moves.size(), cameraMoves);
}

void TestMapBridgeEndToEnd::callbacksInFlightAtDisposalEndInChannelError()
{
    QStringList selected;
    std::vector<MKMapCamera> moves;
    MKMapViewOptions options;
    options.onCameraMove = [&](const MKMapCamera &camera) { moves.push_back(camera); };
    QVERIFY(openMap(std::move(options)));
    native::MapKitViewHost *host = nativeHost();
    const std::weak_ptr<native::MapKitViewHost> watch = host->shared_from_this();

    // The failed deliveries are logged at debug level; count them as they come.
    static int undelivered = 0;
    // Static because a message handler is a plain function pointer, which a lambda with captures
    // can't become. It is reset as statics keep their value between runs.
    undelivered = 0;
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        // The dot must follow the name directly: "onCameraMove.1'" counts,
        // "onCameraMoveStarted.1'" doesn't. Other messages go on to the previous handler.
        if (type == QtDebugMsg && text.contains(QRegularExpression(QStringLiteral("onCameraMove\\.\\d+'"))))
            ++undelivered;
        else if (previous)
            previous(type, context, text);
    });
    // Native events whose sends start now, then the widget goes before they are delivered.
    host->mapView().setCenterCoordinate(mapkit::Coordinate{48.0, 2.0}, false);
    delete m_map;
    m_map = nullptr;
    QTRY_VERIFY(watch.expired());
    // Each ends in "channel-error" on the native side, however late its answer comes.
    QTRY_VERIFY(undelivered > 0);
    qInstallMessageHandler(previous);
    // The moves were reported as undelivered and none of them reached the app's handler.
    QVERIFY(moves.empty());
}

QTEST_MAIN(TestMapBridgeEndToEnd)
#include "tst_mapbridgeendtoend.moc"
