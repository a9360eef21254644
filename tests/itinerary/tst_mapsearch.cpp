// The map-search client: the arguments it sends, how it reads places, and the failure texts it
// leaves in lastError when the host refuses or is missing.

#include "app/core/testing/taskresult.h"
#include "app/mapsearch.h"
#include "engine/binarymessenger.h"
#include "engine/channelerrors.h"
#include "engine/methodchannel.h"
#include "engine/value.h"

#include <QtTest>

#include <functional>

using engine::Value;

namespace {

// These tests drive MapSearch over an in-memory messenger, with m_host standing in for the device
// side of the "travel/mapsearch" channel. init() gives each test a new messenger, host and call
// log, and clears the shared lastError text. Once a test calls serve(), each call is logged in
// m_calls and then answered by whatever m_answer holds at that moment. A test that skips serve()
// leaves the channel without a handler, which is how the "not available" texts are produced.
// runTask() turns a finished task into a value or an error, so a handled failure shows as an empty
// value plus a text in lastError.
Value str(const char *text)
{
    return Value(text);
}

Value record(std::initializer_list<std::pair<Value, Value>> entries)
{
    return Value::map(entries);
}

} // namespace

class MapSearchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<engine::MethodChannel> m_host;
    // Calls in the order they arrived, so at(0) is the first since init(). It stays empty when a
    // test does not use serve().
    QList<engine::MethodCall> m_calls;
    // Read anew on each call, so a test can swap the answer between two calls without serving
    // again.
    std::function<void(const engine::MethodCall &, const engine::MethodResult &)> m_answer;

    // Serves the channel the way the host would, answering with m_answer.
    void serve()
    {
        m_host->setMethodCallHandler([this](const engine::MethodCall &call, const engine::MethodResult &result) {
            // The call is logged before it is answered, so it is on record by the time the waiting
            // task can continue.
            m_calls.append(call);
            m_answer(call, result);
        });
    }

    // The reply is captured by value and repeated for each call until another answer is set.
    void answerWith(Value reply)
    {
        m_answer = [reply](const engine::MethodCall &, const engine::MethodResult &result) { result.success(reply); };
    }

    // The tests dereference the result without checking it, so ask only for keys the call is known
    // to carry; argumentKeys() is the way to test for absence.
    const Value *argument(int call, const char *key) const { return m_calls.at(call).arguments.find(Value(key)); }

    // Keeps the order in which the argument map yields its entries, so comparing with a list pins
    // the order as well as the presence of each key. It expects a map with text keys, since
    // neither is checked before the dereference.
    QStringList argumentKeys(int call) const
    {
        QStringList keys;
        for (const auto &[key, value] : *m_calls.at(call).arguments.asMap())
            keys.append(QString::fromUtf8(*key.asString()));
        return keys;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row.
    void init()
    {
        m_messenger = std::make_unique<engine::BinaryMessenger>();
        m_host = std::make_unique<engine::MethodChannel>(QStringLiteral("travel/mapsearch"), *m_messenger);
        m_calls.clear();
        // An empty list reads as "no places", so tests that look only at the arguments can serve
        // without choosing an answer.
        answerWith(Value(engine::ValueList{}));
        // lastError belongs to no instance, so a text left by one test would otherwise be seen by
        // the next.
        MapSearch::setLastError(std::nullopt);
    }

    // Covers no coordinates, longitude alone, and both. A lone longitude is still sent, but
    // radiusMeters goes along only when the point is complete.
    void geocodeSendsTheBiasOnlyWhenGiven()
    {
        serve();
        runTask(MapSearch::geocode(m_messenger.get(), QStringLiteral("Vail")));
        runTask(MapSearch::geocode(m_messenger.get(), QStringLiteral("Vail"), std::nullopt, -106.37));
        runTask(MapSearch::geocode(m_messenger.get(), QStringLiteral("Vail"), 39.64, -106.37));
        QCOMPARE(m_calls.size(), 3);
        QCOMPARE(m_calls.at(0).method, QStringLiteral("geocode"));
        QCOMPARE(argumentKeys(0), QStringList({QStringLiteral("query")}));
        QCOMPARE(*argument(0, "query"), str("Vail"));
        QCOMPARE(argumentKeys(1), QStringList({QStringLiteral("query"), QStringLiteral("longitude")}));
        QCOMPARE(argumentKeys(2), QStringList({QStringLiteral("query"), QStringLiteral("latitude"),
                                               QStringLiteral("longitude"), QStringLiteral("radiusMeters")}));
        // Coordinates and radius always travel as doubles.
        QVERIFY(argument(2, "radiusMeters")->isDouble());
        // No radius was passed, so this is the default for geocoding; localSearch has a smaller
        // one, 8000.
        QCOMPARE(*argument(2, "radiusMeters")->asDouble(), 150000.0);
        QCOMPARE(*argument(2, "latitude")->asDouble(), 39.64);
    }

    void localSearchSendsPointAndRadius()
    {
        serve();
        // The coordinates are written as integers on purpose: the checks below expect them to
        // arrive as doubles, -105 as -105.0.
        runTask(MapSearch::localSearch(m_messenger.get(), QStringLiteral("things to do"), 40, -105));
        QCOMPARE(m_calls.at(0).method, QStringLiteral("localSearch"));
        QCOMPARE(argumentKeys(0), QStringList({QStringLiteral("query"), QStringLiteral("latitude"),
                                               QStringLiteral("longitude"), QStringLiteral("radiusMeters")}));
        QVERIFY(argument(0, "latitude")->isDouble());
        QCOMPARE(*argument(0, "longitude")->asDouble(), -105.0);
        QCOMPARE(*argument(0, "radiusMeters")->asDouble(), 8000.0);
    }

    // Five entries go in and three places come out. The bare text is not a map, and "Null Island"
    // is dropped because both its coordinates are 0.
    void placesAreReadInOrder()
    {
        answerWith(Value::list({
            record({{str("name"), str("")}, {str("latitude"), str("40.1")}, {str("lng"), Value(int32_t(-105))}}),
            str("not a place"),
            record({{str("name"), str("Null Island")}, {str("lat"), Value(0.0)}, {str("lng"), Value(0.0)}}),
            record({{str("name"), str("Gulf")}, {str("lat"), Value(0.0)}, {str("longitude"), Value(10.0)},
                    {str("website"), str("https://gulf.example")}, {str("city"), str("Lagos")},
                    {str("administrative_area"), str("LA")}, {str("phone"), Value(int64_t(5550100))}}),
            record({{str("name"), str("Both")}, {str("latitude"), Value()}, {str("lat"), Value(1.5)},
                    {str("longitude"), str("east")}, {str("lng"), Value(2.0)}, {str("url"), str("")},
                    {str("website"), str("https://both.example")}, {str("state"), str("CO")}, {str("zip"), str("81620")}}),
        }));
        serve();
        const auto places = runTask(MapSearch::localSearch(m_messenger.get(), QStringLiteral("q"), 1, 2)).value.value();
        QCOMPARE(places.size(), 3);
        // The first entry shows the fallbacks: an empty name becomes "Place", the text "40.1" is
        // read as a number, and the integer under "lng" is widened to -105.0.
        QCOMPARE(places.at(0).toString(), QStringLiteral("MapPlace(Place, 40.1, -105.0)"));
        QCOMPARE(places.at(0).address, std::nullopt);

        // Latitude 0 alone does not drop a place, because the longitude is 10. The other fields
        // come from alternative keys: website for url, city for locality, and an integer phone
        // turned into text.
        const MapPlace &gulf = places.at(1);
        QCOMPARE(gulf.name, QStringLiteral("Gulf"));
        QCOMPARE(gulf.latitude, 0.0);
        QCOMPARE(gulf.longitude, 10.0);
        QCOMPARE(gulf.url, QStringLiteral("https://gulf.example"));
        QCOMPARE(gulf.locality, QStringLiteral("Lagos"));
        QCOMPARE(gulf.administrativeArea, QStringLiteral("LA"));
        QCOMPARE(gulf.phone, QStringLiteral("5550100"));

        // A null key falls through to its alternative; a text that is no number reads as 0.
        const MapPlace &both = places.at(2);
        QCOMPARE(both.latitude, 1.5);
        // "longitude" holds a text, not null, so it is chosen over the 2.0 under "lng" even though
        // "east" gives no number.
        QCOMPARE(both.longitude, 0.0);
        // An empty url text is passed over as well, and website supplies the value.
        QCOMPARE(both.url, QStringLiteral("https://both.example"));
        QCOMPARE(both.administrativeArea, QStringLiteral("CO"));
        QVERIFY(!MapSearch::lastError());
    }

    // A map where a list is due, and a list where a map is due, both count as answered calls: the
    // result is empty and the earlier failure text is cleared.
    void replyOfAnotherShapeGivesNothing()
    {
        MapSearch::setLastError(QStringLiteral("earlier failure"));
        answerWith(record({{str("name"), str("x")}}));
        serve();
        const auto places = runTask(MapSearch::geocode(m_messenger.get(), QStringLiteral("q")));
        QVERIFY(places.value && places.value->isEmpty());
        QVERIFY(!MapSearch::lastError());

        answerWith(Value::list({str("Avon")}));
        const auto area = runTask(MapSearch::reverseGeocode(m_messenger.get(), 1, 2));
        // There are two layers here: the outer value says that the task finished without an error,
        // the inner one that no area was found.
        QVERIFY(area.value && !area.value->has_value());
    }

    // An empty code marks a row in which nobody serves the channel. The operation number selects
    // the call in the switch of failuresLeaveText(): 0 geocode, 1 localSearch, 2 reverseGeocode, 3
    // currentLocation.
    void failuresLeaveText_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");

        const QString missing = QStringLiteral(" is not available on this device (No implementation found for method ");
        QTest::newRow("geocode-no-handler") << 0 << QString() << QString()
                                            << QStringLiteral("Map search") + missing + QStringLiteral("geocode on channel travel/mapsearch).");
        QTest::newRow("local-no-handler") << 1 << QString() << QString()
                                          << QStringLiteral("Map search") + missing + QStringLiteral("localSearch on channel travel/mapsearch).");
        QTest::newRow("reverse-no-handler") << 2 << QString() << QString()
                                            << QStringLiteral("Map lookup") + missing + QStringLiteral("reverseGeocode on channel travel/mapsearch).");
        QTest::newRow("location-no-handler") << 3 << QString() << QString()
                                             << QStringLiteral("Location") + missing + QStringLiteral("currentLocation on channel travel/mapsearch).");
        // A message from the host is used word for word and the code is left out; the rows below
        // have no message, so their text is built from the operation's subject and the code.
        QTest::newRow("coded-with-message") << 0 << QStringLiteral("geocode_failed") << QStringLiteral("No match for that text.")
                                            << QStringLiteral("No match for that text.");
        QTest::newRow("coded-search") << 1 << QStringLiteral("search_failed") << QString()
                                      << QStringLiteral("Map search failed (search_failed).");
        // The same code as in the geocode row, but the subject follows the operation called, hence
        // "Map lookup".
        QTest::newRow("coded-lookup") << 2 << QStringLiteral("geocode_failed") << QString()
                                      << QStringLiteral("Map lookup failed (geocode_failed).");
        QTest::newRow("coded-location") << 3 << QStringLiteral("location_denied") << QString()
                                        << QStringLiteral("Location failed (location_denied).");
    }

    void failuresLeaveText()
    {
        QFETCH(int, operation);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // Without a code serve() is never called, so the call finds no handler at all, which is a
        // different failure from a handler that answers with an error.
        if (!code.isEmpty()) {
            m_answer = [code, message](const engine::MethodCall &, const engine::MethodResult &result) {
                // An empty column is passed on as "no message" rather than as an empty text, which
                // is what brings out the wording with the code.
                result.error(code, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
            };
            serve();
        }
        engine::BinaryMessenger *messenger = m_messenger.get();
        bool empty = false;
        // Each branch dereferences the value, so a failure that escaped as an error would not get
        // past this point.
        switch (operation) {
        case 0:
            empty = runTask(MapSearch::geocode(messenger, QStringLiteral("q"))).value->isEmpty();
            break;
        case 1:
            empty = runTask(MapSearch::localSearch(messenger, QStringLiteral("q"), 1, 2)).value->isEmpty();
            break;
        case 2:
            empty = !runTask(MapSearch::reverseGeocode(messenger, 1, 2)).value->has_value();
            break;
        default:
            empty = !runTask(MapSearch::currentLocation(messenger)).value->has_value();
            break;
        }
        QVERIFY(empty);
        QCOMPARE(MapSearch::lastError(), std::optional<QString>(expected));
    }

    // A null messenger is accepted and reported in the same words as a channel without a handler.
    void withoutAnEngineTheServiceIsMissing()
    {
        const auto places = runTask(MapSearch::geocode(nullptr, QStringLiteral("81620")));
        QVERIFY(places.value && places.value->isEmpty());
        QCOMPARE(MapSearch::lastError(),
                 QStringLiteral("Map search is not available on this device (No implementation found for method geocode on "
                                "channel travel/mapsearch)."));
    }

    // The first call runs before serve() and so leaves a failure text; the second is answered and
    // must wipe it.
    void anyReplyClearsTheLastFailure()
    {
        QVERIFY(runTask(MapSearch::localSearch(m_messenger.get(), QStringLiteral("q"), 1, 2)).value->isEmpty());
        QVERIFY(MapSearch::lastError());
        answerWith(record({{str("locality"), str("Avon")}, {str("state"), str("CO")}, {str("country"), str("US")}}));
        serve();
        const auto area = runTask(MapSearch::reverseGeocode(m_messenger.get(), 39.6, -106.5)).value.value();
        QVERIFY(!MapSearch::lastError());
        QCOMPARE(area->locality, QStringLiteral("Avon"));
        QCOMPARE(area->administrativeArea, QStringLiteral("CO"));
    }

    // An integer is accepted and widened, 40 to 40.0, but the text "40" is refused, unlike the
    // coordinates of a place, where "40.1" is read as a number.
    void currentLocationNeedsTwoNumbers()
    {
        answerWith(record({{str("latitude"), Value(int32_t(40))}, {str("longitude"), Value(-105.5)}}));
        serve();
        const auto here = runTask(MapSearch::currentLocation(m_messenger.get())).value.value();
        QVERIFY(here);
        QCOMPARE(here->lat, 40.0);
        QCOMPARE(here->lng, -105.5);

        answerWith(record({{str("latitude"), str("40")}, {str("longitude"), Value(-105.5)}}));
        QVERIFY(!runTask(MapSearch::currentLocation(m_messenger.get())).value.value());
        // The host did answer here, so an answered call can still leave a text when its content is
        // unusable.
        QCOMPARE(MapSearch::lastError(), QStringLiteral("Your location isn't available right now."));
    }

    void otherFailuresReachTheCaller()
    {
        // A reply the codec cannot read is not one of the expected failures.
        m_messenger->setMessageHandler(QStringLiteral("travel/mapsearch"),
                                       [](const engine::Message &, const engine::BinaryReplier &replier) {
                                           // The handler sits on the messenger itself, so these
                                           // bytes reach the client without a method channel
                                           // encoding them first.
                                           replier.reply(engine::Message(std::vector<uint8_t>{0x07}));
                                       });
        const auto outcome = runTask(MapSearch::geocode(m_messenger.get(), QStringLiteral("q")));
        // Unlike a refused or missing call, this one ends with an error and no value, so the
        // caller has to handle it.
        QVERIFY(!outcome.value);
        QVERIFY(outcome.error);
    }
};

// No widget is used, so the guiless main with its plain core application is enough.
QTEST_GUILESS_MAIN(MapSearchTest)
#include "tst_mapsearch.moc"
