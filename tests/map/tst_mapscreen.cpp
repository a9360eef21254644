// The trip map screen over fixture graphs with a stand-in map-search host and a recording map:
// stop chips, the near-me and ZIP scopes, searches and categories, explore, the pins and their
// card, and the place sheet it opens.

#include "app/mapsearch.h"
#include "app/screens/map/mapscreen.h"
#include "app/screens/map/placeicon.h"
#include "app/screens/map/placesheet.h"
#include "app/screens/trip/tilescreens.h"
#include "maptest.h"
#include "platform/ui/card.h"
#include "platform/ui/modal.h"
#include "platform/ui/textfield.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using engine::Value;

namespace {

Value places(std::initializer_list<Value> list)
{
    return Value::list(list);
}

} // namespace

// Each test runs the real screen on its own harness and map-search host. The host's rule is
// normally set before the screen opens, because opening already sends geocode, reverseGeocode and
// localSearch calls. Tests then click widgets and wait with QTRY macros, since the host's answers
// arrive through the event loop.
class MapScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ItineraryHarness> m_h;
    // The session keeps a pointer to this object's platform, so it has to outlive the harness;
    // cleanup resets them in that order.
    std::unique_ptr<FakeMapSearchHost> m_host;
    // Maps handed to the screen by the factory, in the order of creation. The list does not own
    // them and is emptied in init, so first() is the map of the running test.
    QList<FakeMapArea *> m_maps;

    // Opens the screen over the fixture and waits until its pins are placed.
    MapScreen *open(const QString &fixture)
    {
        // The fixture replaces the empty graph before the screen is created, so the load awaited
        // below works from it.
        m_h->source->replace(mapFixture(fixture));
        auto *screen = qobject_cast<MapScreen *>(createMapScreen(m_h->context()));
        // The factory has to be set before the screen is opened, because the map is created while
        // the screen loads.
        screen->setMapAreaFactory([this](const cartobridge::MKMapCamera &camera) {
            auto *map = new FakeMapArea(camera);
            m_maps.append(map);
            return map;
        });
        m_h->nav->open(screen);
        // Both flags must fall: loading covers the trip and its pins, exploring covers the
        // searches around the first centre. A timeout ends the run with qFatal, since QVERIFY
        // returns without a value and cannot be used in a function that returns a pointer.
        if (!QTest::qWaitFor([screen] { return !screen->isLoading() && !screen->isExploring(); }, 5000))
            qFatal("the pins were not placed");
        return screen;
    }

    static QString labelText(const QWidget *screen, const char *name)
    {
        // A missing label and a hidden one both read as "<hidden>", so comparing with a real text
        // also proves that the label is shown. Visibility is taken relative to the window, whether
        // or not the window itself is on screen.
        const auto *label = screen->findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisibleTo(label->window()) ? label->text() : QStringLiteral("<hidden>");
    }
    static QPushButton *button(const QWidget *screen, const QString &name)
    {
        // Gives null when there is no such button, so the callers rely on the name being right.
        return screen->findChild<QPushButton *>(name);
    }
    static QStringList checkedChips(const QWidget *screen)
    {
        QStringList out;
        // Hidden chips are included, and the texts come in the order of the child widgets.
        for (const QPushButton *chip : screen->findChildren<QPushButton *>(QStringLiteral("stopChip"))) {
            if (chip->isChecked())
                out.append(chip->text());
        }
        return out;
    }
    static QStringList cardNames(const QWidget *screen, const char *cardName, const char *nameLabel)
    {
        QStringList out;
        for (const ui::Card *card : screen->findChildren<ui::Card *>(QString::fromLatin1(cardName))) {
            // Cards that exist but are not shown are left out. A shown card must contain the named
            // label, as its pointer is used unchecked.
            if (card->isVisibleTo(card->window()))
                out.append(card->findChild<QLabel *>(QString::fromLatin1(nameLabel))->text());
        }
        return out;
    }
    void typeZip(MapScreen *screen, const QString &zip)
    {
        // Goes through the field and the button as a user would, so the field's length limit still
        // applies to the text set here.
        screen->findChild<ui::TextField *>(QStringLiteral("zipField"))->setText(zip);
        QTest::mouseClick(button(screen, QStringLiteral("useZipButton")), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void init()
    {
        m_h = std::make_unique<ItineraryHarness>(Json::object());
        // The POST that adds a place gets this reply, so the tests of adding can run on to the
        // reload.
        m_h->answerAll(200, Json{{"id", 99}});
        // Without a rule the new host answers each call with an empty list, which suits tests that
        // need no places.
        m_host = std::make_unique<FakeMapSearchHost>();
        (**m_h->session).setPlatform(&m_host->platform);
        m_maps.clear();
        // The last error is static and would otherwise carry over from a failed search in an
        // earlier test.
        MapSearch::setLastError(std::nullopt);
    }
    void cleanup()
    {
        // The harness goes first because its session still points at the host's platform.
        m_h.reset();
        m_host.reset();
    }

    void mapShowsTheTripPins()
    {
        // Each geocode call gets the same position, whatever its query. Porto has no coordinates
        // in the fixture, so without this answer its pin would be missing and the list below would
        // hold seven ids instead of eight.
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            if (call.method == u"geocode")
                return places({placeValue("Porto", 41.1579, -8.6291)});
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        QCOMPARE(screen->title(), QStringLiteral("Map"));
        QCOMPARE(m_maps.size(), 1);
        FakeMapArea *map = m_maps.first();
        QCOMPARE(map->initialCamera.centerCoordinate().latitude(), 38.7223);
        QCOMPARE(map->initialCamera.distance(), 6000.0);
        // The order is stops, then stays, then activities. The checks below depend on it: index 0
        // is a stop, 3 a stay and 5 an activity.
        QCOMPARE(map->ids(), QStringList({QStringLiteral("trip-location-31"), QStringLiteral("trip-location-32"),
                                          QStringLiteral("trip-location-33"), QStringLiteral("trip-stay-51"),
                                          QStringLiteral("trip-stay-1"), QStringLiteral("trip-activity-61"),
                                          QStringLiteral("trip-activity-62"), QStringLiteral("trip-activity-63")}));
        const auto &stop = map->annotations.at(0);
        QCOMPARE(stop.icon().markerTintColor(), QColor::fromRgba(0xFFFF6B57));
        QCOMPARE(stop.icon().systemImage(), QStringLiteral("mappin"));
        QCOMPARE(stop.icon().glyphTintColor(), QColor(Qt::white));
        QCOMPARE(stop.zPriority(), 500.0);
        QCOMPARE(map->annotations.at(3).icon().markerTintColor(), QColor::fromRgba(0xFF65A30D));
        QCOMPARE(map->annotations.at(3).icon().systemImage(), QStringLiteral("house.fill"));
        QCOMPARE(map->annotations.at(5).icon().markerTintColor(), QColor::fromRgba(0xFF0EA5E9));
        QCOMPARE(map->annotations.at(5).icon().systemImage(), QStringLiteral("star.fill"));
        QCOMPARE(map->annotations.at(5).subtitle(), QStringLiteral("Martim Moniz"));

        // The map takes 0.45 of the window's height.
        QCOMPARE(screen->findChild<QWidget *>(QStringLiteral("mapBox"))->height(), qRound(m_h->nav->height() * 0.45));
        // The reverse geocode was answered with an empty list, so no area follows the stop's name.
        QCOMPARE(labelText(screen, "showingNear"), QStringLiteral("Showing places near Lisbon"));
        QCOMPARE(checkedChips(screen), QStringList({QStringLiteral("Lisbon")}));
        QCOMPARE(screen->findChildren<QPushButton *>(QStringLiteral("stopChip")).size(), 3);
    }

    // With a single stop there is nothing to choose between, so the chip row is hidden, but that
    // stop is still selected.
    void oneDerivedStopShowsNoChips()
    {
        MapScreen *screen = open(QStringLiteral("onestop.json"));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("stopChips"))->isVisibleTo(screen));
        QCOMPARE(screen->selectedStopId(), std::optional<qint64>(31));
    }

    void nothingMappable()
    {
        // Opened without the helper, as no map factory is needed: the trip has nothing with a
        // position, and the last check confirms that no map was created.
        m_h->source->replace(Json{{"trip", {{"name", "Empty"}}}});
        auto *screen = qobject_cast<MapScreen *>(createMapScreen(m_h->context()));
        m_h->nav->open(screen);
        // Waits for loading alone, because there is no centre to explore around.
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(labelText(screen, "noStopsText").startsWith(QStringLiteral("No mappable stops yet.")));
        QCOMPARE(labelText(screen, "exploreText"), QStringLiteral("Add a stop to this trip to explore around it."));
        QCOMPARE(labelText(screen, "showingNear"), QStringLiteral("<hidden>"));
        // Without a centre nothing is searched.
        QTest::mouseClick(button(screen, QStringLiteral("categoryChip_Bars")), Qt::LeftButton);
        QVERIFY(!m_host->calls.contains(QStringLiteral("localSearch(bars)")));
        QVERIFY(!screen->mapArea());
    }

    // When the trip has a stay but no stop, the stay becomes the centre. No stop is selected then,
    // so an added place is posted without a location_id.
    void stayOnlyTripAddsWithoutAStop()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            // Just the restaurants search finds something. The attractions search gets the empty
            // list, which leaves exactly one explore card to click.
            if (call.method == u"localSearch" && FakeMapSearchHost::query(call) == u"restaurants")
                return places({placeValue("Sweet Basil", 39.64, -106.37, {{"address", "193 Gore Creek Dr"}})});
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("stayonly.json"));
        QCOMPARE(screen->centerLabel(), QStringLiteral("Cabin"));
        QCOMPARE(screen->selectedStopId(), std::nullopt);
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("stopChips"))->isVisibleTo(screen));
        QVERIFY(checkedChips(screen).isEmpty());
        // The cards are built after the explore results arrive, so they are polled for before one
        // is clicked.
        QTRY_COMPARE(cardNames(screen, "exploreCard", "exploreName"), QStringList({QStringLiteral("Sweet Basil")}));

        QTest::mouseClick(screen->findChild<ui::Card *>(QStringLiteral("exploreCard")), Qt::LeftButton);
        auto *sheet = findShown<PlaceSheet>(QStringLiteral("placeSheetBody"));
        QVERIFY(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addToItineraryButton")), Qt::LeftButton);
        // The POST and the reload that follows it run through the event loop. Waiting for the
        // reload makes sure that the recorded call and body are complete before they are read.
        QTRY_COMPARE(m_h->reloads, 1);
        QCOMPARE(m_h->calls().constLast(), QStringLiteral("POST /travel/api/v1/trips/7/items/activities"));
        // The whole body is compared, which also proves that it has no location_id. The place's
        // address is sent as "place".
        QCOMPARE(m_h->lastBody(), Json({{"name", "Sweet Basil"}, {"place", "193 Gore Creek Dr"}, {"lat", 39.64}, {"lng", -106.37}}));
        QTRY_VERIFY(!findShown<PlaceSheet>(QStringLiteral("placeSheetBody")));
        QVERIFY(m_h->snackBars.contains(QStringLiteral("Added to your itinerary.")));
        // The sheet's flag is cleared after the sheet has gone, hence a second wait.
        QTRY_VERIFY(!screen->isSheetOpen());
    }

    void stopChipRecentres()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            if (call.method == u"geocode")
                return places({placeValue("Porto", 41.1579, -8.6291)});
            // The rule compares the latitude as text. The host prints numbers with six significant
            // digits, so 41.1579 stays intact, while a longer value such as 41.15794 would be
            // rounded and no longer match what was sent.
            if (call.method == u"reverseGeocode" && FakeMapSearchHost::text(call, "latitude") == u"41.1579")
                return areaValue("Matosinhos", "Porto District");
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        FakeMapArea *map = m_maps.first();
        const QList<QPushButton *> chips = screen->findChildren<QPushButton *>(QStringLiteral("stopChip"));
        // Forgets the calls made while opening, so that the lists hold just what the chip causes.
        // Both are cleared together because they are read by the same index.
        m_host->calls.clear();
        m_host->received.clear();
        // Porto has no coordinates of its own: the geocoded position is used.
        QTest::mouseClick(chips.at(2), Qt::LeftButton);
        // No geocode or reverseGeocode is among the calls: the position and the area of Porto were
        // already found while the screen opened, and the chip reuses them.
        QTRY_COMPARE(m_host->calls, QStringList({QStringLiteral("localSearch(restaurants)"), QStringLiteral("localSearch(attractions)")}));
        QCOMPARE(map->centers, QStringList({cartobridge::CLLocationCoordinate2D(41.1579, -8.6291).toString()}));
        QCOMPARE(checkedChips(screen), QStringList({QStringLiteral("Porto")}));
        // "Porto District" is no US state, so the area consists of the locality alone.
        QCOMPARE(labelText(screen, "showingNear"), QStringLiteral("Showing places near Porto, Matosinhos"));
        // The explore search carries the new centre's latitude, not that of Lisbon.
        QCOMPARE(m_host->received.at(0).arguments.find(Value("latitude"))->asDouble(), std::optional<double>(41.1579));
    }

    void zipField()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            // The two answers complement each other: the geocode gives the locality Avon, and the
            // reverse lookup at the found position gives a state but no locality. The label below
            // still reads "Avon, Colorado", so the locality of the first answer is kept.
            if (call.method == u"geocode" && FakeMapSearchHost::query(call) == u"81620")
                return places({placeValue("81620", 39.63, -106.52, {{"locality", "Avon"}, {"administrativeArea", "CO"}})});
            if (call.method == u"reverseGeocode" && FakeMapSearchHost::text(call, "latitude") == u"39.63")
                return areaValue(nullptr, "Colorado");
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        auto *zip = screen->findChild<ui::TextField *>(QStringLiteral("zipField"));
        QCOMPARE(zip->lineEdit()->maxLength(), 5);
        m_host->calls.clear();
        m_host->received.clear();

        // Four digits are refused on the spot, without a host call, as the empty call list further
        // down shows.
        typeZip(screen, QStringLiteral("8162"));
        QCOMPARE(labelText(screen, "scopeMessage"), QStringLiteral("Enter a 5-digit ZIP code."));
        // Digits of other scripts are no ZIP code.
        typeZip(screen, QStringLiteral("\uff18\uff11\uff16\uff12\uff10"));
        QCOMPARE(labelText(screen, "scopeMessage"), QStringLiteral("Enter a 5-digit ZIP code."));
        QVERIFY(m_host->calls.isEmpty());

        // The field keeps at most five characters; spaces around them are trimmed.
        zip->lineEdit()->setMaxLength(7);
        // This text has seven characters. Under the limit of five it would be cut to " 8162",
        // which trims to four digits and would be refused.
        typeZip(screen, QStringLiteral(" 81620 "));
        QTRY_COMPARE(screen->scope(), MapScreen::Scope::Zip);
        QCOMPARE(labelText(screen, "scopeMessage"), QStringLiteral("<hidden>"));
        QCOMPARE(labelText(screen, "showingNear"), QStringLiteral("Showing places near ZIP 81620 \u00b7 Avon, Colorado"));
        // The lookup runs in two steps, since the reverse geocode needs the position that the
        // geocode returns.
        QCOMPARE(m_host->calls.mid(0, 2), QStringList({QStringLiteral("geocode(81620)"), QStringLiteral("reverseGeocode(39.63,-106.52)")}));
        // No bias on the ZIP lookup.
        QCOMPARE(m_host->received.at(0).arguments.asMap()->size(), std::size_t(1));
        // The four calls are the geocode, the reverse geocode and the two explore searches for
        // restaurants and attractions.
        QTRY_COMPARE(m_host->calls.size(), 4);
        QCOMPARE(m_host->calls.at(2), QStringLiteral("localSearch(restaurants)"));
        QCOMPARE(labelText(screen, "exploreHeading"), QStringLiteral("Explore near ZIP 81620 \u00b7 Avon, Colorado"));
        // Its chip stays selected in the ZIP scope.
        QCOMPARE(checkedChips(screen), QStringList({QStringLiteral("Lisbon")}));

        // The rule knows no such ZIP and answers with an empty list. A failed lookup shows its
        // message but leaves the scope as the last successful one set it.
        typeZip(screen, QStringLiteral("99999"));
        QTRY_COMPARE(labelText(screen, "scopeMessage"), QStringLiteral("That ZIP code could not be found."));
        QCOMPARE(screen->scope(), MapScreen::Scope::Zip);
    }

    void nearMe()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            // Giving no answer makes the host hold the call, so the test can look at the button
            // while the location is still being sought.
            if (call.method == u"currentLocation")
                return std::nullopt;
            if (call.method == u"reverseGeocode" && FakeMapSearchHost::text(call, "latitude") == u"39.74")
                return areaValue("Denver", "CO");
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        QPushButton *nearMe = button(screen, QStringLiteral("nearMeButton"));
        QTest::mouseClick(nearMe, Qt::LeftButton);
        // The text and the disabled buttons change within the click itself, before the host has
        // received the call. The ZIP button is locked as well, so that a second change of scope
        // cannot start meanwhile.
        QCOMPARE(nearMe->text(), QStringLiteral("Locating\u2026"));
        QVERIFY(!nearMe->isEnabled());
        QVERIFY(!button(screen, QStringLiteral("useZipButton"))->isEnabled());
        QTRY_COMPARE(m_host->held.size(), 1);
        // Taking the result out of the list empties it again, which lets the next wait for a size
        // of 1 mean the second request.
        m_host->held.takeFirst().error(QStringLiteral("location_denied"), QStringLiteral("Location access is off for Roamwell."));
        QTRY_COMPARE(labelText(screen, "scopeMessage"), QStringLiteral("Location access is off for Roamwell."));
        QCOMPARE(nearMe->text(), QStringLiteral("Near me"));
        // A refused location leaves the stop scope in force.
        QCOMPARE(screen->scope(), MapScreen::Scope::Stop);

        // This second click also depends on the button having been enabled again after the error.
        QTest::mouseClick(nearMe, Qt::LeftButton);
        QTRY_COMPARE(m_host->held.size(), 1);
        engine::ValueMap fix;
        // The latitude has to agree with the text "39.74" in the rule above, or the label would
        // have no area.
        fix.emplace_back(Value("latitude"), Value(39.74));
        fix.emplace_back(Value("longitude"), Value(-104.99));
        m_host->held.takeFirst().success(Value(std::move(fix)));
        QTRY_COMPARE(screen->scope(), MapScreen::Scope::NearMe);
        // The state arrives as the code "CO" and is written out in the label.
        QCOMPARE(labelText(screen, "showingNear"), QStringLiteral("Showing places near Near me \u00b7 Denver, Colorado"));
        QCOMPARE(labelText(screen, "scopeMessage"), QStringLiteral("<hidden>"));
    }

    // A chip's label and its query are separate: "Cafes" sends "coffee" to the host, while the
    // heading and the active category keep the label.
    void categoryChipSearchesItsQuery()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            if (call.method == u"localSearch" && FakeMapSearchHost::query(call) == u"coffee")
                return places({placeValue("A Brasileira", 38.7107, -9.1423, {{"address", "Rua Garrett 120"}, {"category", "Cafe"}}),
                               placeValue("Fabrica", 38.71, -9.14)});
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        QTest::mouseClick(button(screen, QStringLiteral("categoryChip_Cafes")), Qt::LeftButton);
        QTRY_COMPARE(cardNames(screen, "resultCard", "resultName"), QStringList({QStringLiteral("A Brasileira"), QStringLiteral("Fabrica")}));
        QCOMPARE(m_host->calls.constLast(), QStringLiteral("localSearch(coffee)"));
        QCOMPARE(labelText(screen, "resultsHeading"), QStringLiteral("Results for \u201cCafes\u201d near Lisbon"));
        QVERIFY(button(screen, QStringLiteral("categoryChip_Cafes"))->isChecked());
        QCOMPARE(screen->activeCategory(), QStringLiteral("Cafes"));
        // Result pins follow the trip's pins; the map frames the results.
        FakeMapArea *map = m_maps.first();
        // Porto is not found here, so seven trip pins come first.
        QCOMPARE(map->ids().mid(7), QStringList({QStringLiteral("place-0"), QStringLiteral("place-1")}));
        // The seven trip pins take the indexes 0 to 6, so 7 is the first result.
        const auto &pin = map->annotations.at(7);
        QCOMPARE(pin.icon().markerTintColor(), QColor::fromRgba(0xFF8B5CF6));
        QCOMPARE(pin.icon().systemImage(), std::nullopt);
        QCOMPARE(pin.subtitle(), QStringLiteral("Rua Garrett 120"));
        // The recording map notes how many coordinates it was asked to frame. One entry of 2 means
        // that it was framed once, around the two results without the trip's own pins.
        QCOMPARE(map->fitted, QList<int>({2}));

        // A typed search clears the category.
        auto *field = screen->findChild<ui::TextField *>(QStringLiteral("searchField"));
        // The spaces around the word are trimmed before it is used; the heading and the host's
        // call below both show plain "museum".
        field->setText(QStringLiteral("  museum "));
        QTest::mouseClick(button(screen, QStringLiteral("searchButton")), Qt::LeftButton);
        // An empty answer is not a failure: it has its own text, unlike the host's error message
        // in the next test.
        QTRY_COMPARE(labelText(screen, "resultsText"), QStringLiteral("No results near here for that search."));
        QCOMPARE(labelText(screen, "resultsHeading"), QStringLiteral("Results for \u201cmuseum\u201d near Lisbon"));
        QVERIFY(!button(screen, QStringLiteral("categoryChip_Cafes"))->isChecked());
        QCOMPARE(m_host->calls.constLast(), QStringLiteral("localSearch(museum)"));
    }

    void searchFailureShowsTheHostsText()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            if (call.method == u"localSearch" && FakeMapSearchHost::query(call) == u"bars")
                return std::nullopt;
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        // Explore must be finished and empty before the chip is clicked, so that the held call is
        // certainly the search for bars.
        QTRY_COMPARE(labelText(screen, "exploreText"), QStringLiteral("Nothing found nearby yet \u2014 try a search above."));
        QTest::mouseClick(button(screen, QStringLiteral("categoryChip_Bars")), Qt::LeftButton);
        // The spinner and the locked button are checked before the host is answered, as they last
        // just as long as the search.
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("resultsSpinner"))->isVisibleTo(screen));
        QVERIFY(!button(screen, QStringLiteral("searchButton"))->isEnabled());
        QTRY_COMPARE(m_host->held.size(), 1);
        // The message of the error reaches the screen, not its code.
        m_host->held.takeFirst().error(QStringLiteral("search_failed"), QStringLiteral("The search could not be completed."));
        QTRY_COMPARE(labelText(screen, "resultsText"), QStringLiteral("The search could not be completed."));
        QVERIFY(button(screen, QStringLiteral("searchButton"))->isEnabled());
    }

    // Searches can overlap because the category chips stay usable while one is running. The result
    // that counts is that of the latest click, whichever answer comes first.
    void overlappingSearchesApplyTheLatest()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            const QString query = FakeMapSearchHost::query(call);
            // Both searches are held, so the test can choose the order in which they are answered.
            if (call.method == u"localSearch" && (query == u"coffee" || query == u"bars"))
                return std::nullopt;
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        QTRY_VERIFY(!screen->isExploring());
        QTest::mouseClick(button(screen, QStringLiteral("categoryChip_Cafes")), Qt::LeftButton);
        QTest::mouseClick(button(screen, QStringLiteral("categoryChip_Bars")), Qt::LeftButton);
        // The calls are held in the order of the clicks, so the first one taken belongs to Cafes
        // and the second to Bars.
        QTRY_COMPARE(m_host->held.size(), 2);
        const engine::MethodResult cafes = m_host->held.takeFirst();
        const engine::MethodResult bars = m_host->held.takeFirst();

        // The earlier search answers first: nothing changes, still searching.
        cafes.success(places({placeValue("Cafe A", 38.7, -9.1)}));
        QTRY_COMPARE(m_host->calls.size(), m_host->received.size());
        // Gives the outdated answer a chance to be handled; without this the two checks below
        // could pass before it had arrived.
        QCoreApplication::processEvents();
        // The outdated answer must not end the search either, because the one for Bars is still
        // open.
        QVERIFY(screen->isSearching());
        QVERIFY(screen->results().isEmpty());
        bars.success(places({placeValue("Bar B", 38.7, -9.1)}));
        QTRY_VERIFY(!screen->isSearching());
        // New cards are shown on the next turn of the event loop.
        QTRY_COMPARE(cardNames(screen, "resultCard", "resultName"), QStringList({QStringLiteral("Bar B")}));
        QCOMPARE(labelText(screen, "resultsHeading"), QStringLiteral("Results for \u201cBars\u201d near Lisbon"));

        // The other way round: the later answers first, the earlier one arrives afterwards.
        QTest::mouseClick(button(screen, QStringLiteral("categoryChip_Cafes")), Qt::LeftButton);
        QTest::mouseClick(button(screen, QStringLiteral("categoryChip_Bars")), Qt::LeftButton);
        QTRY_COMPARE(m_host->held.size(), 2);
        const engine::MethodResult cafes2 = m_host->held.takeFirst();
        // The Cafes call was taken out just above, so the first one left is Bars.
        m_host->held.takeFirst().success(places({placeValue("Bar C", 38.7, -9.1)}));
        QTRY_COMPARE(cardNames(screen, "resultCard", "resultName"), QStringList({QStringLiteral("Bar C")}));
        cafes2.success(places({placeValue("Cafe D", 38.7, -9.1)}));
        // No change is expected here, so there is nothing to wait for. A few turns of the event
        // loop let the late answer arrive before the state is checked.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // "Cafe D" arrived last but belongs to the earlier click, so the card for Bars stays.
        QCOMPARE(cardNames(screen, "resultCard", "resultName"), QStringList({QStringLiteral("Bar C")}));
        QCOMPARE(screen->activeCategory(), QStringLiteral("Bars"));
        QVERIFY(!screen->isSearching());
    }

    // Of the seven restaurants the first six are kept and R7 is dropped. Of the four attractions,
    // "Same" at 1,1 and "R2" at 2,2 are already listed and are left out. "Same" at 1,2 stays,
    // since a repeat needs the same name and the same position. That makes 6 + 2 = 8 places.
    void exploreKeepsSixOfEachWithoutRepeats()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            const QString query = FakeMapSearchHost::query(call);
            if (query == u"restaurants")
                return places({placeValue("Same", 1, 1), placeValue("R2", 2, 2), placeValue("R3", 3, 3), placeValue("R4", 4, 4),
                               placeValue("R5", 5, 5), placeValue("R6", 6, 6), placeValue("R7", 7, 7)});
            if (query == u"attractions")
                return places({placeValue("Same", 1, 1), placeValue("Same", 1, 2), placeValue("R2", 2, 2),
                               placeValue("Barber Shop", 9, 9)});
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        QTRY_VERIFY(!screen->isExploring());
        QStringList names;
        for (const MapPlace &place : screen->explore())
            names.append(place.toString());
        // The places stand in the order of the searches, with restaurants ahead of attractions,
        // and keep the host's order within each.
        QCOMPARE(names, QStringList({QStringLiteral("MapPlace(Same, 1.0, 1.0)"), QStringLiteral("MapPlace(R2, 2.0, 2.0)"),
                                     QStringLiteral("MapPlace(R3, 3.0, 3.0)"), QStringLiteral("MapPlace(R4, 4.0, 4.0)"),
                                     QStringLiteral("MapPlace(R5, 5.0, 5.0)"), QStringLiteral("MapPlace(R6, 6.0, 6.0)"),
                                     QStringLiteral("MapPlace(Same, 1.0, 2.0)"),
                                     QStringLiteral("MapPlace(Barber Shop, 9.0, 9.0)")}));
        QTRY_COMPARE(cardNames(screen, "exploreCard", "exploreName").size(), 8);
        QCOMPARE(labelText(screen, "exploreHeading"), QStringLiteral("Explore near Lisbon"));
        // The strip is as tall as its cards.
        const auto *strip = screen->findChild<QScrollArea *>(QStringLiteral("exploreCards"));
        const auto *card = screen->findChild<ui::Card *>(QStringLiteral("exploreCard"));
        // The sizes settle once the layout has run, so the condition is polled. The card must have
        // at least its minimum height and fit into the visible part of the strip.
        QTRY_VERIFY2(card->height() >= card->minimumSizeHint().height() && strip->viewport()->height() >= card->height(),
                     qPrintable(QStringLiteral("card %1 in a strip of %2").arg(card->height()).arg(strip->viewport()->height())));
        // Explore places get no pins.
        QCOMPARE(m_maps.first()->annotations.size(), std::size_t(7));
    }

    void placeIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("icon");
        // Keywords match inside words, so "Barber" counts as a bar, and that test comes before the
        // one for "shop". The order of the tests therefore decides the icon.
        QTest::newRow("bar-before-shop") << QStringLiteral("Barber Shop") << QString() << QStringLiteral("local_bar");
        // The name holds no keyword here, so the icon has to come from the category.
        QTest::newRow("coffee-in-category") << QStringLiteral("Zeitgeist") << QStringLiteral("Coffee") << QStringLiteral("local_cafe");
        QTest::newRow("cafe-before-bar") << QStringLiteral("Cafe Bar") << QString() << QStringLiteral("local_cafe");
        QTest::newRow("lodging") << QStringLiteral("The Inn") << QStringLiteral("Lodging") << QStringLiteral("hotel");
        QTest::newRow("gas") << QStringLiteral("Shell") << QStringLiteral("Gas station") << QStringLiteral("local_gas_station");
        // The category is matched whatever its case.
        QTest::newRow("parking") << QStringLiteral("Lot 4") << QStringLiteral("PARKING") << QStringLiteral("local_parking");
        QTest::newRow("store") << QStringLiteral("Corner Store") << QString() << QStringLiteral("shopping_bag");
        QTest::newRow("food") << QStringLiteral("Mercado") << QStringLiteral("Food market") << QStringLiteral("restaurant");
        QTest::newRow("anything-else") << QStringLiteral("Castle") << QStringLiteral("Landmark") << QStringLiteral("place");
    }
    void placeIcons()
    {
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, icon);
        MapPlace place;
        place.name = name;
        // An empty column means that the place has no category; the field is then left unset
        // rather than given an empty string.
        if (!category.isEmpty())
            place.category = category;
        QCOMPARE(iconForPlace(place), icon);
    }

    // The two kinds of pins behave differently: one of the trip's own pins fills the card on the
    // screen, while a result pin opens the place sheet.
    void pinsOpenTheirCardOrTheSheet()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            if (call.method == u"localSearch" && FakeMapSearchHost::query(call) == u"hotels")
                return places({placeValue("Hotel Avenida", 38.72, -9.14, {{"category", "Hotel"}})});
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        FakeMapArea *map = m_maps.first();
        QVERIFY(!screen->findChild<ui::Card *>(QStringLiteral("pinCard"))->isVisibleTo(screen));
        // The call is true when a pin with this id exists, so the check also proves that the pin
        // is on the map.
        QVERIFY(map->select(QStringLiteral("trip-location-31")));
        QVERIFY(screen->findChild<ui::Card *>(QStringLiteral("pinCard"))->isVisibleTo(screen));
        QCOMPARE(labelText(screen, "pinCardTitle"), QStringLiteral("Lisbon"));
        QCOMPARE(labelText(screen, "pinCardKind"), QStringLiteral("Stop \u2022 Jun 5, 2027 \u2192 Jun 8, 2027"));
        // The card is still open from the stop; choosing another pin replaces its content without
        // closing it first.
        QVERIFY(map->select(QStringLiteral("trip-activity-63")));
        QCOMPARE(labelText(screen, "pinCardKind"), QStringLiteral("Activity"));
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("pinCardClose")), Qt::LeftButton);
        QVERIFY(!screen->findChild<ui::Card *>(QStringLiteral("pinCard"))->isVisibleTo(screen));
        QVERIFY(!findShown<PlaceSheet>(QStringLiteral("placeSheetBody")));

        QTest::mouseClick(button(screen, QStringLiteral("categoryChip_Hotels")), Qt::LeftButton);
        // The result pins are added once the search is done, so the test waits for one before
        // selecting it.
        QTRY_COMPARE(map->ids().constLast(), QStringLiteral("place-0"));
        QVERIFY(map->select(QStringLiteral("place-0")));
        auto *sheet = findShown<PlaceSheet>(QStringLiteral("placeSheetBody"));
        QVERIFY(sheet);
        QCOMPARE(sheet->place().name, QStringLiteral("Hotel Avenida"));
        QVERIFY(screen->isSheetOpen());

        // A second open while the sheet is up is ignored.
        MapPlace other;
        other.name = QStringLiteral("Other");
        other.latitude = 1;
        other.longitude = 1;
        screen->openPlace(other);
        // Selecting still returns true, because it reports that the pin was found and its action
        // run, not that a sheet opened.
        QVERIFY(map->select(QStringLiteral("place-0")));
        QStringList open;
        // Searches the whole application, as a second sheet need not be a child of the screen. The
        // test for visibility skips sheets that were closed but not yet deleted.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *body = qobject_cast<PlaceSheet *>(widget); body && body->isVisible())
                open.append(body->place().name);
        }
        QCOMPARE(open, QStringList({QStringLiteral("Hotel Avenida")}));

        findShown<ui::Modal>(QStringLiteral("placeSheet"))->dismiss();
        // The flag has to be clear before the next tap, which would otherwise be ignored like the
        // second open above.
        QTRY_VERIFY(!screen->isSheetOpen());
        // A tapped result card moves the map to the place and opens its sheet.
        QTest::mouseClick(screen->findChild<ui::Card *>(QStringLiteral("resultCard")), Qt::LeftButton);
        QVERIFY(findShown<PlaceSheet>(QStringLiteral("placeSheetBody")));
        QCOMPARE(map->centers.constLast(), cartobridge::CLLocationCoordinate2D(38.72, -9.14).toString());
        findShown<ui::Modal>(QStringLiteral("placeSheet"))->dismiss();
        QTRY_VERIFY(!screen->isSheetOpen());
    }

    // The counterpart of the trip with just a stay: here a stop is selected, so the posted place
    // names it.
    void placesAddedUnderTheSelectedStop()
    {
        m_host->answer = [](const engine::MethodCall &call) -> std::optional<Value> {
            if (call.method == u"localSearch" && FakeMapSearchHost::query(call) == u"restaurants")
                return places({placeValue("Ramiro", 38.7205, -9.1355)});
            return places({});
        };
        MapScreen *screen = open(QStringLiteral("portugal.json"));
        // The chips follow the order of the stops, so index 1 is the stop with the id 32 that is
        // expected in the body.
        QTest::mouseClick(screen->findChildren<QPushButton *>(QStringLiteral("stopChip")).at(1), Qt::LeftButton);
        QTRY_COMPARE(cardNames(screen, "exploreCard", "exploreName"), QStringList({QStringLiteral("Ramiro")}));
        QTest::mouseClick(screen->findChild<ui::Card *>(QStringLiteral("exploreCard")), Qt::LeftButton);
        auto *sheet = findShown<PlaceSheet>(QStringLiteral("placeSheetBody"));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addToItineraryButton")), Qt::LeftButton);
        QTRY_COMPARE(m_h->reloads, 1);
        // A missing location_id would read as 0 and fail the comparison instead of throwing.
        QCOMPARE(m_h->lastBody().value("location_id", 0), 32);
        QTRY_VERIFY(!screen->isSheetOpen());
    }
};

// The screen is made of widgets, so this test needs a full QApplication, which initTestCase also
// uses for the theme.
QTEST_MAIN(MapScreenTest)
#include "tst_mapscreen.moc"
