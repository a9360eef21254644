// The map-search channel: argument rules, search regions, result limits, the reply records,
// reverse lookups and the current-location state machine, against a fake place source and a
// fake location manager.

#include "engine/binarymessenger.h"
#include "engine/channelerrors.h"
#include "engine/methodchannel.h"
#include "host/mapsearchplugin.h"
#include "platform/corelocation/fakelocationmanager.h"
#include "platform/places/fakeplacesource.h"
#include "tests/engine/enginetest.h"

#include <QPointer>
#include <QtTest>

#include <memory>

using engine::Value;

// Both types serve as test data columns, which travel through QVariant. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(places::MapItem)
Q_DECLARE_METATYPE(corelocation::AuthorizationStatus)

namespace {

// Map keys are values too, so the same wrapper builds the argument maps and looks entries up in
// replies.
Value key(const char *name)
{
    return Value(name);
}

Value args(std::initializer_list<std::pair<Value, Value>> entries)
{
    return Value::map(entries);
}

// What came back for one call; `answers` counts every reply, which must stay at one.
struct Answer
{
    int answers = 0;
    // Set only by a successful reply, so a test may dereference it only once it knows the call
    // succeeded. The code, message and details below are filled only by an error.
    std::optional<Value> value;
    QString code;
    std::optional<QString> message;
    Value details;
    bool notImplemented = false;
};

// The name is set even when the text is empty; a test that wants an item without a name has to
// reset it.
places::MapItem item(const QString &name, double latitude = 1, double longitude = 2)
{
    places::MapItem i;
    i.name = name;
    i.placemark.coordinate = {latitude, longitude};
    return i;
}

// Needs a successful list reply in which each entry is a map with a text under "name"; the
// pointers are dereferenced without a check.
QStringList names(const Value &reply)
{
    QStringList out;
    for (const Value &place : *reply.asList())
        out << QString::fromUtf8(*place.find(key("name"))->asString());
    return out;
}

// A time limit the test fires by hand.
struct FakeTimeout
{
    std::function<void()> fire;
    // Cancelling only sets this flag and leaves `fire` in place, so a test can still fire a time
    // limit that was cancelled and check that nothing happens.
    bool cancelled = false;
    std::chrono::milliseconds delay{0};
};

} // namespace

// Drives the plug-in from the caller's side: send() goes through a real method channel to the
// plug-in, which hands searches to the fake source or makes a fake location manager. The test then
// plays the outside world by calling a recorded `done`, reporting through the manager or firing a
// time limit. Replies arrive through the event loop, so tests wait for them with the QTRY macros
// and read them from the Answer that send() returned.
class MapSearchPluginTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<engine::MethodChannel> m_channel;
    // Shared with the plug-in, so the recorded requests can still be completed after the plug-in
    // has been deleted.
    std::shared_ptr<places::FakePlaceSource> m_source;
    // Becomes null when the plug-in is deleted, which lets a test delete it early and cleanup()
    // delete it again without harm.
    QPointer<host::MapSearchPlugin> m_plugin;
    // Holds every manager made during the test, in order. An entry turns null when its manager is
    // destroyed but stays in the list, so the size counts how many were ever made.
    QList<QPointer<corelocation::FakeLocationManager>> m_managers;
    // Read by the manager factory when it runs, so it must be set before the call that makes the
    // manager.
    corelocation::AuthorizationStatus m_nextStatus = corelocation::AuthorizationStatus::NotDetermined;
    // Entries stay after being cancelled or fired. An empty list therefore proves that no time
    // limit was ever started.
    std::vector<std::shared_ptr<FakeTimeout>> m_timeouts;

    // Returns at once, normally before any reply. The callbacks share ownership of the Answer, so
    // a late reply still has somewhere to write.
    std::shared_ptr<Answer> send(const QString &method, const Value &arguments = Value())
    {
        auto answer = std::make_shared<Answer>();
        m_channel->invoke(
            method, arguments,
            [answer](const Value &value) {
                ++answer->answers;
                answer->value = value;
            },
            [answer](std::exception_ptr error) {
                ++answer->answers;
                // The error arrives as an exception pointer, and rethrowing it is how its type is
                // found out. A coded error fills code, message and details, while a call nobody
                // handles sets notImplemented. Anything else gets the code "unexpected", so it
                // fails a comparison of codes instead of vanishing.
                try {
                    std::rethrow_exception(error);
                } catch (const engine::PlatformError &e) {
                    answer->code = e.code();
                    answer->message = e.message();
                    answer->details = e.details();
                } catch (const engine::MissingPluginError &) {
                    answer->notImplemented = true;
                } catch (...) {
                    answer->code = QStringLiteral("unexpected");
                }
            });
        return answer;
    }

    // The newest manager, or null if none was made or the newest has been destroyed. Tests use it
    // unchecked only while it has to be alive.
    corelocation::FakeLocationManager *manager() const
    {
        return m_managers.isEmpty() ? nullptr : m_managers.last().data();
    }

    // The newest time limit, even one that was cancelled or fired, or null if none was started.
    FakeTimeout *timeout() const { return m_timeouts.empty() ? nullptr : m_timeouts.back().get(); }

    // Runs a location call until it is pending with its manager made.
    std::shared_ptr<Answer> startLocation(corelocation::AuthorizationStatus status)
    {
        // Has to come before send(), since the factory copies it into the new manager.
        m_nextStatus = status;
        auto answer = send(QStringLiteral("currentLocation"));
        // On failure QTRY_VERIFY leaves with a plain `return;`, which does not compile in a
        // function that returns a value, hence the lambda. A timeout here marks the test as failed
        // but still lets this function return. The second condition covers a status that is
        // refused at once and so never becomes pending.
        [&] { QTRY_VERIFY(m_plugin->hasPendingLocation() || answer->answers > 0); }();
        return answer;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for every data row, so no request,
    // manager or time limit carries over from one row to the next.
    void init()
    {
        m_messenger = std::make_unique<engine::BinaryMessenger>();
        m_channel = std::make_unique<engine::MethodChannel>(QStringLiteral("travel/mapsearch"), *m_messenger);
        m_source = std::make_shared<places::FakePlaceSource>();
        m_managers.clear();
        m_timeouts.clear();
        m_nextStatus = corelocation::AuthorizationStatus::NotDetermined;
        m_plugin = new host::MapSearchPlugin(
            m_source,
            [this](QObject *parent) {
                // The parent comes from the plug-in, so the plug-in's side decides how long the
                // manager lives; the test only watches it through a QPointer.
                auto *manager = new corelocation::FakeLocationManager(m_nextStatus, parent);
                m_managers << manager;
                return manager;
            },
            [this](std::chrono::milliseconds delay, std::function<void()> fire) {
                auto timeout = std::make_shared<FakeTimeout>();
                timeout->fire = std::move(fire);
                timeout->delay = delay;
                m_timeouts.push_back(timeout);
                // The plug-in receives this function as its way to cancel. It shares ownership of
                // the record, so calling it late still touches valid memory.
                return std::function<void()>([timeout] { timeout->cancelled = true; });
            });
        // The handler captures a guarded pointer, not `this`, so a call that arrives after the
        // plug-in is gone is answered with notImplemented instead of reaching a deleted object.
        QPointer<host::MapSearchPlugin> plugin = m_plugin;
        m_channel->setMethodCallHandler([plugin](const engine::MethodCall &call, const engine::MethodResult &result) {
            if (plugin)
                plugin->handleMethodCall(call, result);
            else
                result.notImplemented();
        });
    }

    void cleanup()
    {
        // The reverse of the order in init(): the channel was built on the messenger, so it goes
        // before it.
        delete m_plugin;
        m_channel.reset();
        m_messenger.reset();
    }

    // The radius is doubled into the span of the region: 8000 gives 16000. Without a radius
    // localSearch spans 10 km and geocode 300 km. Coordinates are required for localSearch but
    // only a bias for geocode.
    void searchRegion_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Value>("arguments");
        QTest::addColumn<bool>("hasRegion");
        QTest::addColumn<double>("spanMeters");

        const Value q = Value("cafe");
        QTest::newRow("local-default-10km") << "localSearch" << args({{key("query"), q}, {key("latitude"), Value(39.6)}, {key("longitude"), Value(-106.4)}}) << true << 10000.0;
        QTest::newRow("local-radius-8000") << "localSearch" << args({{key("query"), q}, {key("latitude"), Value(39.6)}, {key("longitude"), Value(-106.4)}, {key("radiusMeters"), Value(8000.0)}}) << true << 16000.0;
        // Doubling 50 would give 100, but the span does not go below 200 for localSearch.
        QTest::newRow("local-radius-50-floor") << "localSearch" << args({{key("query"), q}, {key("latitude"), Value(39.6)}, {key("longitude"), Value(-106.4)}, {key("radiusMeters"), Value(50.0)}}) << true << 200.0;
        // A radius of the wrong type counts as absent and falls back to the default; it does not
        // make the call fail.
        QTest::newRow("local-radius-text") << "localSearch" << args({{key("query"), q}, {key("latitude"), Value(39.6)}, {key("longitude"), Value(-106.4)}, {key("radiusMeters"), Value("8000")}}) << true << 10000.0;
        // Whole numbers of either width are accepted as coordinates.
        QTest::newRow("local-integer-coordinates") << "localSearch" << args({{key("query"), q}, {key("latitude"), Value(int32_t(40))}, {key("longitude"), Value(int64_t(-105))}}) << true << 10000.0;
        QTest::newRow("geocode-no-bias") << "geocode" << args({{key("query"), q}}) << false << 0.0;
        // Half a position is no position: the search runs without a region and the call is not
        // refused.
        QTest::newRow("geocode-latitude-only") << "geocode" << args({{key("query"), q}, {key("latitude"), Value(39.6)}}) << false << 0.0;
        QTest::newRow("geocode-both-300km") << "geocode" << args({{key("query"), q}, {key("latitude"), Value(39.6)}, {key("longitude"), Value(-106.4)}}) << true << 300000.0;
        // The floor is higher for geocode: doubling 100 would give 200, but the span is 1000.
        QTest::newRow("geocode-radius-100-floor") << "geocode" << args({{key("query"), q}, {key("latitude"), Value(39.6)}, {key("longitude"), Value(-106.4)}, {key("radiusMeters"), Value(100.0)}}) << true << 1000.0;
        QTest::newRow("geocode-radius-150000") << "geocode" << args({{key("query"), q}, {key("latitude"), Value(39.6)}, {key("longitude"), Value(-106.4)}, {key("radiusMeters"), Value(150000.0)}}) << true << 300000.0;
        // Only an empty query is refused. Blanks are passed on untrimmed, as the comparison of
        // request.query shows.
        QTest::newRow("query-of-blanks-accepted") << "geocode" << args({{key("query"), Value("   ")}}) << false << 0.0;
    }

    void searchRegion()
    {
        QFETCH(QString, method);
        QFETCH(Value, arguments);
        QFETCH(bool, hasRegion);
        QFETCH(double, spanMeters);

        auto answer = send(method, arguments);
        // The call reaches the source through the event loop, so the request has to be waited for
        // before it can be inspected.
        QTRY_COMPARE(m_source->searches.size(), std::size_t(1));
        const places::SearchRequest &request = m_source->searches.front().request;
        QCOMPARE(request.query, QString::fromUtf8(*arguments.find(key("query"))->asString()));
        QCOMPARE(request.region.has_value(), hasRegion);
        QCOMPARE(request.resultLimit, method == u"localSearch" ? 25 : 5);
        if (hasRegion) {
            QCOMPARE(request.region->latitudinalMeters, spanMeters);
            QCOMPARE(request.region->longitudinalMeters, spanMeters);
            const Value *latitude = arguments.find(key("latitude"));
            // The expected latitude is read according to the type that was sent, so the integer
            // row compares 40 with 40.0.
            QCOMPARE(request.region->center.latitude,
                     latitude->isDouble() ? *latitude->asDouble() : double(*latitude->asInteger()));
        }
        // A search counts as active from its start until its result is handled. If finished ones
        // were not removed, the count would not return to zero below.
        QCOMPARE(m_plugin->activeSearchCount(), std::size_t(1));
        m_source->searches.front().done(places::SearchResult{});
        QTRY_COMPARE(answer->answers, 1);
        // No hits is a success with an empty list, not an error.
        QCOMPARE(*answer->value, Value(engine::ValueList()));
        QCOMPARE(m_plugin->activeSearchCount(), std::size_t(0));
    }

    // Each method has one message for all of its argument errors, whichever argument is missing or
    // has the wrong type.
    void badArguments_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Value>("arguments");
        QTest::addColumn<QString>("message");

        const QString local = QStringLiteral("localSearch needs query, latitude and longitude.");
        const QString geo = QStringLiteral("geocode needs a query.");
        const QString rev = QStringLiteral("reverseGeocode needs latitude and longitude.");
        QTest::newRow("local-empty-query") << "localSearch" << args({{key("query"), Value("")}, {key("latitude"), Value(1.0)}, {key("longitude"), Value(2.0)}}) << local;
        // Text that looks like a number is not converted.
        QTest::newRow("local-latitude-text") << "localSearch" << args({{key("query"), Value("x")}, {key("latitude"), Value("1.0")}, {key("longitude"), Value(2.0)}}) << local;
        // A key that is present with a null value is treated like a missing one.
        QTest::newRow("local-longitude-null") << "localSearch" << args({{key("query"), Value("x")}, {key("latitude"), Value(1.0)}, {key("longitude"), Value()}}) << local;
        QTest::newRow("local-query-number") << "localSearch" << args({{key("query"), Value(5.0)}, {key("latitude"), Value(1.0)}, {key("longitude"), Value(2.0)}}) << local;
        // Arguments are looked up by name, so the right values in a plain list do not count.
        QTest::newRow("local-not-a-map") << "localSearch" << Value::list({Value("x"), Value(1.0), Value(2.0)}) << local;
        QTest::newRow("local-no-arguments") << "localSearch" << Value() << local;
        QTest::newRow("geocode-no-query") << "geocode" << args({{key("latitude"), Value(1.0)}}) << geo;
        QTest::newRow("geocode-query-list") << "geocode" << args({{key("query"), Value::list({Value("Paris")})}}) << geo;
        QTest::newRow("geocode-not-a-map") << "geocode" << Value("Paris") << geo;
        QTest::newRow("reverse-no-longitude") << "reverseGeocode" << args({{key("latitude"), Value(1.0)}}) << rev;
        // A boolean must not pass for the number 1.
        QTest::newRow("reverse-bool") << "reverseGeocode" << args({{key("latitude"), Value(true)}, {key("longitude"), Value(2.0)}}) << rev;
        QTest::newRow("reverse-not-a-map") << "reverseGeocode" << Value(3.0) << rev;
    }

    void badArguments()
    {
        QFETCH(QString, method);
        QFETCH(Value, arguments);
        QFETCH(QString, message);

        auto answer = send(method, arguments);
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(answer->code, QStringLiteral("bad_args"));
        // Comparing optionals tells a missing message from an empty one.
        QCOMPARE(answer->message, std::optional<QString>(message));
        QVERIFY(answer->details.isNull());
        // Bad arguments are refused before any lookup starts, so the source has seen nothing.
        QVERIFY(m_source->searches.empty());
        QVERIFY(m_source->reverses.empty());
    }

    void unknownMethodIsNotImplemented()
    {
        // The arguments are a valid map, so only the method name can be the reason for the
        // refusal.
        auto answer = send(QStringLiteral("directions"), args({}));
        QTRY_COMPARE(answer->answers, 1);
        QVERIFY(answer->notImplemented);
    }

    void resultsAreCutInOrder_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("kept");
        QTest::newRow("localSearch-25") << "localSearch" << 25;
        QTest::newRow("geocode-5") << "geocode" << 5;
    }

    // The request already carries a limit, but the fake source ignores it and returns 40 items, so
    // the plug-in itself has to cut the list. It keeps the first ones in the source's order: Place
    // 0 to Place 24 for localSearch, Place 0 to Place 4 for geocode.
    void resultsAreCutInOrder()
    {
        QFETCH(QString, method);
        QFETCH(int, kept);
        auto answer = send(method, args({{key("query"), Value("x")}, {key("latitude"), Value(1.0)}, {key("longitude"), Value(2.0)}}));
        QTRY_COMPARE(m_source->searches.size(), std::size_t(1));
        places::SearchResult result;
        QStringList expected;
        for (int i = 0; i < 40; ++i) {
            result.items.push_back(item(QStringLiteral("Place %1").arg(i)));
            if (i < kept)
                expected << QStringLiteral("Place %1").arg(i);
        }
        m_source->searches.front().done(result);
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(names(*answer->value), expected);
    }

    void searchFailureIsCoded()
    {
        auto answer = send(QStringLiteral("geocode"), args({{key("query"), Value("Paris")}}));
        QTRY_COMPARE(m_source->searches.size(), std::size_t(1));
        // The error text is what makes this a failure; the same empty item list without it would
        // be a success. The text is passed on unchanged as the message.
        m_source->searches.front().done(places::SearchResult{{}, QStringLiteral("The service is down.")});
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(answer->code, QStringLiteral("search_failed"));
        QCOMPARE(answer->message, std::optional<QString>(QStringLiteral("The service is down.")));
        QVERIFY(answer->details.isNull());
    }

    void completionIsPostedAndAnsweredAfterThePluginIsGone()
    {
        auto answer = send(QStringLiteral("geocode"), args({{key("query"), Value("Paris")}}));
        QTRY_COMPARE(m_source->searches.size(), std::size_t(1));
        // A source that answers at once still does not answer inside its own call.
        m_source->searches.front().done(places::SearchResult{{item(QStringLiteral("Paris"))}, std::nullopt});
        // No event loop has run since `done` was called, so an answer here would mean the reply
        // was sent from inside the source's call.
        QCOMPARE(answer->answers, 0);
        // The posted reply must not depend on the plug-in. If it were dropped together with the
        // plug-in, the caller would wait forever.
        delete m_plugin;
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(names(*answer->value), QStringList{QStringLiteral("Paris")});
    }

    void mapItemDictionary_data()
    {
        QTest::addColumn<places::MapItem>("input");
        QTest::addColumn<Value>("expected");

        // Every record has a name and both coordinates; `extra` holds just the keys a row adds.
        // Since whole maps are compared, a key that should be absent fails the row as well.
        const auto base = [](std::initializer_list<std::pair<Value, Value>> extra, const char *name = "Cafe") {
            engine::ValueMap map{{key("name"), Value(name)}, {key("latitude"), Value(39.5)}, {key("longitude"), Value(-106.25)}};
            map.insert(map.end(), extra.begin(), extra.end());
            return Value(map);
        };
        places::MapItem noName = item(QString(), 39.5, -106.25);
        // A missing name becomes "Place", while the next row shows that an empty one is kept as it
        // is.
        noName.name.reset();
        QTest::newRow("no-name-is-Place") << noName << base({}, "Place");
        QTest::newRow("empty-name-stays") << item(QString(), 39.5, -106.25) << base({}, "");

        places::MapItem postal = item(QStringLiteral("Cafe"), 39.5, -106.25);
        // With nothing before it, the postal code forms the address alone, with no leading comma
        // or blank.
        postal.placemark.postalCode = QStringLiteral("81620");
        QTest::newRow("postal-code-only") << postal << base({{key("address"), Value("81620")}, {key("postalCode"), Value("81620")}});

        places::MapItem street = item(QStringLiteral("Cafe"), 39.5, -106.25);
        // The street goes into the address only; it has no key of its own in the record.
        street.placemark.thoroughfare = QStringLiteral("Bridge Street");
        QTest::newRow("street-only") << street << base({{key("address"), Value("Bridge Street")}});

        places::MapItem full = item(QStringLiteral("Cafe"), 39.5, -106.25);
        // The item's own name is used, even though the placemark has one too.
        full.placemark.name = QStringLiteral("Placemark name never wins");
        full.placemark.subThoroughfare = QStringLiteral("12");
        // The address joins number and street with a blank, then the locality, then area and
        // postal code: "12 Bridge Street", "Vail" and "CO 81657".
        full.placemark.thoroughfare = QStringLiteral("Bridge Street");
        full.placemark.locality = QStringLiteral("Vail");
        full.placemark.administrativeArea = QStringLiteral("CO");
        full.placemark.postalCode = QStringLiteral("81657");
        full.placemark.country = QStringLiteral("United States");
        full.phone = QStringLiteral("+1 970 555 0100");
        full.url = QUrl(QStringLiteral("https://cafe.example/menu"));
        full.category = QStringLiteral("cafe");
        QTest::newRow("everything-no-country-in-address")
            << full
            << base({{key("phone"), Value("+1 970 555 0100")}, {key("url"), Value("https://cafe.example/menu")},
                     {key("address"), Value("12 Bridge Street, Vail, CO 81657")}, {key("locality"), Value("Vail")},
                     {key("administrativeArea"), Value("CO")}, {key("postalCode"), Value("81657")},
                     {key("country"), Value("United States")}, {key("category"), Value("cafe")}});

        // The country is left out of the address, so with nothing else to show the address key is
        // missing, not empty.
        places::MapItem countryOnly = item(QStringLiteral("Cafe"), 39.5, -106.25);
        countryOnly.placemark.country = QStringLiteral("Portugal");
        QTest::newRow("country-alone-gives-no-address") << countryOnly << base({{key("country"), Value("Portugal")}});

        places::MapItem areaOnly = item(QStringLiteral("Cafe"), 39.5, -106.25);
        areaOnly.placemark.administrativeArea = QStringLiteral("Lisbon");
        areaOnly.placemark.locality = QStringLiteral("Sintra");
        QTest::newRow("locality-and-area") << areaOnly
                                           << base({{key("address"), Value("Sintra, Lisbon")}, {key("locality"), Value("Sintra")},
                                                    {key("administrativeArea"), Value("Lisbon")}});
    }

    void mapItemDictionary()
    {
        QFETCH(places::MapItem, input);
        QFETCH(Value, expected);
        QCOMPARE(host::MapSearchPlugin::mapItemDictionary(input), expected);
    }

    // Three lookups are open at the same time, which checks that each result goes back to its own
    // call.
    void reverseGeocode()
    {
        auto found = send(QStringLiteral("reverseGeocode"), args({{key("latitude"), Value(38.72)}, {key("longitude"), Value(int32_t(-9))}}));
        auto none = send(QStringLiteral("reverseGeocode"), args({{key("latitude"), Value(30.0)}, {key("longitude"), Value(-40.0)}}));
        auto failed = send(QStringLiteral("reverseGeocode"), args({{key("latitude"), Value(1.0)}, {key("longitude"), Value(2.0)}}));
        QTRY_COMPARE(m_source->reverses.size(), std::size_t(3));
        // The longitude was sent as the integer -9 and reaches the source as a double.
        QCOMPARE(m_source->reverses[0].position.longitude, -9.0);

        places::Placemark lisbon;
        lisbon.name = QStringLiteral("Lisbon");
        lisbon.locality = QStringLiteral("Lisbon");
        lisbon.country = QStringLiteral("Portugal");
        // Only the first placemark is used. Its record has no coordinates and, unlike that of a
        // map item, no address, although the locality is set.
        m_source->reverses[0].done(places::ReverseResult{{lisbon, places::Placemark{}}, std::nullopt});
        // Finding nothing is a success with an empty map; only an error text, as in the third
        // result, makes the call fail.
        m_source->reverses[1].done(places::ReverseResult{});
        m_source->reverses[2].done(places::ReverseResult{{}, QStringLiteral("Lookup broke.")});
        QTRY_VERIFY(found->answers && none->answers && failed->answers);

        QCOMPARE(*found->value, args({{key("name"), Value("Lisbon")}, {key("locality"), Value("Lisbon")}, {key("country"), Value("Portugal")}}));
        QCOMPARE(*none->value, Value(engine::ValueMap()));
        QCOMPARE(failed->code, QStringLiteral("geocode_failed"));
        QCOMPARE(failed->message, std::optional<QString>(QStringLiteral("Lookup broke.")));
    }

    // The location state machine.

    void locationAuthorizedAnswersTheLastFix()
    {
        auto answer = startLocation(corelocation::AuthorizationStatus::AuthorizedWhenInUse);
        QVERIFY(manager());
        // Permission is already there, so the position is requested at once.
        QCOMPARE(manager()->locationRequests, 1);
        QCOMPARE(manager()->desiredAccuracy, 100.0);
        QCOMPARE(timeout()->delay, std::chrono::milliseconds(15000));
        // An empty report is no answer: the call stays open, and the next report settles it with
        // its last position, 39.64, -106.37.
        manager()->deliver({});
        manager()->deliver({{1, 2}, {3, 4}, {39.64, -106.37}});
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(*answer->value, args({{key("latitude"), Value(39.64)}, {key("longitude"), Value(-106.37)}}));
        // Once answered, the time limit has to be called off and the pending state cleared, or the
        // next call would be refused as already in progress.
        QVERIFY(timeout()->cancelled);
        QVERIFY(!m_plugin->hasPendingLocation());
    }

    void locationAskedThenGranted()
    {
        auto answer = startLocation(corelocation::AuthorizationStatus::NotDetermined);
        QCOMPARE(manager()->authorizationRequests, 1);
        // The position may be requested only after permission is given, so at this point only the
        // permission request has gone out.
        QCOMPARE(manager()->locationRequests, 0);
        manager()->grant();
        QCOMPARE(manager()->locationRequests, 1);
        manager()->deliver({{38.72, -9.14}});
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(*answer->value, args({{key("latitude"), Value(38.72)}, {key("longitude"), Value(-9.14)}}));
    }

    void locationAskedThenDenied()
    {
        auto answer = startLocation(corelocation::AuthorizationStatus::NotDetermined);
        manager()->deny();
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(answer->code, QStringLiteral("location_denied"));
        QCOMPARE(answer->message, std::optional<QString>(QStringLiteral(
            "Location access is off for this app. Turn it on in Settings to search near where you are, or search by trip stop or ZIP code instead.")));
        // A refusal ends the call just as a position does, so the time limit is called off here
        // too.
        QVERIFY(timeout()->cancelled);
    }

    void locationDeniedAtTheCallIsAnsweredAtOnce_data()
    {
        QTest::addColumn<corelocation::AuthorizationStatus>("status");
        QTest::newRow("denied") << corelocation::AuthorizationStatus::Denied;
        QTest::newRow("restricted") << corelocation::AuthorizationStatus::Restricted;
    }

    void locationDeniedAtTheCallIsAnsweredAtOnce()
    {
        QFETCH(corelocation::AuthorizationStatus, status);
        auto answer = startLocation(status);
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(answer->code, QStringLiteral("location_denied"));
        // The refusal comes before a time limit is started, so there is nothing to cancel
        // afterwards.
        QVERIFY(m_timeouts.empty());
        QVERIFY(!m_plugin->hasPendingLocation());
    }

    void locationSilenceTimesOut()
    {
        auto answer = startLocation(corelocation::AuthorizationStatus::NotDetermined);
        QCOMPARE(answer->answers, 0);
        // Stands for the 15 seconds running out while the permission question is still unanswered.
        timeout()->fire();
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(answer->code, QStringLiteral("location_unavailable"));
        QCOMPARE(answer->message, std::optional<QString>(QStringLiteral("Your location isn't available right now.")));
        // What the dropped manager says afterwards changes nothing.
        if (manager()) {
            manager()->grant();
            manager()->deliver({{1, 2}});
        }
        // Gives a wrongly posted second reply the chance to arrive before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(answer->answers, 1);
    }

    void locationFailureCarriesTheDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("with-description") << "The system refused access to the location."
                                          << "Your location isn't available right now. (The system refused access to the location.)";
        // With an empty description the message stays bare, without an empty pair of parentheses.
        QTest::newRow("no-source-no-parentheses") << "" << "Your location isn't available right now.";
    }

    void locationFailureCarriesTheDescription()
    {
        QFETCH(QString, description);
        QFETCH(QString, message);
        auto answer = startLocation(corelocation::AuthorizationStatus::AuthorizedWhenInUse);
        manager()->fail(description);
        QTRY_COMPARE(answer->answers, 1);
        QCOMPARE(answer->code, QStringLiteral("location_unavailable"));
        QCOMPARE(answer->message, std::optional<QString>(message));
        QVERIFY(timeout()->cancelled);
    }

    void secondLocationCallIsRefusedAndTheFirstGoesOn()
    {
        auto first = startLocation(corelocation::AuthorizationStatus::AuthorizedWhenInUse);
        // The call takes no arguments, so an extra one does not turn the refusal into bad_args.
        auto second = send(QStringLiteral("currentLocation"), args({{key("ignored"), Value(1.0)}}));
        QTRY_COMPARE(second->answers, 1);
        QCOMPARE(second->code, QStringLiteral("location_unavailable"));
        QCOMPARE(second->message, std::optional<QString>(QStringLiteral("A location request is already in progress.")));
        // The refused call must not make a manager, which would take the place of the one the
        // first call is waiting for.
        QCOMPARE(m_managers.size(), 1);
        QCOMPARE(first->answers, 0);
        manager()->deliver({{5, 6}});
        QTRY_COMPARE(first->answers, 1);
        QCOMPARE(*first->value, args({{key("latitude"), Value(5.0)}, {key("longitude"), Value(6.0)}}));
    }

    void lateEventsAfterTheAnswerAreIgnored()
    {
        auto answer = startLocation(corelocation::AuthorizationStatus::AuthorizedWhenInUse);
        // Kept separately, because manager() returns the new manager once the second call has
        // started. It turns null if the plug-in has already let go of the old one.
        QPointer<corelocation::FakeLocationManager> first = manager();
        first->deliver({{1, 2}});
        QTRY_COMPARE(answer->answers, 1);
        // The stale time limit and the old manager's reports find nothing pending.
        timeout()->fire();
        if (first) {
            first->fail(QStringLiteral("late"));
            first->deliver({{3, 4}});
        }
        QCoreApplication::processEvents();
        QCOMPARE(answer->answers, 1);
        QCOMPARE(*answer->value, args({{key("latitude"), Value(1.0)}, {key("longitude"), Value(2.0)}}));
        // And a new call starts afresh.
        auto next = startLocation(corelocation::AuthorizationStatus::AuthorizedWhenInUse);
        // Each call gets its own manager, so a late report from the first cannot answer the
        // second.
        QCOMPARE(m_managers.size(), 2);
        manager()->deliver({{7, 8}});
        QTRY_COMPARE(next->answers, 1);
        QCOMPARE(*next->value, args({{key("latitude"), Value(7.0)}, {key("longitude"), Value(8.0)}}));
    }

    void repeatedGrantAsksAgainAndAnswersOnce()
    {
        auto answer = startLocation(corelocation::AuthorizationStatus::NotDetermined);
        manager()->grant();
        manager()->grant();
        // Each report of permission sends another request, so two positions may come back for one
        // call.
        QCOMPARE(manager()->locationRequests, 2);
        manager()->deliver({{1, 1}});
        // No event loop runs between the two reports, so the first must settle the call at once,
        // before its reply is delivered. The manager also has to outlive its own first report,
        // since it is used again here.
        manager()->deliver({{2, 2}});
        QTRY_COMPARE(answer->answers, 1);
        QCoreApplication::processEvents();
        QCOMPARE(answer->answers, 1);
        QCOMPARE(*answer->value, args({{key("latitude"), Value(1.0)}, {key("longitude"), Value(1.0)}}));
    }
};

// Needs no widgets, so it runs with a QCoreApplication, whose event loop is enough for posted
// replies.
QTEST_GUILESS_MAIN(MapSearchPluginTest)
#include "tst_mapsearchplugin.moc"
