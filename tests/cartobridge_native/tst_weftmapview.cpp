/*
 * Drives a map view through direct calls and synthetic mouse events, then checks its camera, its
 * configuration and what it reports. Each test builds its own fixture, which records delegate
 * events in one list and the taps sent onwards in another, and tests clear these lists when only
 * later calls should count. Camera moves made while the view has no size are both applied and
 * queued, then replayed once it has one. Shapes are placed by view point, so the size and camera
 * must be set before any shape is built.
 */
#include "cartobridge/messages/recordops.h"
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftcircle.h"
#include "cartobridge/native/weftpolygon.h"
#include "cartobridge/native/weftpolyline.h"
#include "testmap.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

// The test data tables store values by meta type, so a configuration needs this declaration to
// serve as a column. It has to stand outside any namespace.
Q_DECLARE_METATYPE(cartobridge::PlatformMapConfiguration)

using namespace cartobridge;
using namespace Qt::StringLiterals;
using Move = WeftMapView::CameraMove;

namespace {

const mapkit::Coordinate kLisbon{38.7223, -9.1393};

// The number is hidden in the latitude, with a different base for each kind: K2 has latitude 12,
// R2 has 32 and C2 has 52. describe() subtracts the same bases, so both functions must change
// together. Any letter other than K or R gives a centre move.
Move moveFor(QChar code, int n)
{
    switch (code.unicode()) {
    case 'K':
        return Move::toCamera({{10.0 + n, 20.0}, 5000.0 + n, 0, 0});
    case 'R':
        return Move::toRegion({{30.0 + n, 40.0}, {1.0, 1.0}});
    default:
        return Move::toCenter({50.0 + n, 60.0});
    }
}

// Turns a queue back into the notation of the test table, so that a camera move at latitude 11
// followed by a centre move at 52 reads "K1 C2". An empty queue gives an empty string.
QString describe(const std::vector<Move> &moves)
{
    QStringList parts;
    for (const Move &m : moves) {
        switch (m.kind) {
        case Move::Kind::camera:
            parts << QStringLiteral("K%1").arg(m.camera.centerCoordinate.latitude - 10.0);
            break;
        case Move::Kind::region:
            parts << QStringLiteral("R%1").arg(m.region.center.latitude - 30.0);
            break;
        case Move::Kind::center:
            parts << QStringLiteral("C%1").arg(m.center.latitude - 50.0);
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// A valid starting point; tests change single fields of it, so a failure can be traced to the
// changed field.
PlatformMapConfiguration baseConfiguration()
{
    PlatformMapConfiguration c;
    c.showsCompass = true;
    c.isZoomEnabled = true;
    c.isScrollEnabled = true;
    return c;
}

// setCamera() acts directly and does not go through the move queue, so nothing is left pending
// afterwards.
void showAt(TestMap &map, mapkit::Coordinate centre, double distance, QSize size = {400, 400})
{
    map.view.resize(size);
    map.view.setCamera({centre, distance, 0, 0});
}

// Valid for the size and camera of this moment, so call it after showAt() and before anything that
// moves the map.
PlatformCoordinate at(const TestMap &map, QPointF p)
{
    return toPlatformCoordinate(map.view.convertPointToCoordinate(p));
}

PlatformPolyline line(const std::string &id, std::vector<PlatformCoordinate> points, double width)
{
    PlatformPolyline l;
    l.id = id;
    l.coordinates = std::move(points);
    l.lineWidth = width;
    l.strokeColorArgb = 0xff0000ff;
    // Shapes that do not consume taps are passed over by the hit test, so the helpers turn this on
    // and a test that wants the opposite turns it off.
    l.consumeTapEvents = true;
    return l;
}

// The rectangle is in view points. Its corners run clockwise on screen and the first one is not
// repeated at the end. The hole in the hit test is wound in the same direction on purpose.
PlatformPolygon square(const std::string &id, const TestMap &map, QRectF r, std::int64_t z = 0,
                       PlatformOverlayLevel level = PlatformOverlayLevel::aboveRoads)
{
    PlatformPolygon p;
    p.id = id;
    p.coordinates = {at(map, r.topLeft()), at(map, r.topRight()), at(map, r.bottomRight()),
                     at(map, r.bottomLeft())};
    p.consumeTapEvents = true;
    p.fillColorArgb = 0x8000ff00;
    p.zIndex = z;
    p.level = level;
    return p;
}

PlatformCircle circle(const std::string &id, PlatformCoordinate centre, double radius)
{
    PlatformCircle c;
    c.id = id;
    c.center = centre;
    c.radius = radius;
    c.consumeTapEvents = true;
    c.fillColorArgb = 0x80ff0000;
    return c;
}

// The event is delivered before this returns, so a sequence of calls runs without the event loop
// and no timer can fire in between. After a release no button is held any more; for the other
// types the left button counts as down.
void sendMouse(QWidget &w, QEvent::Type type, QPointF p)
{
    QMouseEvent event(type, p, w.mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

class TestWeftMapView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newViewHasZeroSize()
    {
        // A plain QWidget starts with a size of its own, so the view has to set zero itself. The
        // queueing of early camera moves depends on that.
        WeftMapView view;
        QCOMPARE(view.size(), QSize(0, 0));
        QVERIFY(view.hasZeroSize());
        QVERIFY(!view.appliedConfiguration());
        QVERIFY(view.pendingMoves().empty());
    }

    // A new move removes the queued moves it makes pointless. A camera move drops regions and
    // centres, a region drops regions and centres but keeps the camera, and a centre drops centres
    // alone. For "K1 C1 R1 C2" the queue goes K1, then K1 C1, then K1 R1 because the region
    // removes C1, and ends as K1 R1 C2.
    void cameraQueue_data()
    {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("queue");
        QTest::newRow("camera-region-centre") << "K1 R1 C1" << "K1 R1 C1";
        QTest::newRow("centre-replaces-centre") << "C1 C2" << "C2";
        QTest::newRow("region-drops-region-and-centre") << "R1 C1 R2" << "R2";
        QTest::newRow("camera-drops-all") << "R1 C1 K1" << "K1";
        QTest::newRow("centre-keeps-camera-and-region") << "K1 C1 R1 C2" << "K1 R1 C2";
        QTest::newRow("region-keeps-camera") << "C1 K1 C2 R1" << "K1 R1";
    }

    void cameraQueue()
    {
        QFETCH(QString, moves);
        QFETCH(QString, queue);
        TestMap map;
        for (const QString &m : moves.split(QLatin1Char(' ')))
            map.view.moveCamera(moveFor(m.at(0), m.mid(1).toInt()), true);
        QCOMPARE(describe(map.view.pendingMoves()), queue);

        // Each move was also applied at once: three delegate events per move.
        QCOMPARE(map.events.size(), 3 * static_cast<int>(moves.split(QLatin1Char(' ')).size()));
        // From here on the list counts the replay alone. For "C1 C2" the two moves gave six
        // events, while the replay of the remaining C2 gives three.
        map.events.clear();
        // The first layout pass with a size replays the queue.
        map.view.resize(300, 200);
        // Showing the view triggers the layout pass. The queue must be empty directly afterwards,
        // without running the event loop.
        map.view.show();
        QVERIFY(map.view.pendingMoves().empty());
        QCOMPARE(map.events.size(), 3 * static_cast<int>(queue.split(QLatin1Char(' ')).size()));
    }

    void zeroSizeLayoutKeepsQueue()
    {
        TestMap map;
        map.view.moveCamera(Move::toCenter(kLisbon), false);
        // Neither an explicit replay nor a resize to zero may use up the queue, because the move
        // would be lost before the view can show it.
        map.view.applyPendingMoves();
        map.view.resize(0, 0);
        QCOMPARE(map.view.pendingMoves().size(), std::size_t(1));
    }

    void zeroByThreeHundredHasSize()
    {
        TestMap map;
        map.view.resize(0, 300);
        // The view counts as without size when both sides are zero, not when one is. The move
        // below therefore takes effect at once and is not queued.
        QVERIFY(!map.view.hasZeroSize());
        map.view.moveCamera(Move::toCenter(kLisbon), false);
        QVERIFY(map.view.pendingMoves().empty());
        QCOMPARE(map.view.camera().centerCoordinate.latitude, kLisbon.latitude);
    }

    void queuedMovesReplayBeforeNextMove()
    {
        TestMap map;
        map.view.moveCamera(Move::toCamera({kLisbon, 8000, 0, 0}), false);
        // Overwrites the distance without touching the queue, so that 8000 can come back only
        // through the replay.
        map.view.setCamera({kLisbon, 123, 0, 0});
        // A hidden view gets its size without a layout pass; the next move replays the queue.
        map.view.resize(200, 200);
        QCOMPARE(map.view.pendingMoves().size(), std::size_t(1));
        map.view.moveCamera(Move::toCenter({40, -8}), false);
        QVERIFY(map.view.pendingMoves().empty());
        // The distance proves that the queued camera was replayed, and the latitude proves that it
        // came before the new move. In the other order the latitude would be 38.7223 again.
        QCOMPARE(map.view.camera().centerCoordinateDistance, 8000.0);
        QCOMPARE(map.view.camera().centerCoordinate.latitude, 40.0);
    }

    // The first rows break one rule each and fix the exact error text. The last three combine
    // several broken rules to pin the order of the checks.
    void configurationFailures_data()
    {
        QTest::addColumn<PlatformMapConfiguration>("configuration");
        QTest::addColumn<bool>("newerCategories");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        PlatformMapConfiguration heading = baseConfiguration();
        heading.userTrackingMode = PlatformUserTrackingMode::followWithHeading;
        QTest::newRow("follow-with-heading")
            << heading << true << "unsupported-platform"
            << "userTrackingMode followWithHeading is iOS only.";

        PlatformMapConfiguration newer = baseConfiguration();
        newer.kind = PlatformMapKind::imagery;
        // The error names animalService, so cafe passes and the search stops before volleyball.
        // Imagery does not use a filter, yet the categories are checked all the same.
        newer.pointOfInterestFilter = PlatformPointOfInterestFilter{
            PlatformPOIMode::including,
            {PlatformPointOfInterestCategory::cafe, PlatformPointOfInterestCategory::animalService,
             PlatformPointOfInterestCategory::volleyball}};
        QTest::newRow("newer-category-even-for-imagery")
            << newer << false << "unavailable-poi-category"
            << "MKPointOfInterestCategory.animalService needs iOS 18 / macOS 15.";

        PlatformMapConfiguration inverted = baseConfiguration();
        // A minimum above the maximum is refused and not swapped. The message prints present
        // bounds as Optional(5000.0) and missing ones as nil.
        inverted.cameraZoomRange = PlatformCameraZoomRange{5000.0, 100.0};
        QTest::newRow("zoom-min-above-max")
            << inverted << true << "invalid-argument"
            << "MapKit rejects cameraZoomRange min Optional(5000.0) max Optional(100.0).";

        PlatformMapConfiguration negative = baseConfiguration();
        negative.cameraZoomRange = PlatformCameraZoomRange{-2.5, std::nullopt};
        QTest::newRow("zoom-negative-min-nil-max")
            << negative << true << "invalid-argument"
            << "MapKit rejects cameraZoomRange min Optional(-2.5) max nil.";

        PlatformMapConfiguration boundary = baseConfiguration();
        // Latitude 95 lies beyond the pole at 90. Unlike the zoom bounds, the numbers in this
        // message have no trailing ".0".
        boundary.cameraBoundary = PlatformCoordinateRegion{{95, 0}, {1, 1}};
        QTest::newRow("boundary-outside-world")
            << boundary << true << "invalid-argument"
            << "MapKit rejects cameraBoundary MKCoordinateRegion(center: CLLocationCoordinate2D("
               "latitude: 95, longitude: 0), span: MKCoordinateSpan(latitudeDelta: 1, "
               "longitudeDelta: 1)).";

        // Starts with all four faults and removes them from the front: filter, then tracking mode,
        // then zoom range. The boundary stays invalid to the end, so the last row also shows that
        // the zoom range is checked before it. A row holds a copy, so changing the variable
        // afterwards does not affect rows already added.
        PlatformMapConfiguration all = newer;
        all.userTrackingMode = PlatformUserTrackingMode::followWithHeading;
        all.cameraZoomRange = inverted.cameraZoomRange;
        all.cameraBoundary = boundary.cameraBoundary;
        QTest::newRow("filter-first") << all << false << "unavailable-poi-category"
                                      << "MKPointOfInterestCategory.animalService needs iOS 18 / macOS 15.";
        all.pointOfInterestFilter.reset();
        QTest::newRow("then-tracking") << all << false << "unsupported-platform"
                                       << "userTrackingMode followWithHeading is iOS only.";
        all.userTrackingMode = PlatformUserTrackingMode::none;
        QTest::newRow("then-zoom") << all << false << "invalid-argument"
                                   << "MapKit rejects cameraZoomRange min Optional(5000.0) max "
                                      "Optional(100.0).";
    }

    // A refused configuration must leave no trace. The view first gets a valid configuration with
    // recognisable values, and after the error those values must all still be there, which
    // requires checking everything before changing anything.
    void configurationFailures()
    {
        QFETCH(PlatformMapConfiguration, configuration);
        QFETCH(bool, newerCategories);
        QFETCH(QString, code);
        QFETCH(QString, message);

        TestMap map;
        map.view.setNewerPointOfInterestCategoriesAvailable(newerCategories);
        PlatformMapConfiguration earlier = baseConfiguration();
        // These fields differ from the ones in the refused configurations, so a partly applied
        // configuration would show.
        earlier.showsScale = true;
        earlier.showsTraffic = true;
        earlier.cameraZoomRange = PlatformCameraZoomRange{100.0, 90000.0};
        map.view.applyConfiguration(earlier);

        try {
            map.view.applyConfiguration(configuration);
            QFAIL("the configuration was accepted");
        } catch (const MapKitHostError &error) {
            QCOMPARE(error.code(), code);
            // The message is optional; a missing one becomes an empty string and fails the
            // comparison.
            QCOMPARE(error.message().value_or(QString()), message);
            QVERIFY(error.details().isNull());
        }
        QVERIFY(map.view.appliedConfiguration());
        QVERIFY(*map.view.appliedConfiguration() == earlier);
        QVERIFY(map.view.showsScale());
        QVERIFY(map.view.preferredConfiguration().showsTraffic);
        QVERIFY(map.view.cameraZoomRange());
        QCOMPARE(map.view.cameraZoomRange()->maxCenterCoordinateDistance(), 90000.0);
    }

    void newerCategoryAppliesOnNewerSystem()
    {
        TestMap map;
        PlatformMapConfiguration c = baseConfiguration();
        c.pointOfInterestFilter = PlatformPointOfInterestFilter{
            PlatformPOIMode::excluding,
            {PlatformPointOfInterestCategory::atm, PlatformPointOfInterestCategory::animalService}};
        map.view.applyConfiguration(c);
        const auto filter = map.view.preferredConfiguration().pointOfInterestFilter;
        QVERIFY(filter);
        // Categories are passed on under their MapKit names and keep the order of the
        // configuration.
        QCOMPARE(filter->categories,
                 QStringList({u"MKPointOfInterestCategoryATM"_s,
                              u"MKPointOfInterestCategoryAnimalService"_s}));
        // In excluding mode the listed categories are out and any other is in, so the cafe remains
        // although it was never mentioned.
        QVERIFY(!filter->includes(QStringLiteral("MKPointOfInterestCategoryATM")));
        QVERIFY(filter->includes(QStringLiteral("MKPointOfInterestCategoryCafe")));
    }

    void pointOfInterestModes()
    {
        TestMap map;
        PlatformMapConfiguration c = baseConfiguration();
        map.view.applyConfiguration(c);
        // Having no filter is different from mode none: the first leaves the filter empty, the
        // second sets one that lets nothing through.
        QVERIFY(!map.view.preferredConfiguration().pointOfInterestFilter);
        c.pointOfInterestFilter = PlatformPointOfInterestFilter{PlatformPOIMode::none, {}};
        map.view.applyConfiguration(c);
        QVERIFY(!map.view.preferredConfiguration().pointOfInterestFilter->includes(
            QStringLiteral("MKPointOfInterestCategoryCafe")));
        // Imagery carries no filter and no traffic.
        c.kind = PlatformMapKind::imagery;
        c.showsTraffic = true;
        map.view.applyConfiguration(c);
        QVERIFY(!map.view.preferredConfiguration().pointOfInterestFilter);
        QVERIFY(!map.view.preferredConfiguration().showsTraffic);
        // A snapshot without points of interest excludes them whatever the configuration says.
        c.kind = PlatformMapKind::standard;
        c.pointOfInterestFilter = PlatformPointOfInterestFilter{PlatformPOIMode::all, {}};
        // This builds a map configuration without applying it. The second argument wins over mode
        // all, which would otherwise let the cafe through.
        QVERIFY(!map.view.makeMapConfiguration(c, true).pointOfInterestFilter->includes(
            QStringLiteral("MKPointOfInterestCategoryCafe")));
    }

    void zoomRangeBounds()
    {
        TestMap map;
        PlatformMapConfiguration c = baseConfiguration();
        c.cameraZoomRange = PlatformCameraZoomRange{500.0, std::nullopt};
        map.view.applyConfiguration(c);
        QVERIFY(map.view.cameraZoomRange());
        QCOMPARE(map.view.cameraZoomRange()->minCenterCoordinateDistance(), 500.0);
        // A missing maximum becomes infinity, not zero, so no upper limit applies.
        QVERIFY(std::isinf(map.view.cameraZoomRange()->maxCenterCoordinateDistance()));
        map.view.setCamera({kLisbon, 10, 0, 0});
        // The requested distance of 10 is below the minimum and is raised to 500.
        QCOMPARE(map.view.camera().centerCoordinateDistance, 500.0);
        c.cameraZoomRange = PlatformCameraZoomRange{std::nullopt, std::nullopt};
        map.view.applyConfiguration(c);
        // A range with neither bound counts as no range, which also removes the one set before.
        QVERIFY(!map.view.cameraZoomRange());
    }

    // A new view starts with tracking off, so asking for none at first is no change. "follow none
    // follow" changes three times, while the second follow in "follow follow" changes nothing.
    void trackingModeSetOnlyOnChange_data()
    {
        QTest::addColumn<QString>("modes");
        QTest::addColumn<int>("changes");
        QTest::newRow("same-twice") << "follow follow" << 1;
        QTest::newRow("none-then-follow") << "none follow" << 1;
        QTest::newRow("follow-none-follow") << "follow none follow" << 3;
        QTest::newRow("none-none") << "none none" << 0;
    }

    void trackingModeSetOnlyOnChange()
    {
        QFETCH(QString, modes);
        QFETCH(int, changes);
        TestMap map;
        PlatformMapConfiguration c = baseConfiguration();
        for (const QString &mode : modes.split(QLatin1Char(' '))) {
            c.userTrackingMode = mode == QLatin1String("follow") ? PlatformUserTrackingMode::follow
                                                                 : PlatformUserTrackingMode::none;
            map.view.applyConfiguration(c);
        }
        QCOMPARE(map.trackingModeChanges, changes);
    }

    void userTrackingChoiceSurvivesSameConfiguration()
    {
        TestMap map;
        PlatformMapConfiguration c = baseConfiguration();
        c.userTrackingMode = PlatformUserTrackingMode::follow;
        map.view.applyConfiguration(c);
        // Stands for the user turning tracking off by hand. The second configuration is the same
        // as the first, so it must not turn tracking on again. This means comparing with the mode
        // configured last and not with the mode the view is in.
        map.view.setUserTrackingMode(mapkit::UserTrackingMode::None);
        map.view.applyConfiguration(c);
        QCOMPARE(map.view.userTrackingMode(), mapkit::UserTrackingMode::None);
    }

    // The scene picks the shapes and the tap is a view point. The lines run along y = 200, so
    // 207.5 is 7.5 away and 209 is 9 away. The reach is half the line width but at least 8: a
    // width of 2 gives 8, a width of 30 gives 15. An empty expectation means that the tap is
    // swallowed and nothing is sent, not even a map tap.
    void hitTest_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QPointF>("tap");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thin-line-within-8") << "thin" << QPointF(200, 207.5) << "polyline thin";
        QTest::newRow("thin-line-beyond-8") << "thin" << QPointF(200, 209) << "mapTap";
        QTest::newRow("wide-line-within-15") << "wide" << QPointF(200, 214.5) << "polyline wide";
        QTest::newRow("wide-line-beyond-15") << "wide" << QPointF(200, 216) << "mapTap";
        QTest::newRow("single-point-line") << "dot" << QPointF(200, 200) << "mapTap";
        QTest::newRow("above-labels-wins") << "levels" << QPointF(200, 200) << "polygon top";
        QTest::newRow("higher-z-wins") << "zorder" << QPointF(200, 200) << "polygon high";
        QTest::newRow("equal-z-later-wins") << "equal" << QPointF(200, 200) << "polygon second";
        QTest::newRow("non-consuming-passes") << "passthrough" << QPointF(200, 200) << "circle under";
        QTest::newRow("hidden-passes") << "hidden" << QPointF(200, 200) << "mapTap";
        QTest::newRow("hole-is-outside") << "hole" << QPointF(200, 200) << "mapTap";
        QTest::newRow("ring-is-inside") << "hole" << QPointF(120, 200) << "polygon ring";
        QTest::newRow("circle-rim") << "rim" << QPointF(200, 200) << "circle rim";
        QTest::newRow("annotation-swallows") << "pin" << QPointF(200, 190) << "";
        QTest::newRow("hidden-annotation-falls-through") << "hiddenpin" << QPointF(200, 190) << "mapTap";
        QTest::newRow("transparent-annotation-falls-through") << "clearpin" << QPointF(200, 190) << "mapTap";
    }

    void hitTest()
    {
        QFETCH(QString, scene);
        QFETCH(QPointF, tap);
        QFETCH(QString, expected);
        TestMap map;
        showAt(map, kLisbon, 6000);
        // The line spans x = 50 to 350, so the taps at x = 200 are far from its ends and only the
        // vertical distance matters.
        const auto horizontal = [&](const std::string &id, double width) {
            map.overlays.updatePolylines({line(id, {at(map, {50, 200}), at(map, {350, 200})}, width)},
                                         {}, {});
        };
        if (scene == QLatin1String("thin"))
            horizontal("thin", 2);
        else if (scene == QLatin1String("wide"))
            horizontal("wide", 30);
        else if (scene == QLatin1String("dot"))
            map.overlays.updatePolylines({line("dot", {at(map, {200, 200})}, 40)}, {}, {});
        else if (scene == QLatin1String("levels")) {
            // The level is compared before the z index, so the polygon above the labels wins with
            // 0 against 99.
            map.overlays.updatePolygons(
                {square("top", map, {150, 150, 100, 100}, 0, PlatformOverlayLevel::aboveLabels),
                 square("bottom", map, {150, 150, 100, 100}, 99)},
                {}, {});
        } else if (scene == QLatin1String("zorder")) {
            // The winner is added first, so the order of adding cannot be what decides.
            map.overlays.updatePolygons({square("high", map, {150, 150, 100, 100}, 9),
                                         square("low", map, {150, 150, 100, 100}, 1)},
                                        {}, {});
        } else if (scene == QLatin1String("equal")) {
            // Two separate updates make the order of adding certain; with equal z indexes the
            // later polygon is on top.
            map.overlays.updatePolygons({square("first", map, {150, 150, 100, 100}, 3)}, {}, {});
            map.overlays.updatePolygons({square("second", map, {150, 150, 100, 100}, 3)}, {}, {});
        } else if (scene == QLatin1String("passthrough")) {
            map.overlays.updateCircles({circle("under", at(map, {200, 200}), 200)}, {}, {});
            auto top = square("top", map, {150, 150, 100, 100}, 5);
            // The square lies over the circle but takes no taps, so the tap must reach the circle
            // and not stop at the topmost shape.
            top.consumeTapEvents = false;
            map.overlays.updatePolygons({top}, {}, {});
        } else if (scene == QLatin1String("hidden")) {
            auto c = circle("hidden", at(map, {200, 200}), 300);
            c.isHidden = true;
            map.overlays.updateCircles({c}, {}, {});
        } else if (scene == QLatin1String("hole")) {
            // The tap at (200, 200) is in the hole and the one at (120, 200) is between the two
            // squares. With equal winding, a nonzero fill rule would count the hole as inside, so
            // the hit test must not rely on opposite directions.
            auto ring = square("ring", map, {100, 100, 200, 200});
            // The hole is wound the same way as the outline.
            ring.interiorPolygons = {{at(map, {150, 150}), at(map, {250, 150}), at(map, {250, 250}),
                                      at(map, {150, 250})}};
            map.overlays.updatePolygons({ring}, {}, {});
        } else if (scene == QLatin1String("rim")) {
            const PlatformCoordinate centre = at(map, {200, 100});
            // The radius is exactly the distance from the centre to the tap, so the rim itself has
            // to count as a hit.
            const double radius = mapkit::metersBetween(toCoordinate(centre),
                                                        map.view.convertPointToCoordinate(tap));
            map.overlays.updateCircles({circle("rim", centre, radius)}, {}, {});
        } else {
            // The tap lies ten points above the coordinate, within the pin. A hidden pin or one
            // with zero alpha must let it through to the map.
            PlatformAnnotation pin;
            pin.id = "pin";
            pin.coordinate = at(map, {200, 200});
            pin.isHidden = scene == QLatin1String("hiddenpin");
            pin.alpha = scene == QLatin1String("clearpin") ? 0.0 : 1.0;
            map.annotations.updateAnnotations({pin}, {}, {});
        }
        map.view.onTap(tap);
        // Joining the calls means that a second, unwanted call fails the comparison as well.
        QCOMPARE(map.sink.calls.join(QLatin1Char('|')), expected);
    }

    void clicksAndLongPress()
    {
        TestMap map;
        showAt(map, kLisbon, 6000);
        // A single click is reported once this interval has passed without a second press, so a
        // short one keeps the test quick.
        map.view.setDoubleClickInterval(30);
        map.view.setPressAndHoldInterval(0);
        QSignalSpy clicks(&map.view, &mapkit::MapView::clicked);
        QSignalSpy holds(&map.view, &mapkit::MapView::pressedAndHeld);

        // A double click zooms and sends no map tap.
        const double before = map.view.camera().centerCoordinateDistance;
        // Practically switches the long press off, so that a slow run cannot turn the next presses
        // into one.
        map.view.setPressAndHoldInterval(100000);
        sendMouse(map.view, QEvent::MouseButtonPress, {100, 100});
        sendMouse(map.view, QEvent::MouseButtonRelease, {100, 100});
        sendMouse(map.view, QEvent::MouseButtonDblClick, {100, 100});
        sendMouse(map.view, QEvent::MouseButtonRelease, {100, 100});
        QVERIFY(map.view.camera().centerCoordinateDistance < before);

        // A single click afterwards is the only click; the double click's never comes.
        sendMouse(map.view, QEvent::MouseButtonPress, {300, 300});
        sendMouse(map.view, QEvent::MouseButtonRelease, {300, 300});
        QVERIFY(clicks.wait());
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toPointF(), QPointF(300, 300));
        QCOMPARE(map.sink.calls, QStringList{u"mapTap"_s});

        // A long press sends one long press at the pressed point, and no click.
        map.sink.calls.clear();
        // With an interval of zero the long press fires as soon as the event loop runs, which
        // happens in holds.wait() below.
        map.view.setPressAndHoldInterval(0);
        // Computed before the press, as the earlier double click has changed the camera and the
        // drag that follows must not affect the expected point.
        const PlatformCoordinate pressed = at(map, {120, 80});
        sendMouse(map.view, QEvent::MouseButtonPress, {120, 80});
        QVERIFY(holds.wait());
        sendMouse(map.view, QEvent::MouseMove, {160, 90});
        sendMouse(map.view, QEvent::MouseButtonRelease, {160, 90});
        // Press and release arrive without the event loop running in between, so the zero interval
        // cannot make this a long press. The click serves as an end mark: once it has arrived,
        // exactly one map tap may be recorded, and a click from the earlier long press would add
        // another.
        sendMouse(map.view, QEvent::MouseButtonPress, {10, 10});
        sendMouse(map.view, QEvent::MouseButtonRelease, {10, 10});
        map.view.setPressAndHoldInterval(100000);
        QVERIFY(clicks.wait());
        QCOMPARE(holds.size(), 1);
        QCOMPARE(map.sink.calls,
                 QStringList({QStringLiteral("longPress %1,%2")
                                  .arg(pressed.latitude, 0, 'f', 4)
                                  .arg(pressed.longitude, 0, 'f', 4),
                              u"mapTap"_s}));
    }

    void afterDisposeNothingIsSent()
    {
        TestMap map;
        showAt(map, kLisbon, 6000);
        // With no receiver, both kinds of tap must pass without a call and without a crash.
        map.view.setWeftApi(nullptr);
        map.view.onTap({100, 100});
        map.view.longTap({100, 100});
        QVERIFY(map.sink.calls.isEmpty());
    }

    // A gesture is framed by one "will" and one "did". A pan sends "visible" for each of its three
    // moves, whereas each wheel step is a complete change of its own.
    void delegateTiming_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("events");
        QTest::newRow("programmatic") << "set" << "will visible did";
        QTest::newRow("pan") << "pan" << "will visible visible visible did";
        QTest::newRow("wheel") << "wheel" << "will visible did will visible did";
    }

    void delegateTiming()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, events);
        TestMap map;
        showAt(map, kLisbon, 6000);
        // Removes the events caused by the initial camera, which would otherwise come first in the
        // comparison.
        map.events.clear();
        if (gesture == QLatin1String("set")) {
            map.view.setCenterCoordinate({40, -8});
        } else if (gesture == QLatin1String("pan")) {
            map.view.setPressAndHoldInterval(100000);
            sendMouse(map.view, QEvent::MouseButtonPress, {200, 200});
            sendMouse(map.view, QEvent::MouseMove, {220, 200});
            sendMouse(map.view, QEvent::MouseMove, {240, 210});
            sendMouse(map.view, QEvent::MouseMove, {250, 250});
            // While the button is held the change stays open; "did" may come only with the
            // release.
            QCOMPARE(map.events.last(), QStringLiteral("visible"));
            sendMouse(map.view, QEvent::MouseButtonRelease, {250, 250});
        } else {
            for (int i = 0; i < 2; ++i) {
                // An angle delta of 120 is one notch of an ordinary wheel. Without a scroll phase
                // there is no start or end to group the two steps.
                QWheelEvent wheel({200, 200}, map.view.mapToGlobal(QPointF(200, 200)), {},
                                  {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(&map.view, &wheel);
            }
        }
        QCOMPARE(map.events.join(QLatin1Char(' ')), events);
    }

    void panMovesTheMapUnderTheCursor()
    {
        TestMap map;
        showAt(map, kLisbon, 6000);
        map.view.setPressAndHoldInterval(100000);
        // The coordinate under the cursor at the press must end up under the cursor at the
        // release, 60 points to the right and 30 up. A pan that lost its first few points to a
        // drag threshold would miss the tolerance of 0.01.
        const mapkit::Coordinate grabbed = map.view.convertPointToCoordinate({200, 200});
        sendMouse(map.view, QEvent::MouseButtonPress, {200, 200});
        sendMouse(map.view, QEvent::MouseMove, {260, 170});
        sendMouse(map.view, QEvent::MouseButtonRelease, {260, 170});
        const QPointF now = map.view.convertCoordinateToPoint(grabbed);
        QVERIFY(std::abs(now.x() - 260) < 0.01);
        QVERIFY(std::abs(now.y() - 170) < 0.01);
    }
};

QTEST_MAIN(TestWeftMapView)
#include "tst_weftmapview.moc"
