// The UI side's value types: their checks in order, longitude wrapping, conversions to and from
// the bridge records, equality, containing, between and the exceptions' text forms.
#include "cartobridge/messages/recordops.h"
#include "cartobridge/src/argumenterror.h"
#include "cartobridge/src/exceptions.h"
#include "cartobridge/src/includingallpointsofinterest.h"
#include "cartobridge/src/internal/mapobjectupdates.h"
#include "cartobridge/src/internal/validate.h"
#include "cartobridge/src/mkcamerazoomrange.h"
#include "cartobridge/src/mkcoordinateregion.h"
#include "cartobridge/src/mkmapcamera.h"
#include "cartobridge/src/mkmapfeature.h"
#include "cartobridge/src/mkpointannotation.h"
#include "cartobridge/src/mkstandardmapconfiguration.h"
#include "engine/channelerrors.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace cartobridge;
using namespace Qt::StringLiterals;

using Make = std::function<void()>;
// Table rows carry the construction as a closure, which QVariant can hold only once the type is
// declared here. Building the value in the data slot instead would throw before any row could be
// tested.
Q_DECLARE_METATYPE(Make)

namespace {

// Comparisons such as x < -90 and x > 90 are both false for NaN, so a range check that only looks
// for values outside its limits would let it through. The NaN rows guard against that.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Coordinate and icon are fixed, so two results can differ only in id, title or action. The
// between and equality tests rely on this to know which field caused a difference.
MKPointAnnotation annotation(const QString &id, const QString &title = u"Hotel"_s,
                             std::function<void()> onSelect = {})
{
    MKPointAnnotation::Options options;
    options.title = title;
    options.onSelect = std::move(onSelect);
    return MKPointAnnotation(MapItemId(MapItemKind::pointAnnotation, id),
                             CLLocationCoordinate2D(45.0, 7.0),
                             MKAnnotationIcon(QColor(0xFF65A30D), u"bed.double.fill"_s, QColor(Qt::white)),
                             std::move(options));
}

// The key function handed to between, which pairs old and new annotations by this string alone.
QString idOf(const MKPointAnnotation &a)
{
    return a.id().value();
}

// Gives one "id:title" entry per element in the set's own order, so a single comparison checks
// membership, order and which version of a duplicate was kept. An absent title leaves nothing
// after the colon.
QStringList idsOf(const OrderedSet<MKPointAnnotation> &set)
{
    QStringList ids;
    for (const auto &a : set)
        ids << a.id().value() + u':' + a.title().value_or(QString());
    return ids;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data is not a test itself: it fills the table for the slot named without that
// suffix, which then runs once per row.
class TestValueTypes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checks_data();
    void checks();
    void longitudeWrapping_data();
    void longitudeWrapping();
    void conversionsToRecords();
    void conversionsFromRecords();
    void containing();
    void equalityAndHash();
    void betweenFindsTheDifference();
    void betweenOfEqualCollectionsIsEmpty();
    void betweenKeepsIndexOrderAndLastDuplicate();
    void exceptionTexts();
};

void TestValueTypes::checks_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("name"); // empty: the value is valid
    QTest::addColumn<QString>("message");

    // The closures capture by value because they run in checks(), long after this helper's
    // parameters are gone.
    const auto coord = [](double lat, double lng) { return Make([=] { CLLocationCoordinate2D(lat, lng); }); };
    const auto span = [](double a, double b) { return Make([=] { MKCoordinateSpan(a, b); }); };
    const auto camera = [](double d, double h, double p) {
        return Make([=] { MKMapCamera(CLLocationCoordinate2D(0, 0), d, h, p); });
    };
    const auto alpha = [](double a) {
        return Make([=] {
            MKPointAnnotation::Options o;
            o.alpha = a;
            MKPointAnnotation(MapItemId(MapItemKind::pointAnnotation, u"a"_s),
                              CLLocationCoordinate2D(0, 0), MKAnnotationIcon(), o);
        });
    };
    const QString lat = u"must be in [-90, 90]"_s;
    const QString finite = u"must be finite"_s;

    QTest::newRow("latitude-90") << coord(90, 0) << QString() << QString();
    QTest::newRow("latitude--90") << coord(-90, 0) << QString() << QString();
    QTest::newRow("latitude-90.5") << coord(90.5, 0) << "latitude" << lat;
    QTest::newRow("latitude--90.5") << coord(-90.5, 0) << "latitude" << lat;
    QTest::newRow("latitude-kNaN") << coord(kNaN, 0) << "latitude" << lat;
    QTest::newRow("latitude-kInf") << coord(kInf, 0) << "latitude" << lat;
    QTest::newRow("longitude-kNaN") << coord(0, kNaN) << "longitude" << finite;
    QTest::newRow("longitude-kInf") << coord(0, -kInf) << "longitude" << finite;
    // Both arguments are bad, so this row fixes the order of the checks: latitude is reported
    // before longitude. The span and camera rows with several bad values do the same for their
    // types.
    QTest::newRow("both-wrong-reports-latitude") << coord(100, kNaN) << "latitude" << lat;
    QTest::newRow("span-180-by-360") << span(180, 360) << QString() << QString();
    QTest::newRow("span-latitude--0.1") << span(-0.1, 1) << "latitudeDelta" << "must be in [0, 180]";
    QTest::newRow("span-latitude-kNaN") << span(kNaN, 1) << "latitudeDelta" << "must be in [0, 180]";
    QTest::newRow("span-longitude-360.5") << span(1, 360.5) << "longitudeDelta" << "must be in [0, 360]";
    QTest::newRow("span-both-wrong") << span(181, -1) << "latitudeDelta" << "must be in [0, 180]";
    const QString meters = u"must be a finite value > 0 meters"_s;
    // Distance must be strictly above zero, unlike checkNonNegative below, which accepts 0.
    QTest::newRow("camera-distance-0") << camera(0, 0, 0) << "distance" << meters;
    QTest::newRow("camera-distance-negative") << camera(-5, 0, 0) << "distance" << meters;
    QTest::newRow("camera-distance-kNaN") << camera(kNaN, 0, 0) << "distance" << meters;
    QTest::newRow("camera-distance-kInf") << camera(kInf, 0, 0) << "distance" << meters;
    // Heading and pitch need only be finite: two full turns and a negative tilt are both accepted.
    QTest::newRow("camera-heading-720") << camera(10, 720, -30) << QString() << QString();
    QTest::newRow("camera-heading-kNaN") << camera(10, kNaN, 0) << "heading" << finite;
    QTest::newRow("camera-pitch-kInf") << camera(10, 0, kInf) << "pitch" << finite;
    QTest::newRow("camera-distance-before-heading") << camera(0, kNaN, kNaN) << "distance" << meters;
    QTest::newRow("camera-heading-before-pitch") << camera(1, kInf, kNaN) << "heading" << finite;
    // All four parts are wrong here: latitude 91, distance 0 and two NaNs. The centre's own check
    // must report first, because the coordinate has to exist before a camera can be built from it.
    QTest::newRow("camera-centre-first")
        << Make([] { MKMapCamera::fromPlatform({{91, 0}, 0, kNaN, kNaN}); }) << "latitude" << lat;
    QTest::newRow("alpha-1.0") << alpha(1.0) << QString() << QString();
    QTest::newRow("alpha-0") << alpha(0.0) << QString() << QString();
    QTest::newRow("alpha-1.01") << alpha(1.01) << "alpha" << "must be in [0, 1]";
    QTest::newRow("alpha-kNaN") << alpha(kNaN) << "alpha" << "must be in [0, 1]";
    // Calls the helper directly; the name passed in must come back as the error's name, as the
    // padding and minimumSpan rows show.
    QTest::newRow("non-negative-0")
        << Make([] { validate::checkNonNegative(u"padding"_s, 0.0); }) << QString() << QString();
    QTest::newRow("non-negative--1")
        << Make([] { validate::checkNonNegative(u"padding"_s, -1.0); }) << "padding"
        << "must be a finite value >= 0";
    QTest::newRow("non-negative-kInf")
        << Make([] { validate::checkNonNegative(u"minimumSpan"_s, kInf); }) << "minimumSpan"
        << "must be a finite value >= 0";
    // A value arriving in a bridge record meets the same coordinate checks as one built by the
    // caller.
    QTest::newRow("feature-coordinate")
        << Make([] { MKMapFeature::fromPlatform({PlatformMapFeatureType::territory, {0, kNaN}, {}, {}}); })
        << "longitude" << finite;
}

void TestValueTypes::checks()
{
    QFETCH(Make, make);
    QFETCH(QString, name);
    QFETCH(QString, message);

    // A valid row passes simply by not throwing; an ArgumentError escaping from make() would fail
    // it.
    if (name.isEmpty()) {
        make();
        return;
    }
    try {
        make();
        QFAIL("the value was accepted");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.name(), name);
        QCOMPARE(error.message(), message);
        // Only the presence of the offending value is checked, since the table has no column for
        // it.
        QVERIFY(error.invalidValue().isValid());
        // Just the start of the text is fixed, so what follows the message may change without
        // failing this test.
        QVERIFY(QString::fromUtf8(error.what()).startsWith(u"Invalid argument ("_s + name + u"): "_s + message));
    }
}

void TestValueTypes::longitudeWrapping_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("wrapped");
    // The range is half open, [-180, 180): 180 itself becomes -180, so each meridian has a single
    // representation and equality can compare the numbers directly.
    QTest::newRow("180") << 180.0 << -180.0;
    QTest::newRow("190") << 190.0 << -170.0;
    QTest::newRow("-190") << -190.0 << 170.0;
    // One turn off 540 gives 180, which is still outside the range, so a second turn is needed to
    // reach -180.
    QTest::newRow("540") << 540.0 << -180.0;
    QTest::newRow("-180-stays") << -180.0 << -180.0;
    QTest::newRow("179.5-stays") << 179.5 << 179.5;
    QTest::newRow("360") << 360.0 << 0.0;
    // Adding one turn gives exactly -180, which is inside the range and stays.
    QTest::newRow("-540") << -540.0 << -180.0;
    // Two turns come off, 725.25 - 720 = 5.25, and the fraction survives.
    QTest::newRow("725.25") << 725.25 << 5.25;
    // Just below -180: the wrapped value rounds to 180 and so becomes -180.
    QTest::newRow("rounding-to-180") << std::nextafter(-180.0, -200.0) << -180.0;
}

void TestValueTypes::longitudeWrapping()
{
    QFETCH(double, longitude);
    QFETCH(double, wrapped);
    const CLLocationCoordinate2D c(12.5, longitude);
    // QCOMPARE on doubles is approximate, so a value a hair below -180 would still match here. The
    // exact range check two lines down is what catches it.
    QCOMPARE(c.longitude(), wrapped);
    // Wrapping the longitude must leave the latitude alone.
    QCOMPARE(c.latitude(), 12.5);
    QVERIFY(c.longitude() >= -180.0 && c.longitude() < 180.0);
}

void TestValueTypes::conversionsToRecords()
{
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces.
    QVERIFY((CLLocationCoordinate2D(1.5, 2.5).toPlatform() == PlatformCoordinate{1.5, 2.5}));
    QVERIFY((MKCoordinateSpan(0.25, 0.5).toPlatform() == PlatformCoordinateSpan{0.25, 0.5}));
    QVERIFY((MKCoordinateRegion(CLLocationCoordinate2D(1, 2), MKCoordinateSpan(3, 4)).toPlatform()
             == PlatformCoordinateRegion{{1, 2}, {3, 4}}));
    QVERIFY((MKMapCamera(CLLocationCoordinate2D(1, 2), 300, 90, 45).toPlatform()
             == PlatformMapCamera{{1, 2}, 300, 90, 45}));

    const PlatformAnnotationIcon icon =
        MKAnnotationIcon(QColor(0xFF65A30D), u"star"_s, std::nullopt).toPlatform();
    QCOMPARE(icon.type, PlatformAnnotationIconType::marker);
    // 4284850957 is 0xFF65A30D as a positive number. It exceeds the largest signed 32-bit value,
    // so the field has to be 64 bits wide to keep the opaque alpha byte from turning it negative.
    QCOMPARE(icon.markerTintArgb, std::optional<std::int64_t>(4284850957));
    QCOMPARE(icon.glyphSystemImage, std::optional<std::string>("star"));
    QVERIFY(!icon.glyphTintArgb && !icon.glyphText && !icon.imageBytes && !icon.imagePixelRatio);
    // QColor takes red, green, blue, alpha, while the record wants alpha in the top byte: 0x80,
    // 0x10, 0x20 with alpha 0x40 becomes 0x40801020. Four different bytes make any swapped channel
    // visible.
    QCOMPARE(MKAnnotationIcon(std::nullopt, std::nullopt, QColor(0x80, 0x10, 0x20, 0x40))
                 .toPlatform()
                 .glyphTintArgb,
             std::optional<std::int64_t>(0x40801020));

    // Each option set here is mirrored in the expected record below, so a field that is dropped or
    // swapped on the way shows up. The two anchor numbers differ for the same reason.
    MKPointAnnotation::Options options;
    options.subtitle = u"2 nights"_s;
    options.alpha = 0.5;
    options.anchor = QPointF(0.25, 0.75);
    options.isDraggable = true;
    options.isHidden = true;
    options.zPriority = 10;
    options.clusteringIdentifier = u"stays"_s;
    options.calloutConsumesTapEvents = true;
    const PlatformAnnotation a =
        MKPointAnnotation(MapItemId(MapItemKind::pointAnnotation, u"stay-1"_s),
                          CLLocationCoordinate2D(3, 4), MKAnnotationIcon(), options)
            .toPlatform();
    // Fields left unset keep the record's defaults, so the comparison also fails if the conversion
    // fills in something that was not asked for, such as a title.
    PlatformAnnotation expected;
    expected.id = "stay-1";
    expected.coordinate = {3, 4};
    // An icon built with no arguments still converts to the marker type.
    expected.icon.type = PlatformAnnotationIconType::marker;
    expected.subtitle = "2 nights";
    expected.calloutConsumesTapEvents = true;
    expected.alpha = 0.5;
    expected.anchorPointX = 0.25;
    expected.anchorPointY = 0.75;
    expected.isDraggable = true;
    expected.isHidden = true;
    expected.zPriority = 10;
    expected.clusteringIdentifier = "stays";
    // Comparing the text forms instead of the records makes a failure print both in full, which
    // shows the field that differs.
    QCOMPARE(QString::fromStdString(valueText(a)), QString::fromStdString(valueText(expected)));

    // The helper sets only title and onSelect, so the remaining values are the defaults of
    // Options: full opacity, anchor 0.5 by 1.0 and priority 500. Changing a default changes what
    // is sent for callers who never set it.
    const PlatformAnnotation defaults = annotation(u"x"_s).toPlatform();
    QCOMPARE(defaults.alpha, 1.0);
    QCOMPARE(defaults.anchorPointX, 0.5);
    QCOMPARE(defaults.anchorPointY, 1.0);
    QCOMPARE(defaults.zPriority, 500.0);
    QVERIFY(!defaults.isDraggable && !defaults.isHidden && !defaults.calloutConsumesTapEvents);
    QVERIFY(!defaults.clusteringIdentifier && !defaults.subtitle);

    // A bound that was not given stays empty in the record rather than turning into a number.
    QVERIFY((MKCameraZoomRange().toPlatform() == PlatformCameraZoomRange{}));
    QVERIFY((MKCameraZoomRange(100, std::nullopt).toPlatform() == PlatformCameraZoomRange{100, {}}));
    QVERIFY((IncludingAllPointsOfInterest().toPlatform()
             == PlatformPointOfInterestFilter{PlatformPOIMode::all, {}}));

    PlatformMapConfiguration record;
    // Starts from another kind on purpose: if applyPlatformProperties left kind alone, the record
    // would still say imagery and the comparison below would fail.
    record.kind = PlatformMapKind::imagery;
    MKStandardMapConfiguration(PlatformMapElevationStyle::realistic, PlatformMapEmphasisStyle::muted,
                               nullptr, true)
        .applyPlatformProperties(record);
    QCOMPARE(record.kind, PlatformMapKind::standard);
    QCOMPARE(record.elevationStyle, PlatformMapElevationStyle::realistic);
    QCOMPARE(record.emphasisStyle, PlatformMapEmphasisStyle::muted);
    QVERIFY(record.showsTraffic);
    // A null filter is sent as the explicit mode "all" with no categories, the same record that
    // IncludingAllPointsOfInterest gives above.
    QVERIFY((record.pointOfInterestFilter == PlatformPointOfInterestFilter{PlatformPOIMode::all, {}}));
}

void TestValueTypes::conversionsFromRecords()
{
    const CLLocationCoordinate2D c = CLLocationCoordinate2D::fromPlatform({10, 190});
    // Records go through the same wrapping as the constructor: 190 - 360 = -170.
    QCOMPARE(c.longitude(), -170.0);
    const MKMapCamera camera = MKMapCamera::fromPlatform({{1, 2}, 300, 720, 10});
    QVERIFY(camera == MKMapCamera(CLLocationCoordinate2D(1, 2), 300, 720, 10));
    const MKMapFeature feature = MKMapFeature::fromPlatform(
        {PlatformMapFeatureType::pointOfInterest, {35, 139}, "Tower", PlatformPointOfInterestCategory::landmark});
    QVERIFY(feature
            == MKMapFeature(PlatformMapFeatureType::pointOfInterest, CLLocationCoordinate2D(35, 139),
                            u"Tower"_s, PlatformPointOfInterestCategory::landmark));
    // Same type, place and title, but no category, so the category must take part in equality.
    QVERIFY(!(feature == MKMapFeature(PlatformMapFeatureType::pointOfInterest,
                                      CLLocationCoordinate2D(35, 139), u"Tower"_s)));
}

void TestValueTypes::containing()
{
    // With no points there is no region, so callers have to test the result before using it.
    QVERIFY(!MKCoordinateRegion::containing(std::vector<CLLocationCoordinate2D>{}));

    // A single point gives a region of zero size centred on it. This call passes a QList and the
    // others a std::vector, so both containers must keep working.
    const auto one = MKCoordinateRegion::containing(QList{CLLocationCoordinate2D(40.5, -74.25)});
    QVERIFY(one);
    QVERIFY(one->center() == CLLocationCoordinate2D(40.5, -74.25));
    QVERIFY(one->span() == MKCoordinateSpan(0, 0));

    // Latitudes run from -10 to 10, giving centre 0 and span 20; longitudes from 20 to 30, giving
    // centre 25 and span 10. The third point lies inside and changes nothing.
    const auto box = MKCoordinateRegion::containing(std::vector{
        CLLocationCoordinate2D(10, 20), CLLocationCoordinate2D(-10, 30), CLLocationCoordinate2D(0, 25)});
    QVERIFY(box);
    QVERIFY(box->center() == CLLocationCoordinate2D(0, 25));
    QVERIFY(box->span() == MKCoordinateSpan(20, 10));

    // The box is taken between the smallest and largest longitude: -179 to 179 has its middle at 0
    // and a width of 358, although the points lie two degrees apart across the antimeridian.
    const auto antimeridian = MKCoordinateRegion::containing(
        std::vector{CLLocationCoordinate2D(0, 179), CLLocationCoordinate2D(0, -179)});
    QCOMPARE(antimeridian->center().longitude(), 0.0);
    QCOMPARE(antimeridian->span().longitudeDelta(), 358.0);
}

void TestValueTypes::equalityAndHash()
{
    const MapItemId annotationX(MapItemKind::pointAnnotation, u"x"_s);
    const MapItemId circleX(MapItemKind::circle, u"x"_s);
    // The same text under two kinds makes two different ids.
    QVERIFY(!(annotationX == circleX));
    QVERIFY(annotationX == MapItemId(MapItemKind::pointAnnotation, u"x"_s));
    // The hash here is that of the text alone. That is allowed, since unequal ids may share a hash
    // and equality then tells the kinds apart.
    QCOMPARE(annotationX.hash(), std::size_t(qHash(u"x"_s)));

    int selected = 0;
    const MKPointAnnotation a1 = annotation(u"a"_s, u"Hotel"_s, [&] { ++selected; });
    const MKPointAnnotation a2 = annotation(u"a"_s, u"Hotel"_s, [&] { selected += 10; });
    // The two actions differ, yet the annotations are equal: std::function cannot be compared with
    // another, so callbacks stay out of equality and of the hash.
    QVERIFY(a1 == a2);
    QCOMPARE(a1.hash(), a2.hash());
    QVERIFY(!(a1 == annotation(u"a"_s, u"Motel"_s)));
    QVERIFY(!(a1 == annotation(u"b"_s)));

    const CLLocationCoordinate2D plus(0.0, 5.0);
    const CLLocationCoordinate2D minus(-0.0, 5.0);
    QVERIFY(plus == minus);
    // 0.0 and -0.0 compare equal but differ in their bits, so a hash over the raw bytes would
    // break the rule that equal values hash alike.
    QCOMPARE(plus.hash(), minus.hash());

    QVERIFY(IncludingAllPointsOfInterest() == IncludingAllPointsOfInterest());
    QCOMPARE(IncludingAllPointsOfInterest().hash(), std::size_t{0});
    QVERIFY(MKStandardMapConfiguration() == MKStandardMapConfiguration());
    QCOMPARE(MKStandardMapConfiguration().hash(), MKStandardMapConfiguration().hash());
    QVERIFY(!(MKStandardMapConfiguration() == MKStandardMapConfiguration(
                  PlatformMapElevationStyle::flat, PlatformMapEmphasisStyle::standard, nullptr, true)));
    QVERIFY(MKCameraZoomRange() == MKCameraZoomRange());
    QVERIFY(!(MKCameraZoomRange(1.0) == MKCameraZoomRange()));
    // Also shows that heading and pitch default to zero, and that the sign of a zero does not
    // matter in the camera either.
    QVERIFY(MKMapCamera(plus, 10) == MKMapCamera(minus, 10, 0, -0.0));
}

void TestValueTypes::betweenFindsTheDifference()
{
    const std::vector previous{annotation(u"a"_s), annotation(u"b"_s)};
    const std::vector current{annotation(u"b"_s, u"Other"_s), annotation(u"c"_s)};
    // Pairing by id: "a" is only in the old list and is removed, "c" only in the new one and is
    // added, and "b" is in both with another title, so it is changed.
    const auto updates = MapObjectUpdates<MKPointAnnotation>::between(previous, current, idOf);
    QCOMPARE(idsOf(updates.objectsToAdd), QStringList{u"c:Hotel"_s});
    QCOMPARE(idsOf(updates.objectsToChange), QStringList{u"b:Other"_s});
    QCOMPARE(updates.idsToRemove.values(), std::vector<QString>{u"a"_s});

    // A renamed object is one removal and one addition.
    const auto renamed = MapObjectUpdates<MKPointAnnotation>::between(
        std::vector{annotation(u"a"_s)}, std::vector{annotation(u"z"_s)}, idOf);
    QCOMPARE(idsOf(renamed.objectsToAdd), QStringList{u"z:Hotel"_s});
    QVERIFY(renamed.objectsToChange.isEmpty());
    QCOMPARE(renamed.idsToRemove.values(), std::vector<QString>{u"a"_s});
}

void TestValueTypes::betweenOfEqualCollectionsIsEmpty()
{
    const std::vector previous{annotation(u"a"_s, u"Hotel"_s, [] {}), annotation(u"b"_s)};
    // Running this action would abort the test program, so between must compare the annotations
    // without calling it.
    const std::vector current{annotation(u"a"_s, u"Hotel"_s, [] { qFatal("other action"); }),
                              annotation(u"b"_s)};
    QVERIFY((MapObjectUpdates<MKPointAnnotation>::between(previous, previous, idOf).isEmpty()));
    // The lists differ only in the action of "a", which must not count as a change; otherwise
    // callers passing fresh lambdas would send an update every time.
    QVERIFY((MapObjectUpdates<MKPointAnnotation>::between(previous, current, idOf).isEmpty()));
    QVERIFY((MapObjectUpdates<MKPointAnnotation>::between(std::vector<MKPointAnnotation>{},
                                                          std::vector<MKPointAnnotation>{}, idOf)
                 .isEmpty()));
}

void TestValueTypes::betweenKeepsIndexOrderAndLastDuplicate()
{
    // The later "b" replaces the earlier one in its place, before "c".
    const std::vector current{annotation(u"b"_s, u"first"_s), annotation(u"c"_s),
                              annotation(u"b"_s, u"second"_s), annotation(u"a"_s)};
    const auto added = MapObjectUpdates<MKPointAnnotation>::between(
        std::vector<MKPointAnnotation>{}, current, idOf);
    QCOMPARE(idsOf(added.objectsToAdd), (QStringList{u"b:second"_s, u"c:Hotel"_s, u"a:Hotel"_s}));

    // Now the list with the repeated "b" is the old side: its id is removed once, at its first
    // position, ahead of "a". The kept "c" is equal on both sides, so nothing is added or changed.
    const auto removed = MapObjectUpdates<MKPointAnnotation>::between(
        current, std::vector{annotation(u"c"_s)}, idOf);
    QCOMPARE(removed.idsToRemove.values(), (std::vector<QString>{u"b"_s, u"a"_s}));
    QVERIFY(removed.objectsToAdd.isEmpty() && removed.objectsToChange.isEmpty());
}

void TestValueTypes::exceptionTexts()
{
    QCOMPARE(QString::fromUtf8(MapKitException(u"boom"_s).what()), u"MapKitException: boom"_s);

    const MapKitPlatformException coded =
        MapKitException::fromPlatform(engine::PlatformError(u"invalid-icon"_s, u"bad bytes"_s));
    QCOMPARE(coded.code(), u"invalid-icon"_s);
    QCOMPARE(coded.message(), u"bad bytes"_s);
    QCOMPARE(QString::fromUtf8(coded.what()), u"MapKitPlatformException(invalid-icon): bad bytes"_s);
    // An error that carries a code but no message gets this fallback text.
    QCOMPARE(MapKitException::fromPlatform(engine::PlatformError(u"x"_s)).message(),
             u"Platform error"_s);

    const MapKitDisposedException disposed;
    // The text keeps the base prefix "MapKitException" rather than the name of the derived type.
    QCOMPARE(QString::fromUtf8(disposed.what()),
             u"MapKitException: The MKMapViewController has been disposed."_s);

    const MapKitUnsupportedPlatformException feature(
        u"MKMapView.selectableMapFeatures is iOS only and has no effect here."_s, u"macOS"_s,
        u"MKMapView.selectableMapFeatures"_s);
    // When a feature is named, the printed text is fitted to the platform, with "on macOS" where
    // the given message says "here", while message() still returns the original wording.
    QCOMPARE(QString::fromUtf8(feature.what()),
             u"MapKitUnsupportedPlatformException: MKMapView.selectableMapFeatures is iOS only "
             u"and has no effect on macOS."_s);
    QCOMPARE(feature.message(), u"MKMapView.selectableMapFeatures is iOS only and has no effect here."_s);
    // Without a feature the printed text is about the platform as a whole, and the message passed
    // in does not appear in it.
    const MapKitUnsupportedPlatformException platform(u"unused"_s, u"linux"_s);
    QCOMPARE(platform.toString(), u"MapKitUnsupportedPlatformException: cartobridge supports iOS "
                                  u"and macOS only and cannot render on linux."_s);

    // Caught as the base kind, each keeps its own text.
    try {
        throw MapKitException::fromPlatform(engine::PlatformError(u"c"_s, u"m"_s));
    } catch (const MapKitException &e) {
        // Catching by reference matters: a catch by value would slice the object down to
        // MapKitException and lose the derived part.
        QCOMPARE(e.toString(), u"MapKitPlatformException(c): m"_s);
    }
}

QTEST_GUILESS_MAIN(TestValueTypes)
#include "tst_valuetypes.moc"
