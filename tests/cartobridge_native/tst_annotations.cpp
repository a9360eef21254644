/*
 * Checks annotations from the record a host sends to what the user sees and the host hears back.
 * Records go through updateAnnotations as lists of additions, changes and ids to remove; the tests
 * then look at the stored objects, the views the map made for them, the painted pixels and the
 * calls recorded by the sink. Selection, dragging, clustering, hit testing and the user's dot are
 * covered as well. Where screen points matter, the view is sized and its camera set before
 * coordinates are converted, since the conversion depends on both.
 */
#include "cartobridge/native/mapkithosterror.h"
#include "cartobridge/native/platformgeo.h"
#include "cartobridge/native/weftannotation.h"
#include "platform/mapkit/userlocationsource.h"
#include "testmap.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

// Lets a whole record be a column of a test table, which stores its values by metatype;
// invalidIconChangesNothing fetches one.
Q_DECLARE_METATYPE(cartobridge::PlatformAnnotation)

using namespace cartobridge;
using namespace Qt::StringLiterals;

namespace {

// Most cameras here are centred on this coordinate and it is also the default place of a marker,
// so such a pin has its point in the middle of the view, for example at (200, 200) in a view of
// 400 by 400.
const mapkit::Coordinate kLisbon{38.7223, -9.1393};

// Builds a fresh record on each call. A change is therefore sent as a complete record, in which
// whatever the test does not set has gone back to the values given here.
PlatformAnnotation marker(const std::string &id, double lat = kLisbon.latitude,
                          double lng = kLisbon.longitude)
{
    PlatformAnnotation a;
    a.id = id;
    a.coordinate = {lat, lng};
    a.title = "Pin " + id;
    return a;
}

// The same record with a picture for an icon. At 40 by 60 pixels and a ratio of 2 it is shown 20
// by 30 points large. Sent as a change to an id that was added as a marker, it makes the
// annotation change its type.
PlatformAnnotation image(const std::string &id)
{
    PlatformAnnotation a = marker(id);
    a.icon.type = PlatformAnnotationIconType::image;
    a.icon.imageBytes = pngBytes({40, 60});
    a.icon.imagePixelRatio = 2.0;
    return a;
}

} // namespace

// The class holds no fields, so the slots share no state and can run singly or in another order. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestAnnotations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps are separated by spaces and written as verb:id. The expected sink calls are joined by
    // "|", and an empty selectedAfter means that nothing is selected at the end.
    void selection_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("title-change-is-silent") << "add:a select:a title:a" << "select a" << "a";
        // Going from marker to image needs another kind of view, yet the host must not notice: "a"
        // stays selected and the sink still holds the single "select a" from the user's step.
        QTest::newRow("type-change-reselects-silently") << "add:a select:a toimage:a" << "select a" << "a";
        QTest::newRow("same-type-hide-deselects-once") << "add:a select:a hide:a" << "select a|deselect a" << "";
        // Type change and hiding arrive in one record. The silent reselection of the row above
        // must not swallow the deselection here, nor may it be sent twice.
        QTest::newRow("type-change-hide-deselects-once") << "add:a select:a toimagehidden:a" << "select a|deselect a" << "";
        QTest::newRow("type-change-unselected-is-silent") << "add:a toimage:a" << "" << "";
        QTest::newRow("hidden-cannot-be-selected") << "addhidden:h select:h" << "" << "";
        QTest::newRow("unknown-cannot-be-selected") << "select:zz" << "" << "";
        // The old annotation is reported as deselected before the new one is reported as selected,
        // so a host that follows the calls does not see two selected at once.
        QTest::newRow("select-another") << "add:a add:b select:a select:b" << "select a|deselect a|select b" << "b";
        QTest::newRow("remove-selected") << "add:a select:a remove:a" << "select a|deselect a" << "";
        QTest::newRow("deselect") << "add:a select:a deselect:a" << "select a|deselect a" << "";
        // Adding an id that is on the map replaces the annotation, which counts as removing the
        // selected one: unlike a change, it does not carry the selection over.
        QTest::newRow("replace-selected-by-add") << "add:a select:a add:a" << "select a|deselect a" << "";
    }

    // Plays the steps of a row against one map and compares the whole record of calls at the end,
    // so a surplus call fails the row just as a missing one does.
    void selection()
    {
        QFETCH(QString, steps);
        QFETCH(QString, calls);
        QFETCH(QString, selectedAfter);
        TestMap map;
        map.view.resize(400, 400);
        map.view.setCamera({kLisbon, 6000, 0, 0});
        for (const QString &step : steps.split(u' ')) {
            const QString verb = step.section(u':', 0, 0);
            const std::string id = step.section(u':', 1).toStdString();
            if (verb == "add"_L1) {
                map.annotations.updateAnnotations({marker(id)}, {}, {});
            } else if (verb == "addhidden"_L1) {
                auto a = marker(id);
                a.isHidden = true;
                map.annotations.updateAnnotations({a}, {}, {});
            } else if (verb == "select"_L1) {
                const bool selected = map.annotations.selectAnnotation(id);
                // The return value must say whether the id is known and visible. The lookup with
                // contains comes first, so that at is not asked for an unknown id such as "zz".
                QCOMPARE(selected, map.annotations.annotationsById().contains(id)
                                       && !map.annotations.annotationsById().at(id)->isHidden);
            } else if (verb == "deselect"_L1) {
                QVERIFY(map.annotations.deselectAnnotation(id));
            } else if (verb == "title"_L1) {
                auto a = marker(id);
                a.title = "Renamed";
                map.annotations.updateAnnotations({}, {a}, {});
            } else if (verb == "hide"_L1) {
                auto a = marker(id);
                a.isHidden = true;
                map.annotations.updateAnnotations({}, {a}, {});
            } else if (verb == "toimage"_L1 || verb == "toimagehidden"_L1) {
                auto a = image(id);
                // One flag separates the two verbs; the picture itself is the same, so the rows
                // differ in nothing but visibility.
                a.isHidden = verb == "toimagehidden"_L1;
                map.annotations.updateAnnotations({}, {a}, {});
            } else if (verb == "remove"_L1) {
                map.annotations.updateAnnotations({}, {}, {id});
            }
        }
        QCOMPARE(map.sink.calls.join(u'|'), calls);
        // No selection is turned into an empty string here, to match the empty column of the
        // table.
        QCOMPARE(QString::fromStdString(map.annotations.currentlySelectedAnnotation().value_or("")),
                 selectedAfter);
        if (!selectedAfter.isEmpty())
            QVERIFY(map.annotations.isAnnotationSelected(selectedAfter.toStdString()));
    }

    // A change that keeps the icon type must update the existing object and its view in place. The
    // pointers taken before the update are compared with those found afterwards, and the new
    // values are then read through the old pointers.
    void sameTypeChangeKeepsObjectAndView()
    {
        TestMap map;
        map.annotations.updateAnnotations({marker("a")}, {}, {});
        const auto before = map.annotations.annotationsById().at("a");
        const auto *view = map.view.viewForAnnotation(before.get());
        auto moved = marker("a", 40.0, -8.0);
        moved.zPriority = 900;
        map.annotations.updateAnnotations({}, {moved}, {});
        // Compares shared pointers, thus identity and not equal contents: a new object with the
        // same values would fail.
        QCOMPARE(map.annotations.annotationsById().at("a"), before);
        QCOMPARE(map.view.viewForAnnotation(before.get()), view);
        QCOMPARE(before->coordinate().latitude, 40.0);
        QCOMPARE(view->zPriority, 900.0f);
        QVERIFY(map.sink.calls.isEmpty());
    }

    // A repeated id can come in a later call or twice in one list. Both ways must end with the
    // last record on the map and nothing left of the first.
    void addReplacesAndKeepsNoOrphan_data()
    {
        QTest::addColumn<bool>("sameCall");
        QTest::newRow("later-call") << false;
        QTest::newRow("twice-in-one-list") << true;
    }

    void addReplacesAndKeepsNoOrphan()
    {
        QFETCH(bool, sameCall);
        TestMap map;
        if (sameCall) {
            // The second "a" stands behind "b", so the replacement has to be found by id and not
            // just by comparing neighbours in the list.
            map.annotations.updateAnnotations({marker("a", 1, 1), marker("b"), marker("a", 2, 2)},
                                              {}, {});
        } else {
            map.annotations.updateAnnotations({marker("a", 1, 1), marker("b")}, {}, {});
            map.annotations.updateAnnotations({marker("a", 2, 2)}, {}, {});
        }
        // Two views remain for three records sent. Three would mean that the replaced "a" is still
        // shown although the controller can no longer reach it by id.
        QCOMPARE(map.view.annotations().size(), std::size_t(2));
        QCOMPARE(map.annotations.annotationsById().at("a")->coordinate().latitude, 2.0);
        // Checks from the map's side that each annotation shown is the very object stored under
        // its id. The cast holds because this test puts nothing but the controller's own
        // annotations on the map.
        for (const auto &a : map.view.annotations())
            QVERIFY(map.annotations.annotationsById().at(static_cast<WeftAnnotation &>(*a).id) == a);
    }

    // Three ways for an icon to be unusable: bytes that are no picture, an image type without
    // bytes, and a symbol name that is not known. The first two share one message.
    void invalidIconChangesNothing_data()
    {
        QTest::addColumn<PlatformAnnotation>("bad");
        QTest::addColumn<QString>("message");
        PlatformAnnotation noImage = image("x");
        noImage.icon.imageBytes = Bytes{1, 2, 3, 4};
        QTest::newRow("bytes-are-no-image") << noImage << "Annotation image bytes could not be decoded.";
        PlatformAnnotation missing = image("x");
        missing.icon.imageBytes.reset();
        QTest::newRow("no-bytes") << missing << "Annotation image bytes could not be decoded.";
        PlatformAnnotation symbol = marker("x");
        symbol.icon.glyphSystemImage = "no.such.symbol";
        QTest::newRow("unknown-symbol") << symbol << "Unknown SF Symbol \"no.such.symbol\".";
    }

    // An update with a bad icon must be refused as a whole. Good records and a removal travel in
    // the same call, so a partial update would show in the count or in the missing "keep".
    void invalidIconChangesNothing()
    {
        QFETCH(PlatformAnnotation, bad);
        QFETCH(QString, message);
        TestMap map;
        map.annotations.updateAnnotations({marker("keep")}, {}, {});
        // The first pass puts the bad record among the additions, the second among the changes,
        // where its id is not on the map. Both use the same map, so the second pass also relies on
        // the first having left "keep" in place.
        for (int asChange = 0; asChange < 2; ++asChange) {
            try {
                if (asChange)
                    map.annotations.updateAnnotations({marker("new")}, {bad}, {"keep"});
                else
                    map.annotations.updateAnnotations({bad, marker("new")}, {}, {"keep"});
                QFAIL("the icon was accepted");
            } catch (const MapKitHostError &error) {
                QCOMPARE(error.code(), u"invalid-icon"_s);
                QCOMPARE(error.message().value_or(QString()), message);
            }
            // One annotation means that "new" was not added and, with the next line, that "keep"
            // was not removed.
            QCOMPARE(map.view.annotations().size(), std::size_t(1));
            QVERIFY(map.annotations.annotationsById().contains("keep"));
        }
    }

    void knownSymbols_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("house") << "house.fill";
        QTest::newRow("star") << "star.fill";
        QTest::newRow("pin") << "mappin";
    }

    // A symbol name must give a path that is not empty and lies within a box of 24 by 24, counted
    // from its top left corner.
    void knownSymbols()
    {
        QFETCH(QString, name);
        PlatformAnnotationIcon icon;
        icon.glyphSystemImage = name.toStdString();
        const AnnotationIcon made = AnnotationIcon::fromRecord(icon);
        QVERIFY(made.glyphImage);
        QVERIFY(!made.glyphImage->path.isEmpty());
        QVERIFY(QRectF(0, 0, 24, 24).contains(made.glyphImage->path.boundingRect()));
    }

    // Size in points is pixels divided by the ratio. The offset moves the view's centre so that
    // the anchor lands on the coordinate: (0.5 - anchor) times the size in each direction.
    void imagePointsAndAnchors_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QPointF>("offset");
        // 40 by 60 pixels at ratio 2 make 20 by 30 points. The anchor (0.5, 1) then gives (0.5 -
        // 0.5) * 20 = 0 across and (0.5 - 1) * 30 = -15 down, which lifts the picture so that its
        // bottom edge touches the coordinate.
        QTest::newRow("ratio-2-bottom-centre") << QSize(40, 60) << 2.0 << QPointF(0.5, 1.0) << QSizeF(20, 30) << QPointF(0, -15);
        QTest::newRow("ratio-2-centre") << QSize(40, 60) << 2.0 << QPointF(0.5, 0.5) << QSizeF(20, 30) << QPointF(0, 0);
        // With the anchor in the corner the centre moves right and down by half the size: 0.5 * 40
        // = 20 and 0.5 * 60 = 30.
        QTest::newRow("top-left") << QSize(40, 60) << 1.0 << QPointF(0, 0) << QSizeF(40, 60) << QPointF(20, 30);
        // From here on the ratio cannot be divided by in a useful way. It is taken as 1, so the
        // points equal the pixels and the offset is (0.5 - 1) * 60 = -30.
        QTest::newRow("ratio-0-counts-as-1") << QSize(40, 60) << 0.0 << QPointF(0.5, 1.0) << QSizeF(40, 60) << QPointF(0, -30);
        QTest::newRow("ratio-negative-counts-as-1") << QSize(40, 60) << -2.0 << QPointF(0.5, 1.0) << QSizeF(40, 60) << QPointF(0, -30);
        QTest::newRow("ratio-nan-counts-as-1") << QSize(40, 60) << std::numeric_limits<double>::quiet_NaN() << QPointF(0.5, 1.0) << QSizeF(40, 60) << QPointF(0, -30);
    }

    void imagePointsAndAnchors()
    {
        QFETCH(QSize, pixels);
        QFETCH(double, ratio);
        QFETCH(QPointF, anchor);
        QFETCH(QSizeF, points);
        QFETCH(QPointF, offset);
        TestMap map;
        auto a = image("img");
        a.icon.imageBytes = pngBytes(pixels);
        a.icon.imagePixelRatio = ratio;
        a.anchorPointX = anchor.x();
        a.anchorPointY = anchor.y();
        map.annotations.updateAnnotations({a}, {}, {});
        const auto *view = map.view.viewForAnnotation(map.annotations.annotationsById().at("img").get());
        QVERIFY(view);
        // Image pins and markers have separate reuse identifiers; markerIgnoresAnchor checks the
        // other one.
        QCOMPARE(view->reuseIdentifier(), WeftMapView::kCustomReuseIdentifier);
        QCOMPARE(view->size(), points);
        QCOMPARE(view->centerOffset, offset);
    }

    // The anchor (0, 0) would push a picture right and down by half its size. A marker keeps an
    // offset of zero, as the anchor applies to pictures alone.
    void markerIgnoresAnchor()
    {
        TestMap map;
        auto a = marker("m");
        a.anchorPointX = 0;
        a.anchorPointY = 0;
        map.annotations.updateAnnotations({a}, {}, {});
        const auto *view = map.view.viewForAnnotation(map.annotations.annotationsById().at("m").get());
        QCOMPARE(view->reuseIdentifier(), WeftMapView::kMarkerReuseIdentifier);
        QCOMPARE(view->centerOffset, QPointF(0, 0));
        QVERIFY(view->canShowCallout);
    }

    // Asks the controller directly for a cluster's view, without letting the map form the cluster.
    // The members are made from records and are not added to the map, since their number is what
    // the balloon shows.
    void clusterView()
    {
        TestMap map;
        std::vector<std::shared_ptr<mapkit::MapAnnotation>> members;
        for (int i = 0; i < 12; ++i)
            members.push_back(WeftAnnotation::fromRecord(marker(std::to_string(i))));
        auto cluster = std::make_shared<mapkit::ClusterAnnotation>(kLisbon, members);
        const auto view = map.annotations.viewForAnnotation(cluster);
        const auto *balloon = dynamic_cast<const mapkit::MarkerAnnotationView *>(view.get());
        QVERIFY(balloon);
        // Twelve members give a text of two digits, so the whole number must be written and not
        // just one character.
        QCOMPARE(balloon->glyphText.value_or(QString()), u"12"_s);
        QCOMPARE(balloon->markerTintColor.value_or(QColor()), QColor(0, 122, 255));
        QVERIFY(!balloon->canShowCallout);
        // Its selection is no annotation's.
        map.annotations.didSelectAnnotationView(*const_cast<mapkit::AnnotationView *>(view.get()));
        // A cluster is made by the map and has no id the host knows, so selecting it must neither
        // call the host nor count as the current selection.
        QVERIFY(map.sink.calls.isEmpty());
        QVERIFY(!map.annotations.currentlySelectedAnnotation());
    }

    // Views of one clustering identifier that would overlap are shown as one cluster.
    void clustersMergeOverlappingViews_data()
    {
        QTest::addColumn<QList<QPointF>>("offsets");    // view points from the centre
        QTest::addColumn<QStringList>("identifiers");   // "" for none; "hidden:x" hides the view
        QTest::addColumn<QList<int>>("clusterSizes");   // ascending
        // Distances in view points: 10 is close enough for two balloons to overlap, 150 is not.
        // The fourth point lies 10 from the third, which makes a second pair.
        const QPointF o(0, 0), near(10, 0), far(150, 0), farNear(160, 0);
        QTest::newRow("two-close-same-identifier") << QList{o, near} << QStringList{u"a"_s, u"a"_s} << QList{2};
        QTest::newRow("different-identifiers") << QList{o, near} << QStringList{u"a"_s, u"b"_s} << QList<int>{};
        QTest::newRow("no-identifier") << QList{o, near} << QStringList{u""_s, u""_s} << QList<int>{};
        QTest::newRow("one-without-identifier") << QList{o, near} << QStringList{u"a"_s, u""_s} << QList<int>{};
        QTest::newRow("far-apart") << QList{o, far} << QStringList{u"a"_s, u"a"_s} << QList<int>{};
        // The hidden pin shares the identifier and lies between the other two, yet the cluster has
        // two members and not three.
        QTest::newRow("hidden-not-merged") << QList{o, near, QPointF(5, 5)} << QStringList{u"a"_s, u"a"_s, u"hidden:a"_s}
                                           << QList{2};
        QTest::newRow("two-groups") << QList{o, near, far, farNear} << QStringList{u"a"_s, u"a"_s, u"a"_s, u"a"_s} << QList{2, 2};
        // The identifiers alternate at 0, 4, 8 and 12 points. The nearest neighbour of each pin
        // has the other identifier, so the grouping must look past it: "a" at 0 and 8, "b" at 4
        // and 12.
        QTest::newRow("two-identifiers-side-by-side")
            << QList{o, QPointF(4, 0), QPointF(8, 0), QPointF(12, 0)} << QStringList{u"a"_s, u"b"_s, u"a"_s, u"b"_s} << QList{2, 2};
        // Pins with identical positions must end in one cluster, not in several small ones.
        QTest::newRow("twelve-on-one-spot") << QList<QPointF>(12, QPointF(3, 3)) << QStringList(12, u"a"_s)
                                            << QList{12};
    }

    // Turns the offsets into pins, adds them in one call and compares the sizes of the clusters
    // that the map formed. Pins left alone do not appear in the list, so an empty list means no
    // merging.
    void clustersMergeOverlappingViews()
    {
        QFETCH(QList<QPointF>, offsets);
        QFETCH(QStringList, identifiers);
        QFETCH(QList<int>, clusterSizes);
        TestMap map;
        map.view.resize(400, 400);
        map.view.setCamera({kLisbon, 6000, 0, 0});
        std::vector<PlatformAnnotation> pins;
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            // Overlap is decided on the screen, so the pins are placed by screen points and
            // converted back to coordinates. Size and camera have to be set by now, or the spacing
            // in points would not hold.
            const auto at = map.view.convertPointToCoordinate(QPointF(200, 200) + offsets[i]);
            PlatformAnnotation pin = marker("p" + std::to_string(i), at.latitude, at.longitude);
            QString identifier = identifiers[i];
            // The prefix is read before it is cut off below; in the other order a hidden pin would
            // be added as a visible one.
            pin.isHidden = identifier.startsWith("hidden:"_L1);
            identifier.remove("hidden:"_L1);
            // An empty string in the table leaves the identifier unset, rather than set to an
            // empty text that pins could share.
            if (!identifier.isEmpty())
                pin.clusteringIdentifier = identifier.toStdString();
            pins.push_back(pin);
        }
        map.annotations.updateAnnotations(pins, {}, {});
        QList<int> sizes;
        for (const auto &cluster : map.view.clusterAnnotations()) {
            sizes << int(cluster->memberAnnotations().size());
            // The cluster shows the host's cluster view: a balloon counting its members.
            const auto *balloon = dynamic_cast<const mapkit::MarkerAnnotationView *>(
                map.view.viewForAnnotation(cluster.get()));
            QVERIFY(balloon);
            QCOMPARE(balloon->glyphText.value_or(QString()), QString::number(cluster->memberAnnotations().size()));
        }
        // The test does not depend on the order in which the map lists its clusters; the table
        // gives the sizes in ascending order.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, clusterSizes);
    }

    // The hit index must find what a walk over every view finds: the topmost view whose frame
    // holds the click, also for large views whose point lies far from the click.
    void hitTestMatchesWalkOverAllViews_data()
    {
        // The camera distance changes how far apart the coordinates of the pins are, while their
        // positions on the screen stay spread over the same area.
        QTest::addColumn<double>("distance");
        QTest::newRow("street") << 600.0;
        QTest::newRow("city") << 6000.0;
        QTest::newRow("world") << 20'000'000.0;
    }

    // Compares annotationViewAt with a plain search through the views for 600 random clicks among
    // 400 pins, with sizes, priorities and visibility mixed.
    void hitTestMatchesWalkOverAllViews()
    {
        QFETCH(double, distance);
        TestMap map;
        map.view.resize(400, 300);
        map.view.setCamera({kLisbon, distance, 0, 0});
        // The seed is fixed, so the same pins and clicks come back on a repeated run and a failure
        // can be reproduced.
        QRandomGenerator random(5);
        std::vector<PlatformAnnotation> pins;
        for (int i = 0; i < 400; ++i) {
            // Points run from -40 to 440 across and from -40 to 340 down, beyond the view of 400
            // by 300. Pins whose point lies outside can still reach into the view with their
            // frame.
            const auto at = map.view.convertPointToCoordinate(
                QPointF(random.bounded(480.0) - 40, random.bounded(380.0) - 40));
            PlatformAnnotation pin = i % 25 == 0 ? image("big" + std::to_string(i)) : marker("p" + std::to_string(i));
            pin.coordinate = toPlatformCoordinate(at);
            if (i % 25 == 0) {
                // i / 25 runs from 0 to 15, so the pictures grow from 20 by 16 to 140 by 166
                // points. The large ones cover clicks far from their own coordinate, which a
                // search limited to nearby points would miss.
                pin.icon.imageBytes = pngBytes({20 + 8 * (i / 25), 16 + 10 * (i / 25)});
                pin.icon.imagePixelRatio = 1.0;
            }
            // Four priorities for 400 pins produce many ties, so the index must also agree with
            // the map's order among equals.
            pin.zPriority = random.bounded(4);
            pin.isHidden = i % 17 == 0;
            pins.push_back(pin);
        }
        map.annotations.updateAnnotations(pins, {}, {});
        // The list runs from the bottom to the top, which is what the search below builds on.
        const auto byPriority = map.view.weftAnnotationsByZPriority();
        for (int click = 0; click < 600; ++click) {
            const QPointF point(random.bounded(400.0), random.bounded(300.0));
            const mapkit::AnnotationView *expected = nullptr;
            // A later match overwrites an earlier one, so the last view that contains the point is
            // the topmost. Hidden views are passed over, and without a match the expected result
            // stays null.
            for (const auto &annotation : byPriority) {
                const auto *view = map.view.viewForAnnotation(annotation.get());
                if (!view->hidden && view->frameAt(map.view.convertCoordinateToPoint(annotation->coordinate())).contains(point))
                    expected = view;
            }
            QCOMPARE(map.view.annotationViewAt(point), expected);
        }
    }

    // Near the antimeridian, pins and shapes across it are shown beside the camera, not a world
    // away; a click finds them there.
    void shownBesideCameraAcrossAntimeridian_data()
    {
        // In the first two rows the longitudes differ by 359.96 as numbers but the places are 0.04
        // degrees apart. The last row has both on one side, as a check that the ordinary case is
        // unchanged.
        QTest::addColumn<double>("cameraLongitude");
        QTest::addColumn<double>("pinLongitude");
        QTest::addColumn<bool>("eastOfCamera");
        QTest::newRow("camera-east-pin-west") << 179.98 << -179.98 << true;
        QTest::newRow("camera-west-pin-east") << -179.98 << 179.98 << false;
        QTest::newRow("same-side") << 179.95 << 179.99 << true;
    }

    // Follows a place across the line through projection, painting, hit testing and back to a
    // coordinate, as these must agree on which side of the camera it stands.
    void shownBesideCameraAcrossAntimeridian()
    {
        QFETCH(double, cameraLongitude);
        QFETCH(double, pinLongitude);
        QFETCH(bool, eastOfCamera);
        TestMap map;
        map.view.resize(400, 300);
        map.view.setCamera({{-17.0, cameraLongitude}, 20000, 0, 0});
        const QPointF at = map.view.convertCoordinateToPoint({-17.0, pinLongitude});
        QVERIFY2(QRectF(0, 0, 400, 300).contains(at), qPrintable(u"%1,%2"_s.arg(at.x()).arg(at.y())));
        // 200 is the middle of the view's width. Being inside the view is not enough: the place
        // must also be on the correct side of the camera.
        QCOMPARE(at.x() > 200, eastOfCamera);

        PlatformCircle circle;
        circle.id = "c";
        circle.center = toPlatformCoordinate({-17.0, pinLongitude});
        circle.radius = 400;
        circle.fillColorArgb = 0xffff00ff;
        map.overlays.updateCircles({circle}, {}, {});
        auto pin = image("pin");
        pin.coordinate = toPlatformCoordinate({-17.0, pinLongitude});
        pin.icon.imageBytes = pngBytes({10, 10}, Qt::cyan);
        pin.icon.imagePixelRatio = 1.0;
        // Centres the picture on the coordinate from top to bottom, so that it reaches 5 points up
        // and down from it and the circle shows beyond.
        pin.anchorPointY = 0.5;
        map.annotations.updateAnnotations({pin}, {}, {});

        const QImage picture = map.view.grab().toImage();
        // The pin covers the circle at their common centre. Eight points further down lies past
        // the pin's half height of 5, so the circle's colour must show there.
        QCOMPARE(picture.pixelColor(at.toPoint()), QColor(Qt::cyan));
        QCOMPARE(picture.pixelColor((at + QPointF(0, 8)).toPoint()), QColor(Qt::magenta));
        const auto *hit = map.view.annotationViewAt(at);
        QVERIFY(hit);
        QCOMPARE(hit, map.view.viewForAnnotation(map.annotations.annotationsById().at("pin").get()));
        // The click's coordinate is a coordinate of the world, not past 180 degrees.
        const mapkit::Coordinate clicked = map.view.convertPointToCoordinate(at);
        QVERIFY(clicked.isValid());
        // For the first row the result must be -179.98 and not 180.02, which names the same place
        // but is out of range.
        QVERIFY(std::abs(clicked.longitude - pinLongitude) < 1e-6);
    }

    // The user's dot stands where the source says, whatever was set first.
    void userLocationShownWhereSourceSays_data()
    {
        // The words are steps carried out from left to right: give the source a location, hand the
        // source to the view, and switch the dot on. They come in three orders.
        QTest::addColumn<QString>("order");
        QTest::newRow("source-knows-before-shown") << u"locate source show"_s;
        QTest::newRow("shown-before-source-set") << u"locate show source"_s;
        QTest::newRow("location-arrives-later") << u"source show locate"_s;
    }

    // Whichever step comes last must bring up the dot, so the view has to take an existing
    // location when it gets the source or is told to show it, and also has to follow a later one.
    void userLocationShownWhereSourceSays()
    {
        QFETCH(QString, order);
        TestMap map;
        map.view.resize(300, 300);
        map.view.setCamera({kLisbon, 6000, 0, 0});
        mapkit::FakeUserLocationSource source;
        const mapkit::Coordinate here{38.7150, -9.1300};
        for (const QString &step : order.split(u' ')) {
            if (step == "locate"_L1)
                source.setLocation(here);
            else if (step == "source"_L1)
                map.view.setUserLocationSource(&source);
            else
                map.view.setShowsUserLocation(true);
        }
        const mapkit::AnnotationView *dot = map.view.annotationViewAt(map.view.convertCoordinateToPoint(here));
        QVERIFY(dot);
        // Finding a view at the point is not enough; it has to belong to the user's location.
        QVERIFY(dynamic_cast<const mapkit::UserLocationAnnotation *>(dot->annotation().get()));
        QCOMPARE(dot->annotation()->coordinate(), here);
    }

    // Follows one cluster through its life on a single map: clicked, selected, panned, dissolved
    // by zooming in, formed again without a selected member and broken up by a removal. Each stage
    // starts from the state the one before left behind.
    void clusterStandsForItsMembers()
    {
        TestMap map;
        map.view.resize(400, 400);
        map.view.setCamera({kLisbon, 6000, 0, 0});
        std::vector<PlatformAnnotation> pins;
        for (int i = 0; i < 3; ++i) {
            // The points are 200, 204 and 208 across, close enough to overlap. Their middle is
            // 204, which is where the click below aims.
            const auto at = map.view.convertPointToCoordinate(QPointF(200 + 4 * i, 200));
            PlatformAnnotation pin = marker("p" + std::to_string(i), at.latitude, at.longitude);
            pin.clusteringIdentifier = "stops";
            pins.push_back(pin);
        }
        map.annotations.updateAnnotations(pins, {}, {});
        QCOMPARE(map.view.clusterAnnotations().size(), std::size_t(1));

        // A click there finds the cluster, not a member, and selecting it sends nothing.
        const QPointF onBalloon(204, 185);
        // The click goes 15 points above the pins' own height, because the balloon stands above
        // the place it marks.
        mapkit::AnnotationView *hit = map.view.annotationViewAt(onBalloon);
        QVERIFY(hit);
        QVERIFY(dynamic_cast<const mapkit::ClusterAnnotation *>(hit->annotation().get()));
        // Selects through the view and not through the controller, as a click would, so the
        // delegate path has to recognise that a cluster is not one of the host's annotations.
        map.view.selectAnnotation(hit->annotation());
        QVERIFY(map.sink.calls.isEmpty());
        QVERIFY(!map.annotations.currentlySelectedAnnotation());
        // A pan keeps the cluster and its selection.
        map.view.setCamera({map.view.convertPointToCoordinate({220, 200}), 6000, 0, 0});
        // Compares pointers: after the pan the cluster must be the same object, since a newly made
        // one with the same members would have lost the selection.
        QCOMPARE(map.view.clusterAnnotations().front(), hit->annotation());
        QCOMPARE(map.view.selectedAnnotations().size(), std::size_t(1));

        // Close enough to tell them apart, the pins stand alone again.
        map.view.setCamera({kLisbon, 300, 0, 0});
        // Once the cluster is gone its selection must go too, or the view would keep a selected
        // annotation that is no longer on the map.
        QVERIFY(map.view.clusterAnnotations().empty());
        QVERIFY(map.view.selectedAnnotations().empty());

        // Back out, a selected member stays out of the cluster, which keeps the other two.
        map.view.setCamera({kLisbon, 6000, 0, 0});
        // Selecting "p1" takes the middle pin out. "p0" and "p2" are 8 points apart and still
        // overlap, so the cluster remains with two members.
        QVERIFY(map.annotations.selectAnnotation("p1"));
        // The earlier selection of the cluster and its end have left no trace here, so this is the
        // first call the host gets.
        QCOMPARE(map.sink.calls, QStringList{u"select p1"_s});
        const auto clusters = map.view.clusterAnnotations();
        QCOMPARE(clusters.size(), std::size_t(1));
        QCOMPARE(clusters.front()->memberAnnotations().size(), std::size_t(2));
        // Removing a member breaks up a cluster of two.
        map.annotations.updateAnnotations({}, {}, {"p0"});
        // With "p0" removed and "p1" selected, "p2" has nothing left to merge with, and a cluster
        // of one is not kept.
        QVERIFY(map.view.clusterAnnotations().empty());
    }

    // Drags a pin with real mouse events and checks the calls to the host and the new coordinate;
    // afterwards it feeds drag states straight to the controller for the cases the mouse did not
    // produce.
    void dragSendsStartAndEnd()
    {
        TestMap map;
        map.view.resize(400, 400);
        map.view.setCamera({kLisbon, 6000, 0, 0});
        // Keeps press-and-hold from stepping in while the events are sent, so it is the movement
        // that starts the drag.
        map.view.setPressAndHoldInterval(100000);
        auto a = marker("d");
        a.isDraggable = true;
        map.annotations.updateAnnotations({a}, {}, {});
        // Grabs the balloon 20 points above the coordinate it points at, within the view's frame.
        const QPointF pin = map.view.convertCoordinateToPoint(kLisbon) - QPointF(0, 20);
        const auto send = [&](QEvent::Type type, QPointF p) {
            // Qt reports the buttons that are down after the event, hence none for the release,
            // while the button that caused it is still named. For the moves the left button stays
            // down, or they would not count as a drag.
            QMouseEvent e(type, p, map.view.mapToGlobal(p), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(&map.view, &e);
        };
        send(QEvent::MouseButtonPress, pin);
        send(QEvent::MouseMove, pin + QPointF(30, 0));
        send(QEvent::MouseMove, pin + QPointF(60, 10));
        send(QEvent::MouseButtonRelease, pin + QPointF(60, 10));
        // Two moves were sent but the host hears just the start and the end.
        QCOMPARE(map.sink.calls, QStringList({u"dragStart d"_s, u"dragEnd d"_s}));
        const QPointF now = map.view.convertCoordinateToPoint(
            map.annotations.annotationsById().at("d")->coordinate());
        // The pin must move by as much as the mouse did, (60, 10), and not jump to the mouse: the
        // 20 points between the grabbed spot and the coordinate are kept. Half a point is allowed
        // for the conversions.
        QVERIFY(QLineF(now, map.view.convertCoordinateToPoint(kLisbon) + QPointF(60, 10)).length() < 0.5);

        // A cancelled drag ends too; the other states send nothing.
        map.sink.calls.clear();
        auto *view = map.view.viewForAnnotation(map.annotations.annotationsById().at("d").get());
        // The arguments are the new state and then the previous one. Of these three changes the
        // one to Canceling reports the end, and the step from there to None must not report it
        // again.
        map.annotations.didChangeDragState(*view, mapkit::DragState::Dragging, mapkit::DragState::Starting);
        map.annotations.didChangeDragState(*view, mapkit::DragState::Canceling, mapkit::DragState::Dragging);
        map.annotations.didChangeDragState(*view, mapkit::DragState::None, mapkit::DragState::Canceling);
        QCOMPARE(map.sink.calls, QStringList{u"dragEnd d"_s});
    }

    // Looks at the painted picture and not at a flag. The pin is centred on the middle of a view
    // of 200 by 200, so the pixel (100, 100) is its colour while it is shown.
    void hiddenAnnotationsAreNotPainted()
    {
        TestMap map;
        map.view.resize(200, 200);
        map.view.setCamera({kLisbon, 6000, 0, 0});
        auto a = image("img");
        a.icon.imageBytes = pngBytes({30, 30}, Qt::magenta);
        a.icon.imagePixelRatio = 1.0;
        a.anchorPointY = 0.5;
        map.annotations.updateAnnotations({a}, {}, {});
        // Without this check of the visible pin, the one below could pass simply because the pin
        // was painted elsewhere.
        QImage shown = map.view.grab().toImage();
        QCOMPARE(shown.pixelColor(100, 100), QColor(Qt::magenta));
        a.isHidden = true;
        map.annotations.updateAnnotations({}, {a}, {});
        QImage hidden = map.view.grab().toImage();
        QVERIFY(hidden.pixelColor(100, 100) != QColor(Qt::magenta));
    }

    // Equality compares the contents of two objects made from separate records. The clustering
    // identifier belongs to it, so a change of that alone is seen as a change.
    void equality()
    {
        const auto a = WeftAnnotation::fromRecord(marker("a"));
        auto record = marker("a");
        QVERIFY(a->isEqual(*WeftAnnotation::fromRecord(record)));
        record.alpha = std::numeric_limits<double>::quiet_NaN();
        const auto nan = WeftAnnotation::fromRecord(record);
        // NaN is unequal to itself and the comparison lets that through, so an object with such a
        // value does not even equal itself. Code that skips equal records will thus treat this one
        // as changed.
        QVERIFY(!nan->isEqual(*nan));
        record = marker("a");
        record.clusteringIdentifier = "c";
        QVERIFY(!a->isEqual(*WeftAnnotation::fromRecord(record)));
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in a source file and its generated code must see that
// definition.
QTEST_MAIN(TestAnnotations)
#include "tst_annotations.moc"
