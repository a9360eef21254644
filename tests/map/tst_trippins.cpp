// Trip pin resolution: reading coordinates from records, the pins and centre of a trip, geocoding
// stops by name with the trip's US-state hint, and pin ids made unique.

#include "app/core/testing/taskresult.h"
#include "app/mapsearch.h"
#include "app/screens/map/trippins.h"
#include "maptest.h"

using engine::Value;

// Checks how trip records become map pins by running the resolver against a scripted map host and
// comparing both what comes back and what was asked. Each test starts with a new harness and host.
// It scripts the host's answers first, then resolve() swaps in a fixture and runs the task to its
// end, and only after that are the pins, labels and recorded calls read. The coordinate reader and
// the id suffixes are tested directly, without the host. The expected call lists are ordered, so a
// lookup that is added, dropped or moved fails a test even when the pins are right.
Q_DECLARE_METATYPE(Json)

namespace {

// Puts a pin on one line, so that a failed comparison shows it whole. A missing subtitle prints as
// "-", which keeps it apart from an empty one. QString::number keeps six significant digits by
// default, so 38.7223 prints in full but a change in a seventh digit would not show.
QString pinText(const TripPin &pin)
{
    return pin.id + QLatin1Char('|') + pin.kind + QLatin1Char('|') + pin.title + QLatin1Char('|')
        + pin.subtitle.value_or(QStringLiteral("-")) + QLatin1Char('|') + QString::number(pin.lat) + QLatin1Char(',')
        + QString::number(pin.lng);
}

QStringList pinTexts(const TripPins &found)
{
    QStringList out;
    for (const TripPin &pin : found.pins)
        out.append(pinText(pin));
    return out;
}

} // namespace

class TripPinsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ItineraryHarness> m_h;
    std::unique_ptr<FakeMapSearchHost> m_host;

    // The host's answer function must be set before this call, since the lookups happen while the
    // task runs. QVERIFY cannot be used in a function that returns a value, so an unfinished task
    // ends the whole run through qFatal instead of letting an empty result be dereferenced.
    TripPins resolve(const QString &fixture)
    {
        m_h->source->replace(mapFixture(fixture));
        auto result = runTask(resolveTripPins(m_h->context(), &m_host->messenger));
        if (!result.value)
            qFatal("resolution did not finish");
        return *result.value;
    }

private Q_SLOTS:
    void init()
    {
        m_h = std::make_unique<ItineraryHarness>(Json::object());
        m_host = std::make_unique<FakeMapSearchHost>();
        // The last error is static and outlives the harness, so without this reset one test's
        // failure could be seen by the next.
        MapSearch::setLastError(std::nullopt);
    }
    void cleanup()
    {
        m_host.reset();
        m_h.reset();
    }

    // In rows where nothing is found, the last two columns are only fillers and are never
    // compared.
    void coordinates_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::newRow("numbers") << Json{{"lat", 38.7}, {"lng", -9.1}} << true << 38.7 << -9.1;
        // Zero for both numbers means no position was set. The next row shows that a single zero
        // is still a real coordinate.
        QTest::newRow("null-island-is-none") << Json{{"lat", 0}, {"lng", 0}} << false << 0.0 << 0.0;
        QTest::newRow("zero-latitude-alone-is-fine") << Json{{"lat", 0}, {"lng", 10}} << true << 0.0 << 10.0;
        QTest::newRow("latitude-95-is-none") << Json{{"latitude", 95}, {"lng", 10}} << false << 0.0 << 0.0;
        QTest::newRow("bounds-included") << Json{{"lat", -90}, {"lng", 180}} << true << -90.0 << 180.0;
        QTest::newRow("longitude-past-180") << Json{{"lat", 1}, {"lng", 180.5}} << false << 0.0 << 0.0;
        QTest::newRow("nan-text-is-none") << Json{{"lat", "NaN"}, {"lng", 10}} << false << 0.0 << 0.0;
        // Numbers written as text are trimmed and parsed, so " -105 " reads as -105.
        QTest::newRow("numeric-text") << Json{{"lat", "40.1"}, {"lng", " -105 "}} << true << 40.1 << -105.0;
        QTest::newRow("lon-read") << Json{{"lat", 1.5}, {"lon", 2.5}} << true << 1.5 << 2.5;
        QTest::newRow("lng-before-lon") << Json{{"lat", 1.5}, {"lon", 9}, {"lng", 2.5}} << true << 1.5 << 2.5;
        // A null counts as an absent key, so the longer name is tried next.
        QTest::newRow("null-lat-falls-back") << Json{{"lat", nullptr}, {"latitude", 3.5}, {"longitude", 4.5}} << true << 3.5 << 4.5;
        QTest::newRow("lat-wins-over-latitude") << Json{{"lat", 5}, {"latitude", 6}, {"lng", 7}} << true << 5.0 << 7.0;
        // A key that is present but unreadable ends the search: "north" gives no position although
        // latitude 6 stands beside it. Only an absent or null value moves on to the other name.
        QTest::newRow("unreadable-lat-does-not-fall-back")
            << Json{{"lat", "north"}, {"latitude", 6}, {"lng", 7}} << false << 0.0 << 0.0;
        // A boolean must not be converted to the number 1, which would be a valid latitude.
        QTest::newRow("bool-is-none") << Json{{"lat", true}, {"lng", 7}} << false << 0.0 << 0.0;
        QTest::newRow("missing-longitude") << Json{{"lat", 5}} << false << 0.0 << 0.0;
        QTest::newRow("not-a-map") << Json::array({1, 2}) << false << 0.0 << 0.0;
    }
    void coordinates()
    {
        QFETCH(Json, record);
        QFETCH(bool, found);
        const auto position = coordsOf(record);
        QCOMPARE(position.has_value(), found);
        if (found) {
            QFETCH(double, lat);
            QFETCH(double, lng);
            QCOMPARE(position->first, lat);
            QCOMPARE(position->second, lng);
        }
    }

    void repeatedIdsGetSuffixes()
    {
        // The first repeat of "a" comes before the pin that owns "a#2", so comparing only with
        // earlier pins would hand out that id twice. The ids already in use have to be known
        // before any pin is renamed. First holders keep their id, and suffixes start at 2.
        std::vector<TripPin> pins{{QStringLiteral("a"), {}, {}, {}, 0, 0},
                                  {QStringLiteral("a"), {}, {}, {}, 0, 0},
                                  {QStringLiteral("a#2"), {}, {}, {}, 0, 0},
                                  {QStringLiteral("b"), {}, {}, {}, 0, 0},
                                  {QStringLiteral("a"), {}, {}, {}, 0, 0}};
        makePinIdsUnique(pins);
        QStringList ids;
        for (const TripPin &pin : pins)
            ids.append(pin.id);
        // "a#2" is some pin's own id, so the first repeat skips it.
        QCOMPARE(ids, QStringList({QStringLiteral("a"), QStringLiteral("a#3"), QStringLiteral("a#2"), QStringLiteral("b"),
                                   QStringLiteral("a#4")}));
    }

    void pinsOfATrip()
    {
        // The host gives Porto for any geocode query and an area only for Lisbon's latitude.
        // Sintra's reverse lookup gets an empty Value, which is why stop 32 ends without a label
        // below.
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            if (call.method == u"geocode")
                return Value::list({placeValue("Porto", 41.1579, -8.6291, {{"locality", "Porto"}})});
            if (call.method == u"reverseGeocode" && FakeMapSearchHost::text(call, "latitude") == u"38.7223")
                return areaValue("Lisboa", "Lisbon District");
            return Value();
        };
        const TripPins found = resolve(QStringLiteral("portugal.json"));
        // Pins come out grouped as stops, then stays, then activities. The kind is part of the id,
        // so a stop and a stay with the same number do not collide.
        QCOMPARE(pinTexts(found),
                 QStringList({QStringLiteral("trip-location-31|Stop|Lisbon|Jun 5, 2027 \u2192 Jun 8, 2027|38.7223,-9.1393"),
                              QStringLiteral("trip-location-32|Stop|Sintra|Jun 9, 2027 \u2192 Jun 10, 2027|38.8029,-9.3817"),
                              QStringLiteral("trip-location-33|Stop|Porto|Jun 11, 2027 \u2192 Jun 13, 2027|41.1579,-8.6291"),
                              QStringLiteral("trip-stay-51|Stay|Casa do Largo|Largo do Carmo 1|38.7115,-9.1413"),
                              QStringLiteral("trip-stay-1|Stay|Sintra cottage|Short-term rental|38.79,-9.39"),
                              QStringLiteral("trip-activity-61|Activity|Tram 28|Martim Moniz|38.7166,-9.1361"),
                              QStringLiteral("trip-activity-62|Activity|Pena Palace|Jun 9, 2027|38.7876,-9.3906"),
                              QStringLiteral("trip-activity-63|Activity|Activity|-|41.14,-8.61")}));
        // Stops with coordinates are only looked up; Porto is found by its place text, biased
        // toward Lisbon, the first placed stop.
        QCOMPARE(m_host->calls, QStringList({QStringLiteral("reverseGeocode(38.7223,-9.1393)"),
                                             QStringLiteral("reverseGeocode(38.8029,-9.3817)"),
                                             QStringLiteral("geocode(Porto, Portugal)"),
                                             QStringLiteral("reverseGeocode(41.1579,-8.6291)")}));
        // The received calls run parallel to the text list, so index 2 is the Porto query. Its
        // bias travels in separate arguments that the text form leaves out, hence the extra
        // checks.
        const engine::MethodCall &geocode = m_host->received.at(2);
        QCOMPARE(FakeMapSearchHost::text(geocode, "latitude"), QStringLiteral("38.7223"));
        QCOMPARE(FakeMapSearchHost::text(geocode, "longitude"), QStringLiteral("-9.1393"));

        // The centre is the first stop, and that stop is also the selected one. Its label joins
        // the stop's name to the area found by the reverse lookup, giving "Lisbon, Lisboa".
        QCOMPARE(found.center->latitude(), 38.7223);
        QCOMPARE(found.selectedStopId, std::optional<qint64>(31));
        QCOMPARE(found.centerLabel, QStringLiteral("Lisbon, Lisboa"));
        QCOMPARE(found.stopLabels.at(33), QStringLiteral("Porto"));
        QVERIFY(!found.stopLabels.count(32));
        // Only a position found by name is reported here. Stops 31 and 32 carry their own
        // coordinates and stay out, which leaves stop 33 alone.
        QCOMPARE(found.stopCoords.size(), std::size_t(1));
        QCOMPARE(found.stopCoords.at(33).longitude(), -8.6291);
    }

    void coloradoHintQualifiesGeocoding()
    {
        // The wrong Vail is listed first, so taking the first result blindly would put the pin at
        // latitude 32. Aspen is answered only for the plain query, which forces the second attempt
        // without the state.
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            const QString query = FakeMapSearchHost::query(call);
            if (call.method == u"geocode" && query == u"Vail, Colorado")
                return Value::list({placeValue("Vail", 32.0, -110.7, {{"administrativeArea", "AZ"}}),
                                    placeValue("Vail", 39.64, -106.37, {{"locality", "Vail"}})});
            if (call.method == u"geocode" && query == u"Aspen")
                return Value::list({placeValue("Aspen", 47.0, -120.0, {{"administrativeArea", "WA"}})});
            if (call.method == u"reverseGeocode" && FakeMapSearchHost::text(call, "latitude") == u"39.64")
                return areaValue("Vail", "CO");
            return Value();
        };
        const TripPins found = resolve(QStringLiteral("colorado.json"));
        QCOMPARE(m_host->calls,
                 QStringList({QStringLiteral("reverseGeocode(39.7392,-104.99)"),
                              QStringLiteral("geocode(Vail, Colorado)"),
                              // The Arizona Vail is passed over for the one in the hinted state.
                              QStringLiteral("reverseGeocode(32,-110.7)"), QStringLiteral("reverseGeocode(39.64,-106.37)"),
                              // Aspen's latitude of 95 is no position: found by name, the plain
                              // query after the qualified one finds nothing, and with no result in
                              // Colorado the first is taken and looked up once more.
                              QStringLiteral("geocode(Aspen, Colorado)"), QStringLiteral("geocode(Aspen)"),
                              QStringLiteral("reverseGeocode(47,-120)"), QStringLiteral("reverseGeocode(47,-120)")}));
        // State codes are written out in labels: CO becomes Colorado and WA becomes Washington.
        // Aspen's state comes from the geocoded place itself, because its reverse lookups return
        // nothing.
        QCOMPARE(found.stopLabels.at(32), QStringLiteral("Vail, Colorado"));
        QCOMPARE(found.stopLabels.at(33), QStringLiteral("Aspen, Washington"));
        QCOMPARE(found.pins.at(1).lat, 39.64);
        // The pin takes the geocoded latitude, not the 95 stored in the record.
        QCOMPARE(found.pins.at(2).lat, 47.0);
        // The reverse lookup for the centre got an empty Value, so the name stands without an
        // area.
        QCOMPARE(found.centerLabel, QStringLiteral("Denver"));
    }

    void stayOnlyTrip()
    {
        // No answers are scripted here, so neither stop is placed and neither gets a pin. The
        // centre then falls to the stay, and with no stop behind it there is no selected stop.
        const TripPins found = resolve(QStringLiteral("stayonly.json"));
        QCOMPARE(pinTexts(found), QStringList({QStringLiteral("trip-stay-51|Stay|Cabin|Staying with family|39.64,-106.37")}));
        // The stop at (0, 0) is looked up by name, like the one without coordinates.
        QCOMPARE(m_host->calls, QStringList({QStringLiteral("geocode(Nowhere A)"), QStringLiteral("geocode(Nowhere B)")}));
        QCOMPARE(found.center->longitude(), -106.37);
        QCOMPARE(found.centerLabel, QStringLiteral("Cabin"));
        QCOMPARE(found.selectedStopId, std::nullopt);
    }

    void sharedIdsAndTheCentreTakenOver()
    {
        const TripPins found = resolve(QStringLiteral("sharedids.json"));
        QStringList ids;
        for (const TripPin &pin : found.pins)
            ids.append(pin.id);
        // Suffixes are counted for each base id: the stops reach "#3" while the stays start again
        // at "#2".
        QCOMPARE(ids, QStringList({QStringLiteral("trip-location-0"), QStringLiteral("trip-location-0#2"),
                                   QStringLiteral("trip-location-0#3"), QStringLiteral("trip-stay-0"),
                                   QStringLiteral("trip-stay-0#2")}));
        // The second stop lies exactly at the centre and takes its label over.
        QCOMPARE(found.centerLabel, QStringLiteral("Second"));
        QCOMPARE(found.selectedStopId, std::optional<qint64>(0));
    }

    void nothingPlaceable()
    {
        m_h->source->replace(Json{{"trip", {{"name", "Empty"}}}});
        // The resolver must also finish with a null messenger. This trip has nothing to place, so
        // the result is complete but empty: no pins, no centre and a general label in place of a
        // name.
        const auto result = runTask(resolveTripPins(m_h->context(), nullptr));
        QVERIFY(result.value);
        QVERIFY(result.value->pins.empty());
        QVERIFY(!result.value->center);
        QCOMPARE(result.value->centerLabel, QStringLiteral("this area"));
    }
};

QTEST_MAIN(TripPinsTest)
#include "tst_trippins.moc"
