/*
 * Checks how overlays are stacked, stored, drawn and measured. Polygon records go through
 * updatePolygons as additions, changes and removals, and the resulting order is read back from the
 * map as a line of ids, with tile overlays standing in the same stack. The remaining tests build
 * single shapes from records and examine their renderers, their geometry for hit testing, and the
 * conversion of colours.
 */
#include "cartobridge/native/colorfromargb.h"
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftpolygon.h"
#include "cartobridge/native/weftpolyline.h"
#include "cartobridge/native/wefttileoverlay.h"
#include "testmap.h"

#include <QTest>

// Allows the probe coordinate of the holes test to be a table column.
Q_DECLARE_METATYPE(cartobridge::PlatformCoordinate)

using namespace cartobridge;
using namespace Qt::StringLiterals;

namespace {

// A square of one degree. The first corner is not repeated at the end; the tests here care about
// its id, order and level and not about its form.
PlatformPolygon polygon(const std::string &id, std::int64_t z,
                        PlatformOverlayLevel level = PlatformOverlayLevel::aboveRoads)
{
    PlatformPolygon p;
    p.id = id;
    p.coordinates = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    p.zIndex = z;
    p.level = level;
    return p;
}

// Writes one level as ids from the bottom to the top, for comparison with a table cell. Tile
// overlays are a type of their own and get the prefix "tile:", which keeps them apart from shapes;
// an overlay of neither type is left out.
QString levelText(const TestMap &map, mapkit::OverlayLevel level)
{
    QStringList ids;
    for (const auto &overlay : map.view.overlaysInLevel(level)) {
        if (const auto *weft = asWeftOverlay(overlay.get()))
            ids << QString::fromStdString(weft->id);
        else if (const auto *tiles = dynamic_cast<const WeftTileOverlay *>(overlay.get()))
            ids << u"tile:"_s + QString::fromStdString(tiles->id);
    }
    return ids.join(u' ');
}

PlatformPolyline polyline(std::vector<PlatformCoordinate> points)
{
    PlatformPolyline l;
    l.id = "l";
    l.coordinates = std::move(points);
    l.lineWidth = 4;
    l.strokeColorArgb = 0xff112233;
    return l;
}

} // namespace

class TestOverlays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A semicolon separates calls, a space separates operations within one call, and "T" alone
    // adds a tile overlay. The columns roads and labels list the ids from bottom to top.
    void zIndexInsertion_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("roads");
        QTest::addColumn<QString>("labels");
        // Each call: "+" adds, "~" changes, "-" removes; id, zIndex and an optional L (above labels).
        QTest::newRow("ordered-by-z") << "+a5;+b1;+c3" << "b c a" << "";
        QTest::newRow("equal-z-goes-above") << "+a5;+b1;+c3;+d3" << "b c d a" << "";
        // Both end with z 3 in the same call. The change is applied before the addition, so "y"
        // comes later and goes above "x".
        QTest::newRow("change-and-add-same-z") << "+x1;~x3 +y3" << "x y" << "";
        QTest::newRow("change-moves-by-z") << "+a1;+b5;~a9" << "b a" << "";
        QTest::newRow("change-moves-level") << "+a1;+b5;~a1L" << "b" << "a";
        QTest::newRow("add-replaces-stored") << "+a1;+b5;+a9" << "b a" << "";
        QTest::newRow("remove-passes-unknown") << "+a1;+b5;-zz -a" << "b" << "";
        // The call changes "a" and adds it again. One polygon must remain, with the added z of 4,
        // below "b" at 5.
        QTest::newRow("same-id-change-and-add-no-orphan") << "+a1;~a3 +a4;+b5" << "a b" << "";
        QTest::newRow("same-id-twice-no-orphan") << "+a1 +a7;+b5" << "b a" << "";
        // "r" with z 3 belongs above "p" and below "q". Its place in the level is index 2, since
        // the tile overlay takes up index 1; counting polygons alone would give 1 and put "r"
        // under the tiles.
        QTest::newRow("tile-counts-for-index") << "+p1;T;+q5;+r3" << "p tile:t r q" << "";
    }

    // Sorts the operations of a call into three lists and sends them together, so their order
    // within the text matters inside a list but not between the lists.
    void zIndexInsertion()
    {
        QFETCH(QString, calls);
        QFETCH(QString, roads);
        QFETCH(QString, labels);
        TestMap map;
        for (const QString &call : calls.split(u';')) {
            if (call == "T"_L1) {
                PlatformTileOverlay t;
                t.id = "t";
                t.urlTemplate = "file:///nowhere/{z}/{x}/{y}.png";
                t.tileSize = 256;
                t.maximumZ = 20;
                map.overlays.addTileOverlay(t);
                continue;
            }
            std::vector<PlatformPolygon> add, change;
            std::vector<std::string> remove;
            for (const QString &op : call.split(u' ')) {
                const std::string id = op.mid(1, 1).toStdString();
                if (op.startsWith(u'-')) {
                    // A removal has no z, so the whole rest is the id and may be longer than one
                    // letter, as in "-zz". The other operations take one letter.
                    remove.push_back(op.mid(1).toStdString());
                    continue;
                }
                const bool above = op.endsWith(u'L');
                // For "~a1L" the length is 4 - 3 = 1, which leaves "1" without the level letter.
                // Without an L, -1 takes everything to the end.
                const auto p = polygon(id, op.mid(2, above ? op.size() - 3 : -1).toLongLong(),
                                       above ? PlatformOverlayLevel::aboveLabels
                                             : PlatformOverlayLevel::aboveRoads);
                (op.startsWith(u'+') ? add : change).push_back(p);
            }
            map.overlays.updatePolygons(add, change, remove);
        }
        QCOMPARE(levelText(map, mapkit::OverlayLevel::AboveRoads), roads);
        QCOMPARE(levelText(map, mapkit::OverlayLevel::AboveLabels), labels);
        // The store holds exactly the polygons on the map.
        QStringList onMap = QString(roads + u' ' + labels).split(u' ', Qt::SkipEmptyParts);
        onMap.removeIf([](const QString &id) { return id.startsWith(u"tile:"_s); });
        // Tile overlays are kept apart from the polygons and do not count here. A larger number on
        // either side would mean a polygon that is stored but not shown, or the reverse.
        QCOMPARE(map.overlays.polygonsById().size(), static_cast<std::size_t>(onMap.size()));
    }

    // Colours are spread evenly, so three of them sit at 0, 0.5 and 1. A gradient needs at least
    // two; with one or none the line is drawn plain.
    void renderers_data()
    {
        QTest::addColumn<QList<qint64>>("gradient");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("graded");
        QTest::addColumn<QList<double>>("locations");
        QTest::newRow("three-colours") << QList<qint64>{0xffff0000, 0xff00ff00, 0xff0000ff} << false << true << QList<double>{0, 0.5, 1};
        QTest::newRow("two-colours") << QList<qint64>{0xffff0000, 0xff0000ff} << false << true << QList<double>{0, 1};
        QTest::newRow("one-colour-is-plain") << QList<qint64>{0xffff0000} << false << false << QList<double>{};
        QTest::newRow("no-gradient") << QList<qint64>{} << false << false << QList<double>{};
        QTest::newRow("hidden") << QList<qint64>{0xffff0000, 0xff0000ff} << true << true << QList<double>{0, 1};
    }

    void renderers()
    {
        QFETCH(QList<qint64>, gradient);
        QFETCH(bool, hidden);
        QFETCH(bool, graded);
        QFETCH(QList<double>, locations);
        auto record = polyline({{0, 0}, {1, 1}});
        // Without colours the field stays unset, instead of holding an empty list.
        if (!gradient.isEmpty())
            record.gradientColorsArgb = std::vector<std::int64_t>(gradient.begin(), gradient.end());
        record.isHidden = hidden;
        record.lineDashPattern = std::vector<double>{4, 2};
        const auto line = WeftPolyline::fromRecord(record);
        const auto renderer = line->makeRenderer();
        auto *path = dynamic_cast<mapkit::OverlayPathRenderer *>(renderer.get());
        QVERIFY(path);
        // The gradient renderer is also a path renderer, so both casts succeed for a graded line,
        // and width and dashes can be checked in one way for both kinds.
        auto *gradientRenderer = dynamic_cast<mapkit::GradientPolylineRenderer *>(renderer.get());
        QCOMPARE(gradientRenderer != nullptr, graded);
        if (gradientRenderer) {
            QCOMPARE(gradientRenderer->stops().size(), locations.size());
            for (qsizetype i = 0; i < locations.size(); ++i)
                QCOMPARE(gradientRenderer->stops().at(i).first, locations.at(i));
        }
        if (hidden) {
            // The fallback red is opaque, so a missing colour fails the check: a hidden line must
            // carry a stroke colour that is fully transparent.
            QCOMPARE(path->strokeColor.value_or(Qt::red).alpha(), 0);
            QCOMPARE(path->lineWidth, 0.0);
        } else {
            QCOMPARE(path->lineWidth, 4.0);
            QCOMPARE(path->lineDashPattern, (std::vector<double>{4, 2}));
            // A graded line takes its colours from the stops and has no stroke colour of its own.
            QCOMPARE(path->strokeColor.has_value(), !graded);
        }
    }

    // Both colours and a width are set, so what the renderer lacks can come from the hidden flag
    // alone. The fill is left unset, whereas the stroke is present but transparent.
    void hiddenShapesRenderNothing()
    {
        PlatformPolygon record = polygon("p", 0);
        record.isHidden = true;
        record.fillColorArgb = 0xffff0000;
        record.strokeColorArgb = 0xff00ff00;
        record.lineWidth = 3;
        const auto renderer = WeftPolygon::fromRecord(record)->makeRenderer();
        const auto &path = dynamic_cast<const mapkit::OverlayPathRenderer &>(*renderer);
        QVERIFY(!path.fillColor);
        QCOMPARE(path.lineWidth, 0.0);
        QCOMPARE(path.strokeColor.value_or(Qt::red).alpha(), 0);
    }

    // Runs the three probes with the hole wound like the outer ring and against it, because the
    // result must not depend on the direction.
    void holes_data()
    {
        QTest::addColumn<bool>("holeReversed");
        QTest::addColumn<PlatformCoordinate>("probe");
        QTest::addColumn<bool>("inside");
        for (bool reversed : {false, true}) {
            const QByteArray w = reversed ? "reversed-hole-" : "same-winding-hole-";
            QTest::newRow(QByteArray(w + "ring").constData()) << reversed << PlatformCoordinate{0.5, 0.5} << true;
            QTest::newRow(QByteArray(w + "hole").constData()) << reversed << PlatformCoordinate{2.0, 2.0} << false;
            QTest::newRow(QByteArray(w + "outside").constData()) << reversed << PlatformCoordinate{5.0, 5.0} << false;
        }
    }

    void holes()
    {
        QFETCH(bool, holeReversed);
        QFETCH(PlatformCoordinate, probe);
        QFETCH(bool, inside);
        PlatformPolygon record;
        // The outer square runs from 0 to 4 and the hole from 1 to 3, so (0.5, 0.5) lies in the
        // ring between them and (2, 2) in the hole.
        record.coordinates = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
        std::vector<PlatformCoordinate> hole{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
        if (holeReversed)
            std::reverse(hole.begin(), hole.end());
        // The second hole has no points and must be dropped, which leaves one ring.
        record.interiorPolygons = {hole, {}};
        const auto p = WeftPolygon::fromRecord(record);
        QCOMPARE(p->interiorRings.size(), std::size_t(1));
        QCOMPARE(p->containsCoordinate(toCoordinate(probe)), inside);
        QVERIFY(!WeftPolygon::fromRecord(PlatformPolygon{})->containsCoordinate({0, 0}));
    }

    void polylineDistance()
    {
        // Repeated points make segments without length. Like a line of a single point, such a line
        // has no distance to offer, and the result is one huge number, even for a probe right on
        // the point.
        const auto same = WeftPolyline::fromRecord(polyline({{1, 1}, {1, 1}, {1, 1}}));
        QCOMPARE(same->distanceInMeters(mapkit::mapPointForCoordinate({2, 2})), 3.4028234663852886e38);
        const auto one = WeftPolyline::fromRecord(polyline({{1, 1}}));
        QCOMPARE(one->distanceInMeters(mapkit::mapPointForCoordinate({1, 1})), 3.4028234663852886e38);
        const auto line = WeftPolyline::fromRecord(polyline({{0, 0}, {0, 1}}));
        // Beside the middle of the segment, and beyond its end.
        QVERIFY(std::abs(line->distanceInMeters(mapkit::mapPointForCoordinate({0.01, 0.5}))
                         - mapkit::metersBetween({0, 0.5}, {0.01, 0.5})) < 1.0);
        // Beyond the end the distance runs to the end point, not to the segment extended as an
        // endless line.
        QCOMPARE(line->distanceInMeters(mapkit::mapPointForCoordinate({0, 2})),
                 mapkit::metersBetweenMapPoints(mapkit::mapPointForCoordinate({0, 1}),
                                                mapkit::mapPointForCoordinate({0, 2})));
        QCOMPARE(WeftPolyline::fromRecord(polyline({{0, 0}, {0, 1}}))->tapTolerance(), 8.0);
    }

    // A geodesic line is filled with points along the great circle. A single point has no
    // direction to follow and stays alone.
    void geodesic()
    {
        auto record = polyline({{38.72, -9.14}});
        record.isGeodesic = true;
        QCOMPARE(WeftPolyline::fromRecord(record)->coordinates.size(), std::size_t(1));
        record.coordinates = {{38.72, -9.14}, {40.71, -74.01}};
        const auto line = WeftPolyline::fromRecord(record);
        // The ends are some 5400 km apart and a step may be 50 km at most, which takes more than
        // 100 steps.
        QVERIFY(line->coordinates.size() > 100);
        QCOMPARE(line->coordinates.front().latitude, 38.72);
        QCOMPARE(line->coordinates.back().longitude, -74.01);
        double highest = 0;
        for (std::size_t i = 1; i < line->coordinates.size(); ++i) {
            // The small allowance is for rounding, as full steps can lie right at the limit.
            QVERIFY(mapkit::metersBetween(line->coordinates[i - 1], line->coordinates[i]) <= 50000.0 + 1e-6);
            highest = std::max(highest, line->coordinates[i].latitude);
        }
        // The great circle bends north of both ends.
        QVERIFY(highest > 44.0);
        QCOMPARE(line->pointCount(), line->coordinates.size());
    }

    // Adds, refuses, removes and adds again under one id. The second attempt must fail with the id
    // in its message and leave a single overlay on the map.
    void tileOverlays()
    {
        TestMap map;
        PlatformTileOverlay t;
        t.id = "osm";
        t.urlTemplate = "https://tiles.example/{z}/{x}/{y}@{scale}x.png";
        t.tileSize = 512;
        t.alpha = 0.5;
        t.level = PlatformOverlayLevel::aboveLabels;
        map.overlays.addTileOverlay(t);
        try {
            map.overlays.addTileOverlay(t);
            QFAIL("a second overlay with the same id was added");
        } catch (const MapKitHostError &error) {
            QCOMPARE(error.code(), u"duplicate-id"_s);
            QCOMPARE(error.message().value_or(QString()),
                     u"A tile overlay with id \"osm\" is already on the map."_s);
        }
        QCOMPARE(levelText(map, mapkit::OverlayLevel::AboveLabels), u"tile:osm"_s);
        const auto *renderer = map.view.rendererForOverlay(map.view.overlays().front().get());
        QCOMPARE(renderer->alpha, 0.5);
        // The result tells whether the id was found; an unknown id is not an error.
        QVERIFY(!map.overlays.removeTileOverlay("other"));
        QVERIFY(map.overlays.removeTileOverlay("osm"));
        QVERIFY(map.view.overlays().empty());
        // After the removal the id is free again, so the same record is accepted without the
        // duplicate error.
        map.overlays.addTileOverlay(t);
        QCOMPARE(map.overlays.tileOverlays().size(), std::size_t(1));
        map.overlays.removeAll();
        QVERIFY(map.view.overlays().empty());
    }

    // The lowest 32 bits hold alpha, red, green and blue, from high to low. 0x800000ff thus gives
    // alpha 128 and blue 255, and what lies above those bits is dropped.
    void colours_data()
    {
        QTest::addColumn<qint64>("argb");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("opaque-red") << qint64(0xffff0000) << QColor(255, 0, 0, 255);
        QTest::newRow("half-blue") << qint64(0x800000ff) << QColor(0, 0, 255, 128);
        QTest::newRow("high-bits-ignored") << qint64(0x7f000000ff00ff00) << QColor(0, 255, 0, 255);
        // -1 has all bits set, so its lowest 32 bits read as opaque white.
        QTest::newRow("negative") << qint64(-1) << QColor(255, 255, 255, 255);
    }

    void colours()
    {
        QFETCH(qint64, argb);
        QFETCH(QColor, colour);
        QCOMPARE(colorFromArgb(argb), colour);
    }
};

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
