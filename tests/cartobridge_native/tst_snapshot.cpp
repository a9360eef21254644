/*
 * Takes PNG snapshots of a 400 by 400 map view and compares single pixels with expected colours.
 * Shapes and pins are placed by pixel: a view point becomes a coordinate under the current camera,
 * and the snapshot, which has the size of the view, shows it at the same pixel. Where the bare map
 * should show, the expected colour comes from a second snapshot with overlays or annotations left
 * out. The size and camera must therefore be set before coordinates are computed.
 */
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftsnapshot.h"
#include "testmap.h"

#include <QTest>

using namespace cartobridge;
using namespace Qt::StringLiterals;

namespace {

const mapkit::Coordinate kLisbon{38.7223, -9.1393};
// The flags stand for points of interest, annotations and overlays, in that order.
const PlatformSnapshotOptions kEverything{true, true, true};

QImage decode(const QByteArray &png)
{
    // Bytes that are no PNG leave the image null, and the conversion keeps it null, so callers can
    // test isNull().
    QImage image;
    image.loadFromData(png, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Colours this close to each other count as the same in an anti-aliased image.
bool near(QColor a, QColor b, int tolerance = 40)
{
    // The tolerance holds per channel and alpha is not compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

struct SnapshotMap : TestMap
{
    SnapshotMap()
    {
        view.resize(400, 400);
        view.setCamera({kLisbon, 6000, 0, 0});
    }
    // The result fits the present size and camera; a later change of either moves the coordinate
    // to another pixel.
    PlatformCoordinate at(QPointF p) const { return toPlatformCoordinate(view.convertPointToCoordinate(p)); }
    QImage snapshot(PlatformSnapshotOptions options = kEverything)
    {
        return decode(WeftSnapshot::takeSnapshot(view, annotations, options));
    }
};

// Butt caps end the drawn line exactly at its end points, so pixels near the ends and inside dash
// gaps have predictable colours. The black stroke would show up if the gradient were not used.
PlatformPolyline gradientLine(std::vector<PlatformCoordinate> points)
{
    PlatformPolyline l;
    l.id = "g";
    l.coordinates = std::move(points);
    l.lineWidth = 10;
    l.lineCap = PlatformLineCap::butt;
    l.lineJoin = PlatformLineJoin::round;
    l.strokeColorArgb = 0xff000000;
    return l;
}

} // namespace

class TestSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zeroSizeFails_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("0x300") << QSize(0, 300);
        QTest::newRow("300x0") << QSize(300, 0);
    }

    // One zero side is enough to fail here, although hasZeroSize() is false for a 0 by 300 view.
    void zeroSizeFails()
    {
        QFETCH(QSize, size);
        TestMap map;
        map.view.resize(size);
        try {
            WeftSnapshot::takeSnapshot(map.view, map.annotations, kEverything);
            QFAIL("a snapshot without size succeeded");
        } catch (const MapKitHostError &error) {
            QCOMPARE(error.code(), u"snapshot-failed"_s);
            QCOMPARE(error.message().value_or(QString()), u"Map view has zero size."_s);
        }
    }

    void configurationFailureIsTheSnapshotsFailure()
    {
        SnapshotMap map;
        PlatformMapConfiguration c;
        c.pointOfInterestFilter = PlatformPointOfInterestFilter{
            PlatformPOIMode::including, {PlatformPointOfInterestCategory::golf}};
        // The configuration must be applied while the newer categories are still available;
        // otherwise this call would throw outside the try block. The snapshot then checks the
        // filter again and fails.
        map.view.applyConfiguration(c);
        map.view.setNewerPointOfInterestCategoriesAvailable(false);
        try {
            map.snapshot({true, false, false});
            QFAIL("the snapshot ignored its configuration");
        } catch (const MapKitHostError &error) {
            QCOMPARE(error.code(), u"unavailable-poi-category"_s);
        }
        // Without points of interest the filter is not looked at.
        QVERIFY(!map.snapshot({false, false, false}).isNull());
    }

    void sizeAndInputs()
    {
        SnapshotMap map;
        map.view.setDarkAppearance(true);
        const SnapshotInput input = WeftSnapshot::captureSnapshotInput(map.view, kEverything);
        QVERIFY(input.isDark);
        // No configuration was applied to this view, so the captured input carries none.
        QVERIFY(!input.configuration);
        QCOMPARE(input.size, QSizeF(400, 400));
        QCOMPARE(input.camera.distance, 6000.0);
        QCOMPARE(map.snapshot().size(), QSize(400, 400));
    }

    void circleRadius()
    {
        SnapshotMap map;
        PlatformCircle c;
        c.id = "c";
        c.center = toPlatformCoordinate(kLisbon);
        // The radius matches 0.01 degrees of latitude at 111320 metres per degree, so the distance
        // in pixels to a point 0.01 degrees further north gives the expected radius r.
        c.radius = 1113.2;
        c.fillColorArgb = 0xffff0000;
        // Without a stroke the fill ends at the radius, which lets the checks sit two pixels
        // inside and two pixels outside the rim.
        c.lineWidth = 0;
        map.overlays.updateCircles({c}, {}, {});
        const QImage image = map.snapshot();
        const QPointF centre = map.view.convertCoordinateToPoint(kLisbon);
        const double r = std::abs(
            centre.y() - map.view.convertCoordinateToPoint({kLisbon.latitude + 0.01, kLisbon.longitude}).y());
        // With a tiny r the samples would all lie close to the centre and prove little.
        QVERIFY(r > 20);
        QVERIFY(near(image.pixelColor((centre + QPointF(r - 2, 0)).toPoint()), Qt::red, 10));
        QVERIFY(near(image.pixelColor((centre + QPointF(0, -(r - 2))).toPoint()), Qt::red, 10));
        QVERIFY(!near(image.pixelColor((centre + QPointF(r + 2, 0)).toPoint()), Qt::red));
        // Without overlays it is not drawn.
        QVERIFY(!near(map.snapshot({true, true, false}).pixelColor(centre.toPoint()), Qt::red));
    }

    void gradientAtHalfLength()
    {
        SnapshotMap map;
        // The middle point is near the start: half of the drawn length lies at x = 200, not at
        // the middle point.
        auto line = gradientLine({map.at({50, 200}), map.at({100, 200}), map.at({350, 200})});
        // Three colours spread evenly over the length put green at 150 of 300 pixels, which is x =
        // 200. The middle point at x = 100 is a sixth of the way, so its colour is about (170, 85,
        // 0), clearly not green.
        line.gradientColorsArgb = std::vector<std::int64_t>{0xffff0000, 0xff00ff00, 0xff0000ff};
        map.overlays.updatePolylines({line}, {}, {});
        const QImage image = map.snapshot();
        QVERIFY(near(image.pixelColor(200, 200), Qt::green, 12));
        QVERIFY(near(image.pixelColor(52, 200), Qt::red, 12));
        QVERIFY(near(image.pixelColor(348, 200), Qt::blue, 12));
        QVERIFY(!near(image.pixelColor(100, 200), Qt::green, 60));
    }

    void dashedGradientAcrossGaps()
    {
        SnapshotMap map;
        auto line = gradientLine({map.at({50, 200}), map.at({350, 200})});
        line.gradientColorsArgb = std::vector<std::int64_t>{0xffff0000, 0xff0000ff};
        line.lineDashPattern = std::vector<double>{20, 20};
        map.overlays.updatePolylines({line}, {}, {});
        const QImage image = map.snapshot();
        // x = 80 is the middle of the gap from 70 to 90, ten pixels from either dash, so it must
        // equal the map without overlays exactly.
        const QColor gap = map.snapshot({true, true, false}).pixelColor(80, 200);
        // Dashes at 50-70, 90-110, ... 330-350; the gaps show the map.
        QCOMPARE(image.pixelColor(80, 200), gap);
        QVERIFY(near(image.pixelColor(55, 200), QColor(242, 0, 13), 12));
        // The last dash carries the colour of its place along the whole line.
        const QColor last = image.pixelColor(340, 200);
        // x = 340 is 290 pixels along the 300 pixel line, giving about 8.5 red and 246.5 blue. A
        // gradient restarted in each dash would give an even mix here, as 340 is the middle of the
        // last dash.
        QVERIFY(near(last, QColor(std::lround(255 * (1 - 290.0 / 300)), 0,
                                  std::lround(255 * 290.0 / 300)), 12));
    }

    void singleColourIsPlainAndHiddenLeavesNoTrace()
    {
        SnapshotMap map;
        auto line = gradientLine({map.at({50, 200}), map.at({350, 200})});
        // A single gradient colour is ignored in favour of the stroke colour, so the line must be
        // magenta and not green.
        line.gradientColorsArgb = std::vector<std::int64_t>{0xff00ff00};
        line.strokeColorArgb = 0xffff00ff;
        map.overlays.updatePolylines({line}, {}, {});
        QVERIFY(near(map.snapshot().pixelColor(200, 200), Qt::magenta, 10));
        line.isHidden = true;
        line.gradientColorsArgb = std::vector<std::int64_t>{0xffff0000, 0xff0000ff};
        // The second list changes the line already known under this id; two colours now make it a
        // gradient, which must stay invisible as well.
        map.overlays.updatePolylines({}, {line}, {});
        QCOMPARE(map.snapshot().pixelColor(200, 200), map.snapshot({true, true, false}).pixelColor(200, 200));
    }

    void annotations()
    {
        SnapshotMap map;
        const auto pin = [&](const std::string &id, QPointF where, QColor colour, double z) {
            PlatformAnnotation a;
            a.id = id;
            a.coordinate = map.at(where);
            a.icon.type = PlatformAnnotationIconType::image;
            a.icon.imageBytes = pngBytes({20, 20}, colour);
            // Anchoring at half the height puts the middle row of the image on the coordinate, so
            // the sampled pixel lies within the pin.
            a.anchorPointY = 0.5;
            a.zPriority = z;
            return a;
        };
        auto hidden = pin("hidden", {100, 100}, Qt::magenta, 500);
        hidden.isHidden = true;
        auto faint = pin("faint", {300, 100}, Qt::black, 500);
        faint.alpha = 0.5;
        // The pin with the higher priority is listed first, so being drawn last because of list
        // order cannot explain it ending up on top.
        map.annotations.updateAnnotations(
            {pin("top", {200, 300}, Qt::blue, 500), pin("under", {200, 300}, Qt::red, 100), hidden,
             faint},
            {}, {});
        const QImage image = map.snapshot();
        const QImage bare = map.snapshot({true, false, true});
        QCOMPARE(image.pixelColor(200, 300), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(100, 100), bare.pixelColor(100, 100));
        const QColor base = bare.pixelColor(300, 100);
        // Black at half opacity halves each channel of the map below, for example 240 becomes 120;
        // the tolerance of 3 covers rounding.
        QVERIFY(near(image.pixelColor(300, 100), QColor(base.red() / 2, base.green() / 2, base.blue() / 2), 3));
    }
};

// The test class has Q_OBJECT in a source file, so the generated moc file must be included after
// the class.
QTEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
