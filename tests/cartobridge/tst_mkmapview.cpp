// The map widget and its controller against a fake native side that records every host call.
#include "cartobridge/messages/bridgevalue.h"
#include "cartobridge/src/argumenterror.h"
#include "cartobridge/src/cameraconveniences.h"
#include "cartobridge/src/exceptions.h"
#include "cartobridge/src/mkmapview.h"
#include "cartobridge/src/mkmapviewcontroller.h"
#include "cartobridge/src/mkmapviewweftapi.h"
#include "engine/binarymessenger.h"
#include "engine/platformviewregistry.h"
#include "fakemaphost.h"
#include "taskoutcome.h"

#include <QSignalSpy>
#include <QtTest>

using namespace cartobridge;
using engine::Value;
using testing::FakeMapHost;
using testing::failureText;
using testing::outcomeOf;

namespace {

// The id and the latitude are what tests vary; the longitude is fixed at 20. Two pins with the
// same id and latitude count as equal even when their onSelect differs, while a new latitude makes
// the same id a changed pin.
MKPointAnnotation pin(const QString &id, double latitude = 10.0, std::function<void()> onSelect = {})
{
    MKPointAnnotation::Options options;
    options.title = QStringLiteral("Pin ") + id;
    options.onSelect = std::move(onSelect);
    return MKPointAnnotation(MapItemId(MapItemKind::pointAnnotation, id),
                             CLLocationCoordinate2D(latitude, 20.0),
                             MKAnnotationIcon(QColor(0xFF65A30D)), options);
}

// Used both to build the widget and as the expected value in the initialize test, so the two
// cannot drift apart.
MKMapCamera camera()
{
    return MKMapCamera(CLLocationCoordinate2D(48.85, 2.35), 5000.0);
}

// The records of a call's list argument at position index.
template<class R>
std::vector<R> recordsAt(const FakeMapHost::Call &call, std::size_t index)
{
    // The argument at index has to be a list made up only of R records. Reading each item as
    // another type would give no record to copy.
    std::vector<R> records;
    for (const Value &item : *call.message.asList()->at(index).asList())
        records.push_back(*valueAs<R>(item));
    return records;
}

// The counterpart of recordsAt for an argument that is a list of strings, such as the removals in
// updateAnnotations. The order of the call is kept.
QStringList idsAt(const FakeMapHost::Call &call, std::size_t index)
{
    QStringList ids;
    for (const Value &item : *call.message.asList()->at(index).asList())
        ids << QString::fromUtf8(*item.asString());
    return ids;
}

} // namespace

// The registry creates a fake native view for each widget, and every call the controller sends
// then reaches FakeMapHost, which records it and answers, fails or holds it. The controller sends
// initialize first and every later call only after the one before is answered; dispose alone skips
// that queue. The tests check the recorded order of methods and, in the other direction, send
// callbacks to the widget with sendCallback().
class TestMKMapView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void duplicateIdsAreRefused();
    void selectableMapFeaturesAreRefused();
    void initializeCarriesCameraConfigurationAndAnnotations();
    void equalAnnotationsSendNothingAndNewOnSelectRuns();
    void oneAddedOneDroppedSendOneUpdate();
    void changedAnnotationIsSentAsChange();
    void callsInOnMapCreatedWaitForInitialize();
    void failedCallDoesNotBlockTheNext();
    void callsAfterDisposeFailAndSendNothing();
    void disposeIsSentOnceBesideTheQueue();
    void cameraMovesReachTheApp();
    void badCameraIsAnsweredWithAFailure();
    void unknownAnnotationSelectIsAnswered();
    void replyAfterTheWidgetIsGoneDoesNothing();
    void callbackAfterTheWidgetIsGoneDoesNothing();
    void twoViewsKeepTheirOwnChannels();
    void fitCoordinates_data();
    void fitCoordinates();
    void fitCoordinatesRefusesBadArguments_data();
    void fitCoordinatesRefusesBadArguments();

private:
    // A map view whose native side has answered creation; its controller exists.
    std::unique_ptr<MKMapView> makeView(MKMapViewOptions options = {});
    // The reply is an empty list for success, three items for a failure, and null when no widget
    // listens on that view's channel.
    Value sendCallback(int64_t viewId, const char *callback, const Value &message);
    // Waits until the fake host has seen a call of method.
    bool waitForCall(const QString &method);

    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<engine::PlatformViewRegistry> m_views;
    std::unique_ptr<FakeMapHost> m_host;
};

void TestMKMapView::init()
{
    // The host is built on the messenger and the view factory on the host, which fixes the order
    // of these steps.
    m_messenger = std::make_unique<engine::BinaryMessenger>();
    m_views = std::make_unique<engine::PlatformViewRegistry>();
    m_host = std::make_unique<FakeMapHost>(*m_messenger);
    // Registered under the widget's own view type before any widget exists, so that creating an
    // MKMapView makes the fake view.
    m_views->registerViewFactory(MKMapView::viewType(),
                                 std::make_shared<testing::FakeMapViewFactory>(*m_host));
}

void TestMKMapView::cleanup()
{
    m_host.reset();
    m_views.reset();
    // The messenger goes last, since the fake host was built on it.
    m_messenger.reset();
}

std::unique_ptr<MKMapView> TestMKMapView::makeView(MKMapViewOptions options)
{
    auto view = std::make_unique<MKMapView>(*m_messenger, *m_views, camera(), std::move(options));
    // The spy is made after the widget, so this relies on viewCreated being emitted from a later
    // turn of the event loop and not from the constructor.
    QSignalSpy created(m_views.get(), &engine::PlatformViewRegistry::viewCreated);
    // Gives null when the signal does not come in time or no controller was made, so each caller
    // checks the pointer first. The fake host may not have seen initialize yet when this returns;
    // tests that need it wait for it.
    if (!created.wait() || !view->controller())
        return nullptr;
    return view;
}

bool TestMKMapView::waitForCall(const QString &method)
{
    // The record is checked before waiting, so a call made earlier returns at once. A different
    // method only wakes the loop for another check. A method that was already seen once cannot be
    // awaited a second time this way.
    QSignalSpy spy(m_host.get(), &FakeMapHost::called);
    while (!m_host->methods().contains(method)) {
        if (!spy.wait())
            return false;
    }
    return true;
}

Value TestMKMapView::sendCallback(int64_t viewId, const char *callback, const Value &message)
{
    // Plays the native side by using the fake host's codec and the channel named after the
    // callback and the view id.
    const engine::BasicMessageChannel channel(
        QString::fromStdString(weftApiChannelName(callback, std::to_string(viewId))), *m_messenger,
        FakeMapHost::codec());
    // Blocks until the reply comes while the event loop keeps running, so the widget's handler has
    // finished when this returns.
    return QCoro::waitFor(channel.request(message));
}

void TestMKMapView::duplicateIdsAreRefused()
{
    MKMapViewOptions options;
    // The first and third pins share the id "a" but differ in latitude, 10 against 11. They are
    // therefore two distinct objects claiming one id, which is what the refusal is about.
    options.annotations = {pin(QStringLiteral("a")), pin(QStringLiteral("b")),
                           pin(QStringLiteral("a"), 11.0)};
    try {
        MKMapView view(*m_messenger, *m_views, camera(), options);
        // Reached only when the constructor did not throw.
        QFAIL("two annotations with one id were accepted");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("MKMapView.annotations contains two objects with id \"a\""));
    }

    // The same refusal on a rebuild leaves the widget as it was.
    auto view = makeView();
    QVERIFY(view);
    // The list is checked before it is stored, so a refused list leaves the options empty as they
    // were.
    QVERIFY_THROWS_EXCEPTION(ArgumentError, view->setAnnotations(options.annotations));
    QVERIFY(view->options().annotations.empty());

    // Equal annotations are one member of the set, not a repeated id.
    options.annotations = {pin(QStringLiteral("a")), pin(QStringLiteral("a"))};
    view->setAnnotations(options.annotations);
    // Two equal pins collapse into one, so the stored list is shorter than the one passed in.
    QCOMPARE(view->options().annotations.size(), std::size_t(1));
}

void TestMKMapView::selectableMapFeaturesAreRefused()
{
    MKMapViewOptions options;
    // The value is refused in the constructor, before any view is created or any call is sent.
    options.selectableMapFeatures = {PlatformMapFeatureOptions::pointsOfInterest};
    try {
        MKMapView view(*m_messenger, *m_views, camera(), options);
        QFAIL("selectable map features were accepted");
    } catch (const MapKitUnsupportedPlatformException &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("MKMapView.selectableMapFeatures is iOS only and has no effect here."));
        // The feature name is available on its own, so callers need not parse it out of the
        // message.
        QCOMPARE(error.feature(), QStringLiteral("MKMapView.selectableMapFeatures"));
    }
}

void TestMKMapView::initializeCarriesCameraConfigurationAndAnnotations()
{
    MKMapViewOptions options;
    // Deliberately not in alphabetical order, so the checks below would notice if the ids were
    // sorted on the way.
    options.annotations = {pin(QStringLiteral("b")), pin(QStringLiteral("a"))};
    auto view = makeView(options);
    QVERIFY(view);
    QVERIFY(waitForCall(QStringLiteral("initialize")));
    QCOMPARE(m_host->methods(), QStringList{QStringLiteral("initialize")});

    // The wait above has made sure the call is recorded, so last() has one to point to.
    const FakeMapHost::Call &call = *m_host->last(QStringLiteral("initialize"));
    QCOMPARE(call.viewId, *view->viewId());
    const auto *params = valueAs<PlatformMapViewCreationParams>(call.message.asList()->at(0));
    QVERIFY(params);
    // Compares the whole camera record, including the fields that camera() left at their defaults.
    QVERIFY(deepEquals(params->initialCamera, camera().toPlatform()));
    QCOMPARE(params->annotations.size(), std::size_t(2));
    QCOMPARE(params->annotations[0].id, std::string("b"));
    QCOMPARE(params->annotations[1].id, std::string("a"));
    QVERIFY(params->polylines.empty() && params->polygons.empty() && params->circles.empty());

    const PlatformMapConfiguration &configuration = params->configuration;
    QCOMPARE(configuration.kind, PlatformMapKind::standard);
    QVERIFY(configuration.showsCompass);
    QVERIFY(!configuration.showsScale);
    QVERIFY(!configuration.showsUserLocation);
    QVERIFY(configuration.insetsLayoutMarginsFromSafeArea);
    QVERIFY(configuration.isRotateEnabled && configuration.isScrollEnabled
            && configuration.isZoomEnabled && configuration.isPitchEnabled);
    QCOMPARE(configuration.pointOfInterestFilter->mode, PlatformPOIMode::all);
    // With no zoom range set by the app a range is still sent, with its minimum distance unset,
    // while the boundary is left out entirely.
    QVERIFY(configuration.cameraZoomRange.has_value());
    QVERIFY(!configuration.cameraZoomRange->minCenterCoordinateDistance);
    QVERIFY(!configuration.cameraBoundary);
}

void TestMKMapView::equalAnnotationsSendNothingAndNewOnSelectRuns()
{
    QStringList selected;
    MKMapViewOptions options;
    // The handler refers to a local of the test. That local is declared before the widget, so it
    // is still alive whenever the widget may call the handler.
    options.annotations = {pin(QStringLiteral("a"), 10.0, [&] { selected << QStringLiteral("old"); })};
    auto view = makeView(options);
    QVERIFY(view);

    // Only the handler differs. The native side is not told about handlers, so nothing has to be
    // sent, but the widget must still take over the new one.
    view->setAnnotations({pin(QStringLiteral("a"), 10.0, [&] { selected << QStringLiteral("new"); })});
    // Calls leave in order, so once this one is seen nothing else was sent before it.
    view->controller()->setCenter(CLLocationCoordinate2D(1.0, 2.0));
    QVERIFY(waitForCall(QStringLiteral("setCenter")));
    QCOMPARE(m_host->methods(), (QStringList{QStringLiteral("initialize"), QStringLiteral("setCenter")}));

    const Value reply = sendCallback(*view->viewId(), "onAnnotationSelect", Value::list({Value("a")}));
    QCOMPARE(reply, Value(engine::ValueList{}));
    // Only "new" may appear. If the widget skipped storing the list because the pins are equal,
    // "old" would run here.
    QCOMPARE(selected, QStringList{QStringLiteral("new")});
}

void TestMKMapView::oneAddedOneDroppedSendOneUpdate()
{
    MKMapViewOptions options;
    options.annotations = {pin(QStringLiteral("a")), pin(QStringLiteral("b"))};
    auto view = makeView(options);
    QVERIFY(view);

    // From {a, b} to {b, c}: c is added, a is removed, and b is equal in both lists and so is not
    // mentioned at all.
    view->setAnnotations({pin(QStringLiteral("b")), pin(QStringLiteral("c"))});
    QVERIFY(waitForCall(QStringLiteral("updateAnnotations")));
    // A later call flushes the queue: had the change been split into two updates, the second would
    // be recorded before setCenter.
    view->controller()->setCenter(CLLocationCoordinate2D(1.0, 2.0));
    QVERIFY(waitForCall(QStringLiteral("setCenter")));
    QCOMPARE(m_host->methods().count(QStringLiteral("updateAnnotations")), 1);

    const FakeMapHost::Call &call = *m_host->last(QStringLiteral("updateAnnotations"));
    const auto toAdd = recordsAt<PlatformAnnotation>(call, 0);
    QCOMPARE(toAdd.size(), std::size_t(1));
    QVERIFY(deepEquals(toAdd[0], pin(QStringLiteral("c")).toPlatform()));
    QVERIFY(recordsAt<PlatformAnnotation>(call, 1).empty());
    // Removals travel as ids alone, while additions carry the full record.
    QCOMPARE(idsAt(call, 2), QStringList{QStringLiteral("a")});
}

void TestMKMapView::changedAnnotationIsSentAsChange()
{
    MKMapViewOptions options;
    options.annotations = {pin(QStringLiteral("a"))};
    auto view = makeView(options);
    QVERIFY(view);

    // The id stays and the latitude moves from 10 to 12.5. This must go out as a change, with
    // nothing added or removed, so that the native side updates the pin it has.
    view->setAnnotations({pin(QStringLiteral("a"), 12.5)});
    QVERIFY(waitForCall(QStringLiteral("updateAnnotations")));
    const FakeMapHost::Call &call = *m_host->last(QStringLiteral("updateAnnotations"));
    QVERIFY(recordsAt<PlatformAnnotation>(call, 0).empty());
    const auto toChange = recordsAt<PlatformAnnotation>(call, 1);
    QCOMPARE(toChange.size(), std::size_t(1));
    QCOMPARE(toChange[0].coordinate.latitude, 12.5);
    QVERIFY(idsAt(call, 2).isEmpty());
}

void TestMKMapView::callsInOnMapCreatedWaitForInitialize()
{
    // The fake host records a held call but keeps back its answer until release(). It has to be
    // set before the widget exists, because initialize is sent without further prompting.
    m_host->held.insert(QStringLiteral("initialize"));
    bool centerDone = false;
    MKMapViewOptions options;
    options.onMapCreated = [&](const std::shared_ptr<MKMapViewController> &controller) {
        // The lambda has no captures because its closure is destroyed at the end of this statement
        // while the coroutine is still suspended. Parameters live in the coroutine's frame, so the
        // copied controller stays valid until the end; the flag is a reference to a local of the
        // test.
        [](std::shared_ptr<MKMapViewController> c, bool &done) -> QCoro::Task<void> {
            co_await c->setCenter(CLLocationCoordinate2D(5.0, 6.0));
            done = true;
        }(controller, centerDone);
    };
    auto view = makeView(options);
    QVERIFY(view);
    QVERIFY(waitForCall(QStringLiteral("initialize")));

    // However long the native side takes, setCenter waits for the answer to initialize.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(m_host->methods(), QStringList{QStringLiteral("initialize")});

    m_host->release();
    QVERIFY(waitForCall(QStringLiteral("setCenter")));
    QCOMPARE(m_host->methods(), (QStringList{QStringLiteral("initialize"), QStringLiteral("setCenter")}));
    // The host records setCenter before its answer is back, and the flag is set only once the
    // answer has resumed the coroutine, so this has to be retried.
    QTRY_VERIFY(centerDone);
}

void TestMKMapView::failedCallDoesNotBlockTheNext()
{
    auto view = makeView();
    QVERIFY(view);
    // The code and the message with which the fake host will refuse setCenter.
    m_host->failures.insert(QStringLiteral("setCenter"),
                            {QStringLiteral("invalid-argument"), QStringLiteral("no such place")});
    const auto controller = view->controller();

    // Both tasks are started before either is awaited, so setRegion is already queued behind
    // setCenter when that call fails.
    QCoro::Task<void> first = controller->setCenter(CLLocationCoordinate2D(1.0, 2.0));
    QCoro::Task<void> second = controller->setRegion(
        MKCoordinateRegion(CLLocationCoordinate2D(1.0, 2.0), MKCoordinateSpan(1.0, 1.0)));
    // The failure belongs to the first task alone and carries the host's code and message in its
    // text.
    QCOMPARE(failureText<MapKitPlatformException>(outcomeOf(std::move(first))),
             QStringLiteral("MapKitPlatformException(invalid-argument): no such place"));
    // outcomeOf gives a null exception pointer for a task that succeeded, so the second call was
    // sent and answered normally.
    QVERIFY(!outcomeOf(std::move(second)));
    QCOMPARE(m_host->methods(), (QStringList{QStringLiteral("initialize"), QStringLiteral("setCenter"),
                                             QStringLiteral("setRegion")}));
}

void TestMKMapView::callsAfterDisposeFailAndSendNothing()
{
    auto view = makeView();
    QVERIFY(view);
    const auto controller = view->controller();
    // Without this wait dispose might be called before initialize has left, and the recorded order
    // below would not be certain.
    QVERIFY(waitForCall(QStringLiteral("initialize")));

    QVERIFY(!outcomeOf(controller->dispose()));
    QVERIFY(controller->isDisposed());
    // The failure comes from the controller itself, and the record below shows that setCenter
    // never reached the host.
    const std::exception_ptr failure = outcomeOf(controller->setCenter(CLLocationCoordinate2D(1.0, 2.0)));
    QCOMPARE(failureText<MapKitDisposedException>(failure),
             QStringLiteral("MapKitException: The MKMapViewController has been disposed."));
    QCOMPARE(m_host->methods(), (QStringList{QStringLiteral("initialize"), QStringLiteral("dispose")}));

    // The callback handlers went with it: the native side finds nobody to answer.
    QVERIFY(sendCallback(*view->viewId(), "onCameraIdle", Value()).isNull());
}

void TestMKMapView::disposeIsSentOnceBesideTheQueue()
{
    m_host->held.insert(QStringLiteral("initialize"));
    auto view = makeView();
    QVERIFY(view);
    QVERIFY(waitForCall(QStringLiteral("initialize")));
    const auto controller = view->controller();

    // Queued behind the unanswered initialize: fails when its turn comes.
    QCoro::Task<void> waiting = controller->setCenter(CLLocationCoordinate2D(1.0, 2.0));
    // dispose does not wait its turn. It is sent and answered while initialize is still held and
    // setCenter still waits; if it queued, this test would wait for it without end.
    QCoro::Task<void> disposed = controller->dispose();
    // A second dispose completes like the first but sends nothing of its own.
    QCoro::Task<void> again = controller->dispose();
    QVERIFY(!outcomeOf(std::move(disposed)));
    QVERIFY(!outcomeOf(std::move(again)));
    QCOMPARE(m_host->methods(), (QStringList{QStringLiteral("initialize"), QStringLiteral("dispose")}));

    m_host->release();
    // Once initialize is answered the turn comes to setCenter, which finds the controller disposed
    // and fails without being sent.
    QCOMPARE(failureText<MapKitDisposedException>(outcomeOf(std::move(waiting))),
             QStringLiteral("MapKitException: The MKMapViewController has been disposed."));
    QCOMPARE(m_host->methods().count(QStringLiteral("dispose")), 1);
    QVERIFY(!m_host->methods().contains(QStringLiteral("setCenter")));
}

void TestMKMapView::cameraMovesReachTheApp()
{
    std::vector<MKMapCamera> moves;
    MKMapViewOptions options;
    options.onCameraMove = [&](const MKMapCamera &camera) { moves.push_back(camera); };
    auto view = makeView(options);
    QVERIFY(view);

    // The longitude is outside the usual range on purpose. It is wrapped before the app sees it:
    // 200 - 360 = -160, while distance, heading and pitch pass through unchanged.
    const PlatformMapCamera record{{40.0, 200.0}, 900.0, 15.0, 30.0};
    QCOMPARE(sendCallback(*view->viewId(), "onCameraMove", Value::list({toValue(record)})),
             Value(engine::ValueList{}));
    QCOMPARE(moves.size(), std::size_t(1));
    QCOMPARE(moves[0], MKMapCamera(CLLocationCoordinate2D(40.0, -160.0), 900.0, 15.0, 30.0));
}

void TestMKMapView::badCameraIsAnsweredWithAFailure()
{
    int moves = 0;
    MKMapViewOptions options;
    options.onCameraMove = [&](const MKMapCamera &) { ++moves; };
    auto view = makeView(options);
    QVERIFY(view);

    // A latitude ends at 90 degrees, so 95 cannot become a coordinate. Unlike a longitude it is
    // not wrapped.
    const PlatformMapCamera record{{95.0, 0.0}, 900.0, 0.0, 0.0};
    const Value reply = sendCallback(*view->viewId(), "onCameraMove", Value::list({toValue(record)}));
    const auto *items = reply.asList();
    // The size is checked before any item is read, and reply has to stay alive because items
    // points into it.
    QVERIFY(items && items->size() == 3);
    QCOMPARE(items->at(0), Value("error"));
    QVERIFY(QString::fromUtf8(*items->at(1).asString()).contains(QStringLiteral("latitude")));
    // The conversion fails before the app's handler is reached, so the app never sees part of a
    // camera.
    QCOMPARE(moves, 0);
}

void TestMKMapView::unknownAnnotationSelectIsAnswered()
{
    int selections = 0;
    MKMapViewOptions options;
    options.annotations = {pin(QStringLiteral("a"), 10.0, [&] { ++selections; })};
    auto view = makeView(options);
    QVERIFY(view);
    // An id that matches no annotation is answered as a success and ignored, so the native side
    // gets no error for it.
    QCOMPARE(sendCallback(*view->viewId(), "onAnnotationSelect", Value::list({Value("zz")})),
             Value(engine::ValueList{}));
    QCOMPARE(selections, 0);
}

void TestMKMapView::replyAfterTheWidgetIsGoneDoesNothing()
{
    m_host->held.insert(QStringLiteral("initialize"));
    bool centerFailed = false;
    MKMapViewOptions options;
    options.onMapCreated = [&](const std::shared_ptr<MKMapViewController> &controller) {
        // As in callsInOnMapCreatedWaitForInitialize, the coroutine keeps its own copy of the
        // controller, so it can go on waiting for setCenter after the widget is destroyed.
        [](std::shared_ptr<MKMapViewController> c, bool &failed) -> QCoro::Task<void> {
            try {
                co_await c->setCenter(CLLocationCoordinate2D(5.0, 6.0));
            } catch (const MapKitDisposedException &) {
                failed = true;
            }
        }(controller, centerFailed);
    };
    auto view = makeView(options);
    QVERIFY(view);
    QVERIFY(waitForCall(QStringLiteral("initialize")));
    // Read now, since the widget that knows it is destroyed on the next line.
    const int64_t id = *view->viewId();
    // Destroying the widget disposes its controller, which sends dispose even though initialize is
    // still unanswered.
    view.reset();
    QVERIFY(waitForCall(QStringLiteral("dispose")));

    // The answers come after the widget and its controller's last owner are gone.
    m_host->release();
    // The queued setCenter ends with an exception instead of never finishing, so code that awaits
    // it can always go on.
    QTRY_VERIFY(centerFailed);
    QCOMPARE(m_host->methods(), (QStringList{QStringLiteral("initialize"), QStringLiteral("dispose")}));
    QVERIFY(!m_views->view(id));
}

void TestMKMapView::callbackAfterTheWidgetIsGoneDoesNothing()
{
    int selections = 0;
    auto *view = new MKMapView(*m_messenger, *m_views, camera());
    MKMapViewOptions options;
    options.annotations = {pin(QStringLiteral("a"), 10.0, [&] { ++selections; })};
    view->setOptions(options);
    // Built by hand on the widget, so its callbacks can be called after the widget is deleted. No
    // event loop runs in this test, so nothing else comes between.
    MKMapViewWeftApi api(view, 0);
    delete view;
    // With the widget alive this would run the handler of pin "a". After the delete both calls
    // must return without touching the widget.
    api.onAnnotationSelect(QStringLiteral("a"));
    api.onCameraMove(camera().toPlatform());
    QCOMPARE(selections, 0);
}

void TestMKMapView::twoViewsKeepTheirOwnChannels()
{
    QStringList selected;
    MKMapViewOptions first;
    first.annotations = {pin(QStringLiteral("a"), 10.0, [&] { selected << QStringLiteral("first"); })};
    MKMapViewOptions second;
    second.annotations = {pin(QStringLiteral("a"), 10.0, [&] { selected << QStringLiteral("second"); })};
    auto one = makeView(first);
    auto two = makeView(second);
    QVERIFY(one && two);
    QVERIFY(*one->viewId() != *two->viewId());

    // Both widgets have a pin "a", so only the view id in the channel name decides whose handler
    // runs.
    sendCallback(*two->viewId(), "onAnnotationSelect", Value::list({Value("a")}));
    QCOMPARE(selected, QStringList{QStringLiteral("second")});
    const int64_t secondId = *two->viewId();
    two.reset();
    // The second widget took its handlers with it, so the callback finds nobody and is answered
    // with null. The first widget still reacts to its own channel below.
    QVERIFY(sendCallback(secondId, "onAnnotationSelect", Value::list({Value("a")})).isNull());
    sendCallback(*one->viewId(), "onAnnotationSelect", Value::list({Value("a")}));
    QCOMPARE(selected, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
}

// Points and centres are stored as (latitude, longitude), so x is the latitude. The expected spans
// follow from widening the box by 0.15 on each side, a factor of 1.3, and then keeping the result
// between the minimum span and the size of the globe.
void TestMKMapView::fitCoordinates_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<double>("latitudeDelta");
    QTest::addColumn<double>("longitudeDelta");

    // A single point has an extent of 0, and 0 times 1.3 is still 0, so both spans rise to the
    // minimum of 0.005.
    QTest::newRow("one-point-minimum-span") << QList<QPointF>{{40.0, -74.0}} << QPointF(40.0, -74.0)
                                            << 0.005 << 0.005;
    // The latitudes are 150 apart and 150 * 1.3 = 195, which is cut to 180. The longitudes give 10
    // * 1.3 = 13.
    QTest::newRow("150-degrees-apart-whole-latitude")
        << QList<QPointF>{{-75.0, 10.0}, {75.0, 20.0}} << QPointF(0.0, 15.0) << 180.0 << 13.0;
    // The plain case: 10 * 1.3 = 13 and 20 * 1.3 = 26, around the middle of the box.
    QTest::newRow("padded-box") << QList<QPointF>{{10.0, 10.0}, {20.0, 30.0}} << QPointF(15.0, 20.0)
                                << 13.0 << 26.0;
    // The two points are 2 degrees apart across the antimeridian, but the box is taken from the
    // lowest to the highest longitude. That gives 358 * 1.3 = 465.4, cut to 360, around longitude
    // 0.
    QTest::newRow("antimeridian-clamped-to-globe")
        << QList<QPointF>{{0.0, 179.0}, {0.0, -179.0}} << QPointF(0.0, 0.0) << 0.005 << 360.0;
}

void TestMKMapView::fitCoordinates()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QPointF, center);
    QFETCH(double, latitudeDelta);
    QFETCH(double, longitudeDelta);

    auto view = makeView();
    QVERIFY(view);
    std::vector<CLLocationCoordinate2D> coordinates;
    for (const QPointF &p : points)
        coordinates.emplace_back(p.x(), p.y());
    // Padding and minimum span are left at their defaults here, and the expected spans in the
    // table depend on them.
    QVERIFY(!outcomeOf(CameraConveniences::fitCoordinates(view->controller(), coordinates)));

    const FakeMapHost::Call *call = m_host->last(QStringLiteral("setRegion"));
    QVERIFY(call);
    const auto *region = valueAs<PlatformCoordinateRegion>(call->message.asList()->at(0));
    QVERIFY(region);
    QCOMPARE(region->center.latitude, center.x());
    QCOMPARE(region->center.longitude, center.y());
    QCOMPARE(region->span.latitudeDelta, latitudeDelta);
    QCOMPARE(region->span.longitudeDelta, longitudeDelta);
    // The second argument of setRegion is true when the caller does not give one.
    QCOMPARE(call->message.asList()->at(1), Value(true));
}

// Each row has exactly one bad argument, so the reported name shows which check refused it. The
// not-a-number row matters because such a value is not below 0 either, so a plain comparison with
// 0 would let it through.
void TestMKMapView::fitCoordinatesRefusesBadArguments_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("padding");
    QTest::addColumn<double>("minimumSpan");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("no-coordinates") << 0 << 0.15 << 0.005 << "coordinates" << "must not be empty";
    QTest::newRow("negative-padding") << 1 << -0.1 << 0.005 << "padding"
                                      << "must be a finite value >= 0";
    QTest::newRow("nan-minimum-span") << 1 << 0.15 << qQNaN() << "minimumSpan"
                                      << "must be a finite value >= 0";
}

void TestMKMapView::fitCoordinatesRefusesBadArguments()
{
    QFETCH(int, count);
    QFETCH(double, padding);
    QFETCH(double, minimumSpan);
    QFETCH(QString, name);
    QFETCH(QString, message);

    auto view = makeView();
    QVERIFY(view);
    // A count of 0 gives the empty list. Otherwise all the points are the same valid one.
    std::vector<CLLocationCoordinate2D> coordinates(count, CLLocationCoordinate2D(1.0, 1.0));
    try {
        // The returned task is dropped, not awaited. The error must therefore be thrown by the
        // call itself, since one stored in the task would never reach the catch below.
        CameraConveniences::fitCoordinates(view->controller(), coordinates, padding, minimumSpan);
        QFAIL("bad arguments were accepted");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.name(), name);
        QCOMPARE(error.message(), message);
    }
    // The arguments are refused before anything is queued, so the host never sees a setRegion.
    QVERIFY(!m_host->methods().contains(QStringLiteral("setRegion")));
}

QTEST_MAIN(TestMKMapView)
#include "tst_mkmapview.moc"
