/*
 * Renders small maps off screen and judges them by their pixels: land or water at the centre,
 * labels present or absent, and frames that cannot be drawn normally. Most tests build options
 * with camera(), pass them to renderMapshot() with or without a fake label source, and compare
 * colours with the palette or one image with another. Comparing whole images relies on the same
 * input giving the same pixels each time. The label placer and the argument parser are tested on
 * their own at the end.
 */
#include "fakelabelsource.h"
#include "platform/mapkit/basemap.h"
#include "platform/mapkit/basemap/basemappalette.h"
#include "platform/mapkit/basemap/labelplacer.h"
#include "tools/mapshot/mapshotoptions.h"
#include "tools/mapshot/mapshotrenderer.h"

#include <QPainter>
#include <QTest>

using namespace mapkit;

namespace {

// The requested place lands in the middle of the picture, pixel (320, 200) at the default size,
// and the label test counts on that.
MapshotOptions camera(double latitude, double longitude, double distance, QSize size = {640, 400},
                      BaseMapStyle style = {})
{
    MapshotOptions options;
    options.latitude = latitude;
    options.longitude = longitude;
    options.distance = distance;
    options.size = size;
    options.style = style;
    return options;
}

// The sum of the three channel differences, from 0 for equal colours to 765 for black against
// white.
int colourDistance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Walks the bounds of the first image, so the second must be at least as large.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

std::shared_ptr<FakeLabelSource> places(std::vector<MapLabel> list)
{
    return std::make_shared<FakeLabelSource>(std::move(list));
}

// The largest population in these tests, so Lisbon wins any contest for space.
const MapLabel lisbon{QStringLiteral("Lisbon"), 38.72, -9.14, 2'900'000};

} // namespace

class TestBaseMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void landAndWater_data();
    void landAndWater();
    void kindsAndAppearanceDiffer();
    void largeCityLabelled();
    void closeCitiesDoNotOverlap();
    void labelPlacerRefusesOverlapAndEdges();
    void oddFramesDrawWithoutData_data();
    void oddFramesDrawWithoutData();
    void mapshotArguments_data();
    void mapshotArguments();
};

void TestBaseMap::landAndWater_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("land");
    QTest::newRow("lisbon-city") << 38.72 << -9.14 << 20'000.0 << true;
    QTest::newRow("inland-portugal-country") << 39.5 << -8.0 << 800'000.0 << true;
    QTest::newRow("atlantic-west-of-lisbon") << 38.7 << -10.5 << 20'000.0 << false;
    QTest::newRow("atlantic-country") << 38.7 << -10.5 << 800'000.0 << false;
    // The same point is drawn from three distances, so the lake must stay water from close up to
    // world scale and not vanish when the map is simplified.
    QTest::newRow("lake-michigan-close") << 43.8 << -87.0 << 50'000.0 << false;
    QTest::newRow("lake-michigan-region") << 43.8 << -87.0 << 2'000'000.0 << false;
    QTest::newRow("lake-michigan-world") << 43.8 << -87.0 << 20'000'000.0 << false;
    QTest::newRow("chicago") << 41.85 << -87.75 << 50'000.0 << true;
    QTest::newRow("sahara-world") << 27.0 << 5.0 << 30'000'000.0 << true;
    QTest::newRow("pacific-world") << 0.0 << -150.0 << 30'000'000.0 << false;
    // The peninsula lies on both sides of the 180 degree line, so this row and the next probe it
    // at -175 and at 176. A shape joined wrongly across the line would leave one of them as water.
    QTest::newRow("chukotka-east-of-antimeridian") << 66.0 << -175.0 << 3'000'000.0 << true;
    QTest::newRow("chukotka-west-of-antimeridian") << 66.5 << 176.0 << 3'000'000.0 << true;
    QTest::newRow("fiji-across-antimeridian") << -16.6 << 179.2 << 200'000.0 << true;
    QTest::newRow("antarctica") << -80.0 << 30.0 << 3'000'000.0 << true;
}

void TestBaseMap::landAndWater()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, distance);
    QFETCH(bool, land);
    const BaseMapStyle style;
    // No label source is passed, so no lettering can cover the probed pixel at the centre.
    const QImage image = renderMapshot(camera(latitude, longitude, distance, {200, 200}, style));
    const BaseMapPalette palette = BaseMapPalette::forStyle(style);
    const QColor probe = image.pixelColor(100, 100);
    const QColor expected = land ? palette.land : palette.water;
    const QColor other = land ? palette.water : palette.land;
    // Being nearer to the right colour is not enough, since a colour unlike either could pass. The
    // limit of 24 rules that out and still allows slight shading.
    QVERIFY2(colourDistance(probe, expected) < colourDistance(probe, other) && colourDistance(probe, expected) < 24,
             qPrintable(probe.name()));
}

void TestBaseMap::kindsAndAppearanceDiffer()
{
    QList<QImage> images;
    for (const auto kind : {BaseMapKind::Standard, BaseMapKind::Hybrid, BaseMapKind::Imagery})
        for (const bool dark : {false, true})
            images << renderMapshot(camera(38.72, -9.14, 800'000, {160, 100}, BaseMapStyle{kind, dark, true}));
    // The six pictures give 15 pairs, and each pair must differ. In a failure message index / 2 is
    // the kind and an odd index is the dark variant, so "2 vs 3" means light and dark hybrid look
    // the same.
    for (qsizetype i = 0; i < images.size(); ++i)
        for (qsizetype j = i + 1; j < images.size(); ++j)
            QVERIFY2(images[i] != images[j], qPrintable(QStringLiteral("%1 vs %2").arg(i).arg(j)));
}

void TestBaseMap::largeCityLabelled()
{
    const auto options = camera(38.72, -9.14, 20'000);
    const QImage bare = renderMapshot(options);
    const QImage labelled = renderMapshot(options, places({lisbon}));
    // The name is written around the city, in the text colour.
    const QRect around(320 - 60, 200 - 15, 120, 30);
    int textPixels = 0;
    const QColor text = BaseMapPalette::forStyle({}).cityText;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            textPixels += colourDistance(labelled.pixelColor(x, y), text) < 60;
    QVERIFY2(textPixels > 20, qPrintable(QString::number(textPixels)));
    QCOMPARE(differingPixels(bare.copy(around), labelled.copy(around)) > 0, true);
    // And only there.
    QCOMPARE(differingPixels(bare.copy(0, 0, 640, 150), labelled.copy(0, 0, 640, 150)), 0);

    // A small town is not named at a continent's scale.
    const auto wide = camera(38.72, -9.14, 3'000'000);
    // Only the population differs from a place that would earn a label here, so the picture must
    // equal the one drawn with no places at all.
    const MapLabel town{QStringLiteral("Town"), 38.72, -9.14, 5'000};
    QCOMPARE(renderMapshot(wide, places({town})), renderMapshot(wide));
}

void TestBaseMap::closeCitiesDoNotOverlap()
{
    const auto options = camera(38.72, -9.14, 20'000);
    // About 280 metres north and 430 metres east of Lisbon. It is listed first in the call below,
    // so the result shows that population decides and not the order of the list.
    const MapLabel neighbour{QStringLiteral("Amadora"), 38.7225, -9.135, 2'000'000};
    // The same name and population about 4.4 km north, so only the distance explains why this one
    // is drawn.
    const MapLabel far{QStringLiteral("Amadora"), 38.76, -9.14, 2'000'000};
    const QImage alone = renderMapshot(options, places({lisbon}));
    // The smaller neighbour would cover Lisbon's name, so only Lisbon is written.
    QCOMPARE(renderMapshot(options, places({neighbour, lisbon})), alone);
    // Far enough apart, both are.
    QVERIFY(renderMapshot(options, places({far, lisbon})) != alone);

    // At a country's scale a suburb beside its city is not named, though its name would fit.
    const auto country = camera(39.5, -8.0, 1'000'000);
    // Sintra is about 23 km from Lisbon and the town below about 70 km. Both have 400,000 people,
    // so the different outcomes come from spacing and not from size.
    const MapLabel suburb{QStringLiteral("Sintra"), 38.8029, -9.3817, 400'000};
    QCOMPARE(renderMapshot(country, places({lisbon, suburb})), renderMapshot(country, places({lisbon})));
    const MapLabel nextTown{QStringLiteral("Santarém"), 39.2362, -8.6850, 400'000};
    QVERIFY(renderMapshot(country, places({lisbon, nextTown})) != renderMapshot(country, places({lisbon})));
}

void TestBaseMap::labelPlacerRefusesOverlapAndEdges()
{
    LabelPlacer placer(QRectF(0, 0, 100, 100));
    QVERIFY(placer.place(QRectF(10, 10, 30, 10)));
    QVERIFY(!placer.place(QRectF(35, 15, 30, 10)));   // overlaps the first
    // This also overlaps the rectangle refused just before, which spans x 35 to 65 and y 15 to 25.
    // It is accepted because a refused rectangle reserves no space.
    QVERIFY(placer.place(QRectF(40, 10, 30, 10)));    // touches it only
    QVERIFY(!placer.place(QRectF(90, 50, 30, 10)));   // leaves the view
}

void TestBaseMap::oddFramesDrawWithoutData_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("distance");
    // These rows need only draw to the edges, whatever they show: a view wider than one world, a
    // pole beyond the projection's limit, the 180 degree seam and a very close camera.
    QTest::newRow("many-worlds-wide") << 0.0 << 0.0 << 1e8;
    QTest::newRow("pole") << 90.0 << 0.0 << 1'000'000.0;
    QTest::newRow("antimeridian-close") << 0.0 << 180.0 << 500.0;
    QTest::newRow("street") << 38.72 << -9.14 << 50.0;
}

void TestBaseMap::oddFramesDrawWithoutData()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, distance);
    const QImage image = renderMapshot(camera(latitude, longitude, distance, {300, 200}), places({lisbon}));
    QCOMPARE(image.size(), QSize(300, 200));
    // Fully painted: nothing left transparent.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
    // Opposite corners are probed, since a gap from a missing world copy or a clamped edge would
    // show there first.
    QCOMPARE(qAlpha(image.pixel(299, 199)), 255);

    // A frame that cannot be inverted or has no scale paints the water and nothing else.
    BaseMap map;
    // QImage leaves its pixels uninitialised, so the water colour found at the end can only come
    // from painting.
    QImage blank(50, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&blank);
    // A scale of zero has no inverse, so the visible area cannot be worked back from the picture.
    map.paint(painter, BaseMapFrame{QSize(50, 50), QTransform::fromScale(0, 0), 0}, {});
    // Nor does one looking at a place absurdly far off, or one with no sensible numbers.
    map.paint(painter, BaseMapFrame{QSize(50, 50), QTransform::fromTranslate(-1e30, 1e30), 1}, {});
    map.paint(painter, BaseMapFrame{QSize(50, 50), QTransform::fromScale(qInf(), 1), 1}, {});
    painter.end();
    // The three frames paint over one another on one image, so this single probe sees what they
    // leave together.
    QCOMPARE(blank.pixelColor(25, 25), BaseMapPalette::forStyle({}).water);
}

void TestBaseMap::mapshotArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // An empty text means the arguments must parse. Otherwise it is a fragment the message has to
    // contain.
    QTest::addColumn<QString>("error");
    // The values stand at the odd positions: 1 centre, 3 distance, 5 size and 7 output. The rows
    // below replace them by those numbers, so the order here matters.
    const QStringList base{QStringLiteral("--center"), QStringLiteral("38.7,-9.1"), QStringLiteral("--distance"),
                           QStringLiteral("6000"), QStringLiteral("--size"), QStringLiteral("640x400"),
                           QStringLiteral("--out"), QStringLiteral("x.png")};
    // Changes one value in a copy and leaves the shared list as it was, so each row has a single
    // fault.
    const auto with = [&](int index, const QString &value) {
        QStringList list = base;
        list[index] = value;
        return list;
    };
    QTest::newRow("good") << base << QString();
    QTest::newRow("dark-imagery") << base + QStringList{QStringLiteral("--kind"), QStringLiteral("imagery"), QStringLiteral("--dark")} << QString();
    QTest::newRow("latitude-too-far") << with(1, QStringLiteral("91,0")) << QStringLiteral("--center");
    QTest::newRow("centre-one-number") << with(1, QStringLiteral("38.7")) << QStringLiteral("--center");
    QTest::newRow("centre-not-numbers") << with(1, QStringLiteral("a,b")) << QStringLiteral("--center");
    QTest::newRow("distance-zero") << with(3, QStringLiteral("0")) << QStringLiteral("--distance");
    // "nan" can be read as a number, so the range check has to refuse it, not just the conversion.
    QTest::newRow("distance-nan") << with(3, QStringLiteral("nan")) << QStringLiteral("--distance");
    QTest::newRow("size-zero") << with(5, QStringLiteral("0x400")) << QStringLiteral("--size");
    QTest::newRow("size-huge") << with(5, QStringLiteral("100000x4")) << QStringLiteral("--size");
    QTest::newRow("size-one-number") << with(5, QStringLiteral("640")) << QStringLiteral("--size");
    QTest::newRow("kind-unknown") << base + QStringList{QStringLiteral("--kind"), QStringLiteral("satellite")} << QStringLiteral("--kind");
    QTest::newRow("value-missing") << base + QStringList{QStringLiteral("--kind")} << QStringLiteral("--kind needs a value");
    QTest::newRow("unknown-argument") << base + QStringList{QStringLiteral("--zoom")} << QStringLiteral("--zoom");
    // The first six entries leave out the output option together with its value.
    QTest::newRow("no-out") << base.mid(0, 6) << QStringLiteral("required");
}

void TestBaseMap::mapshotArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QString message;
    const auto options = MapshotOptions::parse(arguments, message);
    // Options must be present exactly when no error is expected, so a wrongly accepted row fails
    // before its message is looked at.
    QCOMPARE(options.has_value(), error.isEmpty());
    if (!error.isEmpty())
        QVERIFY2(message.contains(error), qPrintable(message));
}

QTEST_MAIN(TestBaseMap)
#include "tst_basemap.moc"
