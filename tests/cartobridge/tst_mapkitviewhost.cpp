// The per-view host behind each map platform view, driven through its channels as the UI side
// drives it, with the real map view.
#include "cartobridge/messages/bridgecodec.h"
#include "cartobridge/messages/bridgevalue.h"
#include "cartobridge/messages/channelnames.h"
#include "cartobridge/native/mapkitcontainerview.h"
#include "cartobridge/native/mapkitviewhost.h"
#include "cartobridge/native/weftmapview.h"
#include "cartobridge/native/wefttileoverlay.h"
#include "engine/basicmessagechannel.h"
#include "engine/binarymessenger.h"

#include <QtTest>

using namespace cartobridge;
using namespace cartobridge::native;
using engine::Value;

namespace {

// The tests stand in for the UI side, so every channel they open encodes its requests and decodes
// the replies with this codec.
const BridgeCodec uiCodec(BridgeSide::ui);

// The default coordinate is also the centre of the camera in creation(), so a default pin sits at
// about (200, 150) in a 400 by 300 view. The clicks at (20, 20) and (30, 30) are well away from
// that point.
PlatformAnnotation pin(const std::string &id, double latitude = 48.85, double longitude = 2.35)
{
    PlatformAnnotation a;
    a.id = id;
    a.coordinate = {latitude, longitude};
    a.icon.type = PlatformAnnotationIconType::marker;
    a.icon.markerTintArgb = 0xFF65A30D;
    a.title = "Pin " + id;
    return a;
}

// A configuration the host accepts. The zoom range is present but default-constructed, so
// refusedZoomRangeAddsNoAnnotation can replace that one field and know it is the only reason for a
// refusal.
PlatformMapConfiguration configuration()
{
    PlatformMapConfiguration c;
    c.showsCompass = true;
    c.isScrollEnabled = c.isZoomEnabled = c.isRotateEnabled = c.isPitchEnabled = true;
    c.pointOfInterestFilter = PlatformPointOfInterestFilter{PlatformPOIMode::all, {}};
    c.cameraZoomRange = PlatformCameraZoomRange{};
    return c;
}

// Only the annotations vary. The three trailing members stay empty, and a test that needs a circle
// pushes it onto the returned value.
PlatformMapViewCreationParams creation(std::vector<PlatformAnnotation> annotations = {})
{
    return {PlatformMapCamera{{48.85, 2.35}, 20000.0, 0.0, 0.0}, configuration(), std::move(annotations),
            {}, {}, {}};
}

// Only the id and the template vary, which lets two overlays with the same id be told apart by
// urlTemplate().
PlatformTileOverlay tiles(const std::string &id, const std::string &urlTemplate)
{
    return {id, urlTemplate, 0, 19, 256, false, 1.0, PlatformOverlayLevel::aboveLabels};
}

// One platform view's native side as the factory makes it, in a shown window.
struct View {
    // Shared with the container, so a test can read the host's state directly. Members are built
    // in declaration order, so the host exists before the container that is given it, and the
    // container is destroyed first.
    std::shared_ptr<MapKitViewHost> host;
    std::unique_ptr<MapKitContainerView> container;

    View(engine::BinaryMessenger &messenger, int64_t id)
        : host(MapKitViewHost::create(messenger, id))
        , container(std::make_unique<MapKitContainerView>(host))
    {
        // Leaves no double-click window, so a test that clicks once and waits for onMapTap does
        // not depend on the platform's double-click time.
        host->mapView().setDoubleClickInterval(0);
    }

    // The map has zero size until this is called, and zeroSizeGettersAnswerNullUntilLaidOut relies
    // on that. It returns false when the window is not exposed within Qt's waiting time or the map
    // still has no size, so callers wrap it in QVERIFY.
    bool layOut(QSize size = {400, 300})
    {
        container->resize(size);
        container->show();
        return QTest::qWaitForWindowExposed(container.get()) && !host->mapView().hasZeroSize();
    }
};

} // namespace

// Requests go out through call() and callbacks come back through listen(), both over one messenger
// and told apart by the view id in the channel name. Replies come in three shapes: a list of one
// item, the result or null, for success; a list of code, message and details for a refusal; and a
// bare null when no handler answers, as after dispose.
class TestMapKitViewHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void zeroSizeGettersAnswerNullUntilLaidOut();
    void badIconChangesNothing();
    void refusedZoomRangeAddsNoAnnotation();
    void unknownChangeIsSkipped();
    void duplicateTileOverlayKeepsTheFirst();
    void unknownIdsAnswerFalse();
    void lookAroundIsUnsupported();
    void secondInitializeAdds();
    void disposeEmptiesTheMapAndSilencesIt();
    void viewsThreeAndFourStayApart();

private:
    Value call(int64_t viewId, const char *method, const Value &message);
    // Records the UI side's callbacks of a view as "<callback> <arguments>".
    void listen(int64_t viewId, const char *callback);

    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    // One list for all the views a test listens to, in order of arrival. Each entry starts with
    // the view id, so entries from two views can be told apart.
    QStringList m_callbacks;
};

void TestMapKitViewHost::init()
{
    // Most tests reuse view id 3, so each starts with a new messenger on which no handler from the
    // test before is registered.
    m_messenger = std::make_unique<engine::BinaryMessenger>();
    m_callbacks.clear();
}

void TestMapKitViewHost::cleanup()
{
    // The View objects are locals of the test functions and are gone by now, even after a failed
    // check, so no host outlives the messenger it was created with.
    m_messenger.reset();
}

// The message is the list of arguments, or a null Value for a method that takes none. The method
// name and the view id together pick the channel, so a wrong id reaches another view or nobody.
Value TestMapKitViewHost::call(int64_t viewId, const char *method, const Value &message)
{
    const engine::BasicMessageChannel channel(
        QString::fromStdString(hostApiChannelName(method, std::to_string(viewId))), *m_messenger, uiCodec);
    // waitFor runs the event loop until the reply comes, so handlers set by listen() may already
    // run during this call.
    return QCoro::waitFor(channel.request(message));
}

void TestMapKitViewHost::listen(int64_t viewId, const char *callback)
{
    const engine::BasicMessageChannel channel(
        QString::fromStdString(weftApiChannelName(callback, std::to_string(viewId))), *m_messenger, uiCodec);
    const QString label = QString::number(viewId) + QLatin1Char(' ') + QLatin1String(callback);
    // The channel object ends with this function but the handler stays registered with the
    // messenger, so the label is captured by value. Capturing this holds because cleanup() drops
    // the messenger before the test object goes.
    channel.setMessageHandler([this, label](const Value &message, const engine::BasicMessageChannel::Reply &reply) {
        m_callbacks << label + QLatin1Char(' ') + QString::fromStdString(message.debugString());
        // An empty list is the success answer to a callback. Every callback has to be answered, or
        // the sender would keep waiting for its reply.
        reply(Value(engine::ValueList{}));
    });
}

void TestMapKitViewHost::zeroSizeGettersAnswerNullUntilLaidOut()
{
    View view(*m_messenger, 3);
    for (const char *callback : {"onCameraMoveStarted", "onCameraMove", "onCameraIdle"})
        listen(3, callback);
    QVERIFY(view.host->mapView().hasZeroSize());
    QCOMPARE(call(3, "initialize", Value::list({toValue(creation())})), Value::list({Value()}));
    // While zero-sized the camera is queued as well as set, and its move reports no camera.
    QCOMPARE(view.host->mapView().pendingMoves().size(), std::size_t(1));
    // The callbacks arrive from the event loop, so the check has to be retried instead of made
    // once.
    QTRY_VERIFY(m_callbacks.contains(QStringLiteral("3 onCameraIdle null")));
    // The space after the name matters: filter() matches substrings, and without it
    // "onCameraMoveStarted" would be counted too.
    QCOMPARE(m_callbacks.filter(QStringLiteral("onCameraMove ")).size(), 0);
    QVERIFY(m_callbacks.contains(QStringLiteral("3 onCameraMoveStarted null")));

    // A successful answer that holds null. It differs from the bare null reply of a disposed view,
    // which has no list around it.
    const Value nullAnswer = Value::list({Value()});
    QCOMPARE(call(3, "getCamera", Value()), nullAnswer);
    QCOMPARE(call(3, "getRegion", Value()), nullAnswer);
    QCOMPARE(call(3, "convertToPoint", Value::list({toValue(PlatformCoordinate{48.85, 2.35})})), nullAnswer);
    QCOMPARE(call(3, "convertToCoordinate", Value::list({toValue(PlatformPoint{1.0, 1.0})})), nullAnswer);

    QVERIFY(view.layOut());
    // The camera given to initialize while the map had no size must now be in force, so layout may
    // not lose the queued move.
    const Value camera = call(3, "getCamera", Value());
    const auto *record = valueAs<PlatformMapCamera>(camera.asList()->at(0));
    // The pointer is null when the reply holds another type, so it is checked before its fields
    // are read.
    QVERIFY(record);
    QCOMPARE(record->centerCoordinate.latitude, 48.85);
    QCOMPARE(record->centerCoordinate.longitude, 2.35);
    QVERIFY(valueAs<PlatformCoordinateRegion>(call(3, "getRegion", Value()).asList()->at(0)));
    const Value point = call(3, "convertToPoint", Value::list({toValue(PlatformCoordinate{48.85, 2.35})}));
    const auto *centre = valueAs<PlatformPoint>(point.asList()->at(0));
    QVERIFY(centre);
    // The camera's centre maps to the middle of the 400 by 300 view: 400 / 2 = 200 and 300 / 2 =
    // 150. Rounding absorbs small errors of the projection.
    QCOMPARE(qRound(centre->x), 200);
    QCOMPARE(qRound(centre->y), 150);
}

void TestMapKitViewHost::badIconChangesNothing()
{
    View view(*m_messenger, 3);
    QVERIFY(view.layOut());
    // Taken after layout, so a camera change caused by the resize is not mistaken for one made by
    // initialize.
    const auto cameraBefore = view.host->mapView().camera();

    PlatformAnnotation broken = pin("broken");
    broken.icon.type = PlatformAnnotationIconType::image;
    broken.icon.imageBytes = Bytes{1, 2, 3};
    // The good pin comes first on purpose. A host that checked and added pins one at a time would
    // leave "fine" on the map before it reached "broken", so every icon has to be checked before
    // anything is applied.
    const Value answer = call(3, "initialize", Value::list({toValue(creation({pin("fine"), broken}))}));
    QCOMPARE(answer.asList()->size(), std::size_t(3));
    QCOMPARE(answer.asList()->at(0), Value("invalid-icon"));
    QVERIFY(view.host->mapView().annotations().empty());
    QVERIFY(view.host->annotations().annotationsById().empty());
    // No configuration has been applied at all, which shows that the icons are checked before the
    // configuration step as well.
    QVERIFY(!view.host->mapView().appliedConfiguration());
    QVERIFY(view.host->mapView().camera() == cameraBefore);
}

void TestMapKitViewHost::refusedZoomRangeAddsNoAnnotation()
{
    View view(*m_messenger, 3);
    PlatformMapViewCreationParams params = creation({pin("a")});
    // The bounds are the wrong way round, 5000 before 100. The pin itself is valid, so if it
    // showed up, annotations would have been added before the configuration was accepted.
    params.configuration.cameraZoomRange = PlatformCameraZoomRange{5000.0, 100.0};
    const Value answer = call(3, "initialize", Value::list({toValue(params)}));
    QCOMPARE(answer.asList()->size(), std::size_t(3));
    QCOMPARE(answer.asList()->at(0), Value("invalid-argument"));
    // The map view and the host's own record by id are checked separately, since a refusal must
    // leave both empty.
    QVERIFY(view.host->mapView().annotations().empty());
    QVERIFY(view.host->annotations().annotationsById().empty());
}

void TestMapKitViewHost::unknownChangeIsSkipped()
{
    View view(*m_messenger, 3);
    QCOMPARE(call(3, "initialize", Value::list({toValue(creation({pin("a")}))})), Value::list({Value()}));
    // The three lists are additions, changes and removals by id. The pin stands in the change list
    // although the host does not know its id, and it must be neither added nor reported as an
    // error.
    const Value update = Value::list({Value::list({}), Value::list({toValue(pin("never-added"))}), Value::list({})});
    QCOMPARE(call(3, "updateAnnotations", update), Value::list({Value()}));
    QCOMPARE(view.host->annotations().annotationsById().size(), std::size_t(1));
    QVERIFY(view.host->annotations().annotationsById().contains("a"));
    QCOMPARE(view.host->mapView().annotations().size(), std::size_t(1));
}

void TestMapKitViewHost::duplicateTileOverlayKeepsTheFirst()
{
    View view(*m_messenger, 3);
    QCOMPARE(call(3, "addTileOverlay", Value::list({toValue(tiles("t1", "https://a.example/{z}/{x}/{y}.png"))})),
             Value::list({Value()}));
    // The refusal carries the code, a message naming the id, and null details. No initialize came
    // before, so tile overlays do not depend on it.
    QCOMPARE(call(3, "addTileOverlay", Value::list({toValue(tiles("t1", "https://b.example/{z}/{x}/{y}.png"))})),
             Value::list({Value("duplicate-id"), Value("A tile overlay with id \"t1\" is already on the map."),
                          Value()}));
    QCOMPARE(view.host->overlays().tileOverlays().size(), std::size_t(1));
    QCOMPARE(view.host->overlays().tileOverlays().at("t1")->urlTemplate(),
             QStringLiteral("https://a.example/{z}/{x}/{y}.png"));
    // The map itself must hold one overlay as well. A second one put there before the refusal
    // would have no entry of its own by id, and the removal below would leave it behind.
    QCOMPARE(view.host->mapView().overlays().size(), std::size_t(1));
    QCOMPARE(call(3, "removeTileOverlay", Value::list({Value("t1")})), Value::list({Value(true)}));
    QVERIFY(view.host->mapView().overlays().empty());
}

void TestMapKitViewHost::unknownIdsAnswerFalse()
{
    View view(*m_messenger, 3);
    PlatformAnnotation hidden = pin("hidden");
    // This pin is known to the host but hidden, so it tests a different case from "zz", which the
    // host has never seen. Selecting it answers false, not an error.
    hidden.isHidden = true;
    QCOMPARE(call(3, "initialize", Value::list({toValue(creation({hidden}))})), Value::list({Value()}));
    const Value no = Value::list({Value(false)});
    QCOMPARE(call(3, "deselectAnnotation", Value::list({Value("zz")})), no);
    QCOMPARE(call(3, "removeTileOverlay", Value::list({Value("zz")})), no);
    QCOMPARE(call(3, "selectAnnotation", Value::list({Value("zz")})), no);
    QCOMPARE(call(3, "selectAnnotation", Value::list({Value("hidden")})), no);
    QCOMPARE(call(3, "isAnnotationSelected", Value::list({Value("hidden")})), no);
}

void TestMapKitViewHost::lookAroundIsUnsupported()
{
    View view(*m_messenger, 3);
    // The coordinate is a valid one, so the refusal concerns the method and not its argument.
    QCOMPARE(call(3, "openLookAround", Value::list({toValue(PlatformCoordinate{1.0, 2.0})})),
             Value::list({Value("unsupported-platform"), Value("openLookAround is iOS only."), Value()}));
}

void TestMapKitViewHost::secondInitializeAdds()
{
    View view(*m_messenger, 3);
    QCOMPARE(call(3, "initialize", Value::list({toValue(creation({pin("a")}))})), Value::list({Value()}));
    QCOMPARE(call(3, "initialize", Value::list({toValue(creation({pin("b")}))})), Value::list({Value()}));
    // The second initialize adds to what the first one put there: "a" stays and "b" joins it.
    QCOMPARE(view.host->annotations().annotationsById().size(), std::size_t(2));
}

void TestMapKitViewHost::disposeEmptiesTheMapAndSilencesIt()
{
    View view(*m_messenger, 3);
    QVERIFY(view.layOut());
    listen(3, "onMapTap");
    // The map is filled with each kind of content that is checked after dispose: annotations, a
    // circle, a tile overlay and the user location.
    PlatformMapViewCreationParams params = creation({pin("a"), pin("b", 48.9, 2.4)});
    params.configuration.showsUserLocation = true;
    params.circles.push_back(PlatformCircle{"c", {48.85, 2.35}, 500.0, 0x3300FF00, 0xFF00FF00, 1.0, 0, false, false,
                                            PlatformOverlayLevel::aboveRoads});
    QCOMPARE(call(3, "initialize", Value::list({toValue(params)})), Value::list({Value()}));
    QCOMPARE(call(3, "addTileOverlay", Value::list({toValue(tiles("t", "https://a.example/{z}/{x}/{y}.png"))})),
             Value::list({Value()}));
    QVERIFY(view.host->mapView().showsUserLocation());
    // One circle from the creation parameters and one tile overlay added later share the map's
    // overlay list.
    QCOMPARE(view.host->mapView().overlays().size(), std::size_t(2));

    // A click before dispose is heard, so the silence after it means something.
    QTest::mouseClick(&view.host->mapView(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(m_callbacks.size(), 1);

    QCOMPARE(call(3, "dispose", Value()), Value::list({Value()}));
    QVERIFY(view.host->hostMessenger().connections().empty());
    QVERIFY(view.host->mapView().annotations().empty());
    QVERIFY(view.host->mapView().overlays().empty());
    QVERIFY(view.host->annotations().annotationsById().empty());
    QVERIFY(view.host->overlays().tileOverlays().empty());
    QVERIFY(!view.host->mapView().showsUserLocation());
    // The UI side reads a null reply as its channel error.
    QVERIFY(call(3, "getCamera", Value()).isNull());
    // The handler for dispose went with the others, so a repeated dispose gets the bare null reply
    // and not a second success.
    QVERIFY(call(3, "dispose", Value()).isNull());

    QTest::mouseClick(&view.host->mapView(), Qt::LeftButton, {}, QPoint(30, 30));
    // The count is already 1, so a retrying check would pass at once. Turning the event loop first
    // gives a late callback the chance to arrive and fail the test.
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(m_callbacks.size(), 1);
}

void TestMapKitViewHost::viewsThreeAndFourStayApart()
{
    View three(*m_messenger, 3);
    View four(*m_messenger, 4);
    QVERIFY(three.layOut());
    QVERIFY(four.layOut());
    listen(3, "onMapTap");
    listen(4, "onMapTap");
    QCOMPARE(call(3, "initialize", Value::list({toValue(creation({pin("a")}))})), Value::list({Value()}));
    // Both views hold a pin with id "a", so ids need to be unique only within one view.
    QCOMPARE(call(4, "initialize", Value::list({toValue(creation({pin("a"), pin("b", 48.9, 2.4)}))})),
             Value::list({Value()}));
    QCOMPARE(three.host->mapView().annotations().size(), std::size_t(1));
    QCOMPARE(four.host->mapView().annotations().size(), std::size_t(2));

    QCOMPARE(call(3, "dispose", Value()), Value::list({Value()}));
    QVERIFY(call(3, "getCamera", Value()).isNull());
    // Disposing view 3 must leave the channels of view 4 working. The camera is not null here
    // because view 4 has been laid out.
    QVERIFY(!call(4, "getCamera", Value()).asList()->at(0).isNull());
    QCOMPARE(four.host->mapView().annotations().size(), std::size_t(2));

    QTest::mouseClick(&three.host->mapView(), Qt::LeftButton, {}, QPoint(20, 20));
    // Both maps are clicked but only one callback may come. The extra turns below would let a late
    // one from view 3 show up, and the prefix then proves that the one received is from view 4.
    QTest::mouseClick(&four.host->mapView(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(m_callbacks.size(), 1);
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(m_callbacks.size(), 1);
    QVERIFY(m_callbacks.first().startsWith(QStringLiteral("4 onMapTap")));
}

// The views are widgets and need an application object, which this main creates before it runs the
// tests.
QTEST_MAIN(TestMapKitViewHost)
#include "tst_mapkitviewhost.moc"
