/*
 * Checks the map's arithmetic: distances, the projection to map points and back, regions, geodesic
 * lines, rectangles and zoom limits, and then a view that combines them. Expected values follow
 * from a sphere on which one degree of arc is 111195.08 metres, and that figure returns in the
 * region and camera tests. Conversions are tested in both directions, so an error in one half
 * shows even if the result looks plausible. Tolerances are part of each check, since the results
 * are floating point.
 */
#include "platform/mapkit/camerazoomrange.h"
#include "platform/mapkit/geo.h"
#include "platform/mapkit/mapview.h"
#include "platform/mapkit/systemsymbols.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace mapkit;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(mapkit::MapRect)

class TestGeo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void distances_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lng1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lng2");
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("tolerance");
        // One degree of a great circle, which also fixes the radius: 111195.08 x 180 / pi is about
        // 6371009 metres.
        QTest::newRow("one-degree-on-equator") << 0.0 << 0.0 << 0.0 << 1.0 << 111195.08 << 0.01;
        QTest::newRow("lisbon-porto") << 38.7223 << -9.1393 << 41.1579 << -8.6291 << 274000.0 << 2000.0;
        // The tolerance is zero, so equal points must give exactly 0 and no rounding residue.
        QTest::newRow("same-point") << 10.0 << 20.0 << 10.0 << 20.0 << 0.0 << 0.0;
        // Half the circumference, 180 x 111195.08 metres. Opposite points are the limit of the
        // formula, where rounding could push an inverse sine or root out of its domain.
        QTest::newRow("antipodes") << 0.0 << 0.0 << 0.0 << 180.0 << 20015114.0 << 1.0;
    }

    void distances()
    {
        QFETCH(double, lat1);
        QFETCH(double, lng1);
        QFETCH(double, lat2);
        QFETCH(double, lng2);
        QFETCH(double, metres);
        QFETCH(double, tolerance);
        const double d = metersBetween({lat1, lng1}, {lat2, lng2});
        QVERIFY2(std::abs(d - metres) <= tolerance, qPrintable(QString::number(d, 'f', 3)));
        // The map-point distance is the same measure.
        const double viaMap = metersBetweenMapPoints(mapPointForCoordinate({lat1, lng1}),
                                                     mapPointForCoordinate({lat2, lng2}));
        // Going through the projection and back may cost less than a millimetre.
        QVERIFY(std::abs(viaMap - d) < 1e-3);
    }

    void mapPoints_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // Map points start at the north-west corner: x grows eastward from -180 degrees and y
        // grows southward, so the equator and the prime meridian meet in the middle.
        QTest::newRow("origin") << 0.0 << 0.0 << kWorldSize / 2 << kWorldSize / 2;
        QTest::newRow("west-edge") << 0.0 << -180.0 << 0.0 << kWorldSize / 2;
        // The projection stretches without limit toward the poles, so latitudes beyond
        // kMaxLatitude are pinned to the edge of the world square.
        QTest::newRow("clamped-north") << 89.9 << 0.0 << kWorldSize / 2 << 0.0;
        QTest::newRow("clamped-south") << -90.0 << 0.0 << kWorldSize / 2 << kWorldSize;
    }

    void mapPoints()
    {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(double, x);
        QFETCH(double, y);
        const MapPoint p = mapPointForCoordinate({lat, lng});
        QVERIFY(std::abs(p.x - x) < 1.0);
        QVERIFY(std::abs(p.y - y) < 1.0);
        const Coordinate back = coordinateForMapPoint(p);
        // A clamped latitude does not return as it went in: 89.9 comes back as kMaxLatitude, so
        // the expected value is clamped too.
        QVERIFY(std::abs(back.latitude - std::clamp(lat, -kMaxLatitude, kMaxLatitude)) < 1e-9);
    }

    void regionFromDistance()
    {
        // The first distance sets the latitude span and the second the longitude span. At the
        // equator both use the same metres per degree, giving 1 and 2 degrees.
        const CoordinateRegion r = regionWithDistance({0, 0}, 111195.08, 2 * 111195.08);
        QVERIFY(std::abs(r.span.latitudeDelta - 1.0) < 1e-6);
        QVERIFY(std::abs(r.span.longitudeDelta - 2.0) < 1e-6);
        // At 60 degrees north a degree of longitude is half as long, since cos 60 is 0.5, so equal
        // distances need twice the longitude span.
        const CoordinateRegion north = regionWithDistance({60, 0}, 1000, 1000);
        QVERIFY(std::abs(north.span.longitudeDelta - 2 * north.span.latitudeDelta) < 1e-9);
    }

    void geodesic()
    {
        QCOMPARE(geodesicPoints({{1, 2}}).size(), std::size_t(1));
        // A tenth of a degree is about 11 km, below the 50 km step, so no points are put in
        // between.
        const auto short_ = geodesicPoints({{0, 0}, {0, 0.1}});
        QCOMPARE(short_.size(), std::size_t(2));
        // Ten degrees is about 1112 km, which needs at least 23 pieces of 50 km. The given corners
        // must survive exactly, because the search for the middle one compares with ==.
        const auto points = geodesicPoints({{0, 0}, {0, 10}, {10, 10}});
        QCOMPARE(points.front(), (Coordinate{0, 0}));
        QCOMPARE(points.back(), (Coordinate{10, 10}));
        QVERIFY(std::find(points.begin(), points.end(), Coordinate{0, 10}) != points.end());
        for (std::size_t i = 1; i < points.size(); ++i)
            QVERIFY(metersBetween(points[i - 1], points[i]) <= 50000.0 + 1e-6);
    }

    void rectIntersection_data()
    {
        QTest::addColumn<MapRect>("a");
        QTest::addColumn<MapRect>("b");
        QTest::addColumn<bool>("meets");
        QTest::newRow("overlap") << MapRect{0, 0, 10, 10} << MapRect{5, 5, 10, 10} << true;
        QTest::newRow("inside") << MapRect{0, 0, 10, 10} << MapRect{2, 2, 1, 1} << true;
        QTest::newRow("apart-x") << MapRect{0, 0, 10, 10} << MapRect{11, 0, 5, 5} << false;
        QTest::newRow("apart-y") << MapRect{0, 0, 10, 10} << MapRect{0, 20, 5, 5} << false;
        // Shared edges count as meeting: the first rectangle ends at x 10, where the second
        // begins.
        QTest::newRow("touching") << MapRect{0, 0, 10, 10} << MapRect{10, 0, 5, 5} << true;
    }

    void rectIntersection()
    {
        QFETCH(MapRect, a);
        QFETCH(MapRect, b);
        QFETCH(bool, meets);
        // Both directions are tried because the result must not depend on which rectangle asks.
        QCOMPARE(a.intersects(b), meets);
        QCOMPARE(b.intersects(a), meets);
    }

    void zoomRangeFactory_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("made");
        QTest::newRow("ordered") << 100.0 << 1000.0 << true;
        QTest::newRow("equal") << 100.0 << 100.0 << true;
        QTest::newRow("defaults") << CameraZoomRange::kDefault << CameraZoomRange::kDefault << true;
        QTest::newRow("inverted") << 1000.0 << 100.0 << false;
        QTest::newRow("negative") << -5.0 << 100.0 << false;
        // Every ordered comparison with NaN is false, so a test for min > max alone would let this
        // row through.
        QTest::newRow("nan") << nan << 100.0 << false;
    }

    void zoomRangeFactory()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(bool, made);
        QCOMPARE(CameraZoomRange::make(min, max).has_value(), made);
    }

    void visibleHeightAndRegion()
    {
        MapView view;
        QCOMPARE(view.size(), QSize(0, 0));
        // The size has to be set before spans are checked, because the region depends on the
        // view's proportions.
        view.resize(800, 400);
        view.setCamera({{0, 0}, 10000, 0, 0});
        // Visible height = 2 x distance x tan 15 degrees, at the equator.
        const double expected = 2 * 10000 * std::tan(15.0 * M_PI / 180) / 111195.08;
        QVERIFY(std::abs(view.region().span.latitudeDelta - expected) < 1e-6);
        QVERIFY(std::abs(view.region().span.longitudeDelta - 2 * expected) < 1e-6);

        // A region is shown whole.
        const CoordinateRegion wanted{{38.72, -9.14}, {0.2, 0.1}};
        view.setRegion(wanted);
        const CoordinateRegion shown = view.region();
        QVERIFY(shown.span.latitudeDelta >= wanted.span.latitudeDelta - 1e-9);
        QVERIFY(shown.span.longitudeDelta >= wanted.span.longitudeDelta - 1e-9);
        // Height is the tighter side here. Fitting 0.2 degrees of latitude into a 2:1 view already
        // shows more than the 0.1 degrees of longitude asked for, so the latitude span matches and
        // the longitude span is larger.
        QVERIFY(std::abs(shown.span.latitudeDelta - wanted.span.latitudeDelta) < 1e-6);
        const QPointF p = view.convertCoordinateToPoint({38.75, -9.1});
        const Coordinate back = view.convertPointToCoordinate(p);
        QVERIFY(std::abs(back.latitude - 38.75) < 1e-9 && std::abs(back.longitude + 9.1) < 1e-9);
    }

    void symbols()
    {
        QVERIFY(SystemSymbols::image(u"house.fill"_s));
        QVERIFY(SystemSymbols::image(u"star.fill"_s));
        QVERIFY(SystemSymbols::image(u"mappin"_s));
        // Names must match exactly: "house" does not fall back to "house.fill".
        QVERIFY(!SystemSymbols::image(u"house"_s));
    }
};

QTEST_MAIN(TestGeo)
#include "tst_geo.moc"
