// The trip map against the development server and the real map search over the offline
// gazetteer: the seeded trip's stops pinned where they are, a ZIP scope, and a place added to the
// itinerary from its sheet, seen in the hub's plan count. With ROAMWELL_SCREENSHOT_DIR set, the map
// screen, a search's results and the place sheet are saved there as PNG files.

#include "app/core/networktransport.h"
#include "app/mapsearch.h"
#include "app/screens/map/mapscreen.h"
#include "app/screens/map/placesheet.h"
#include "app/screens/trip/tripshell.h"
#include "app/screens/trip/triptile.h"
#include "app/screens/tripshome/tripshomescreen.h"
#include "app/session.h"
#include "app/theme.h"
#include "app/wayvaultapp.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/methodchannel.h"
#include "host/mapsearchplugin.h"
#include "host/placeservices.h"
#include "platform/corelocation/fakelocationmanager.h"
#include "platform/ui/card.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/textfield.h"
#include "tests/hub/hubtest.h"
#include "tests/support/devserverprocess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

namespace {

constexpr int kWait = 30000;

QString labelText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// The host's map search on a messenger of its own, with location access denied. Its place
// source is made when it is constructed, so it follows the environment of that moment.
struct HostMapSearch
{
    MemoryPreferenceStore prefs;
    QObject owner;
    engine::BinaryMessenger messenger;
    engine::MethodChannel channel{QStringLiteral("travel/mapsearch"), messenger};
    host::MapSearchPlugin plugin{host::makePlaceSource(host::makeGazetteer(), prefs, &owner), [](QObject *parent) {
        return new corelocation::FakeLocationManager(corelocation::AuthorizationStatus::Denied, parent);
    }};

    HostMapSearch()
    {
        channel.setMethodCallHandler([this](const engine::MethodCall &call, const engine::MethodResult &result) {
            plugin.handleMethodCall(call, result);
        });
    }
};

} // namespace

class EndToEndMapTest : public QObject
{
    Q_OBJECT

    QString m_shots;

    // The window as the screen shows it, with any sheet over it.
    void shoot(QWidget *root, const char *name)
    {
        if (m_shots.isEmpty())
            return;
        QCoreApplication::processEvents();
        const QRect frame(root->mapToGlobal(QPoint(0, 0)), root->size());
        const QPixmap shot = root->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        QVERIFY(shot.save(QDir(m_shots).filePath(QString::fromLatin1(name))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        applyTheme(*qApp, buildTheme());
        m_shots = qEnvironmentVariable("ROAMWELL_SCREENSHOT_DIR");
        if (!m_shots.isEmpty())
            QVERIFY(QDir().mkpath(m_shots));
    }

    void seededTripMap()
    {
        DevServerProcess server;
        QString failure;
        QVERIFY2(server.start({.seed = true, .seedPassword = QStringLiteral("demo pass 1")}, &failure), qPrintable(failure));

        // The host's map search, offline, on the engine's messenger.
        HostMapSearch search;
        MemoryPreferenceStore &prefs = search.prefs;
        engine::BinaryMessenger &messenger = search.messenger;
        engine::AppContext platform;
        platform.messenger = &messenger;

        qputenv("ROAMWELL_CA_CERT", server.certificate.toLocal8Bit());
        auto api = std::make_unique<ApiClient>(std::make_shared<NetworkTransport>(), server.host);
        auto session = std::make_unique<Session>(std::move(api), std::make_shared<MemorySecureStore>(), &prefs);
        session->setPlatform(&platform);
        WayvaultApp root(std::move(session));
        root.resize(430, 932);
        root.show();
        QTRY_COMPARE_WITH_TIMEOUT(root.home(), WayvaultApp::Home::SignIn, kWait);
        QVERIFY(runTask(root.session().signIn(QStringLiteral("demo@roamwell.test"), QStringLiteral("demo pass 1"))).value);

        TripsHomeScreen *trips = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            trips = qobject_cast<TripsHomeScreen *>(root.navigator()->currentPage());
            return trips && !trips->isLoading();
        }, kWait));
        QTest::mouseClick(trips->findChildren<QAbstractButton *>(QStringLiteral("tripCard")).at(0), Qt::LeftButton);
        auto *hub = qobject_cast<TripShell *>(root.navigator()->currentPage());
        QVERIFY(hub);
        QVERIFY(QTest::qWaitFor([hub] { return !hub->isLoading(); }, kWait));
        const QString plansBefore = hub->findChild<TripTile *>(QStringLiteral("tile3"))->subtitle();
        const int plans = plansBefore.section(QLatin1Char(' '), 0, 0).toInt();
        QVERIFY2(plansBefore.endsWith(QStringLiteral(" plans")), qPrintable(plansBefore));

        // The Map tile opens the map; its stops are placed where they are.
        QTest::mouseClick(hub->findChild<TripTile *>(QStringLiteral("tile2")), Qt::LeftButton);
        auto *map = qobject_cast<MapScreen *>(root.navigator()->currentPage());
        QVERIFY(map);
        QVERIFY(QTest::qWaitFor([map] { return !map->isLoading() && !map->isExploring(); }, kWait));
        QStringList stops;
        for (const TripPin &pin : map->pins()) {
            if (pin.kind != u"Stop")
                continue;
            const auto area = runTask(MapSearch::reverseGeocode(&messenger, pin.lat, pin.lng)).value.value_or(std::nullopt);
            QVERIFY2(area && area->locality, qPrintable(pin.title));
            stops.append(pin.title + QStringLiteral(" at ") + *area->locality);
        }
        QCOMPARE(stops, QStringList({QStringLiteral("Lisbon at Lisbon"), QStringLiteral("Sintra at Sintra"),
                                     QStringLiteral("Porto at Porto")}));
        QCOMPARE(map->centerLabel(), QStringLiteral("Lisbon"));
        QCOMPARE(labelText(map, "showingNear"), QStringLiteral("Showing places near Lisbon"));
        // Offline, explore finds no businesses, and says so without an error.
        QCOMPARE(labelText(map, "exploreText"), QStringLiteral("Nothing found nearby yet \u2014 try a search above."));
        shoot(&root, "map-demo.png");

        // A place the gazetteer knows, searched around the trip's centre.
        map->findChild<ui::TextField *>(QStringLiteral("searchField"))->setText(QStringLiteral("Amadora"));
        QTest::mouseClick(map->findChild<QPushButton *>(QStringLiteral("searchButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!map->isSearching(), kWait);
        QVERIFY2(!map->results().isEmpty(), qPrintable(MapSearch::lastError().value_or(QString())));
        QCOMPARE(map->results().first().name, QStringLiteral("Amadora"));
        QTRY_VERIFY(map->findChild<ui::Card *>(QStringLiteral("resultCard")));
        auto *panel = map->findChild<ui::ScrollColumn *>(QStringLiteral("mapPanel"));
        panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
        shoot(&root, "map-results.png");

        // Its sheet adds it to the itinerary.
        QTest::mouseClick(map->findChild<ui::Card *>(QStringLiteral("resultCard")), Qt::LeftButton);
        PlaceSheet *sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            sheet = root.findChild<PlaceSheet *>(QStringLiteral("placeSheetBody"));
            return sheet && sheet->isVisible() && !sheet->isLoadingDetails();
        }, kWait));
        shoot(&root, "map-sheet.png");
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("addToItineraryButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!map->isSheetOpen(), kWait);

        // "Use ZIP" moves the scope to the ZIP code's area.
        panel->verticalScrollBar()->setValue(0);
        map->findChild<ui::TextField *>(QStringLiteral("zipField"))->setText(QStringLiteral("81620"));
        QTest::mouseClick(map->findChild<QPushButton *>(QStringLiteral("useZipButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(map->scope(), MapScreen::Scope::Zip, kWait);
        const QString showing = labelText(map, "showingNear");
        QVERIFY2(QRegularExpression(QStringLiteral("^Showing places near ZIP 81620 \u00b7 .+, Colorado$")).match(showing).hasMatch(),
                 qPrintable(showing));
        shoot(&root, "map-zip.png");

        // Back on the hub, the plan count has grown by one.
        QSignalSpy reloaded(hub, &TripShell::loadFinished);
        QTest::mouseClick(map->findChild<QPushButton *>(QStringLiteral("TripHomeButton")), Qt::LeftButton);
        QVERIFY(reloaded.wait(kWait));
        QCOMPARE(hub->findChild<TripTile *>(QStringLiteral("tile3"))->subtitle(),
                 QString::number(plans + 1) + QStringLiteral(" plans"));
    }

    // What scripts/run gives the program: businesses and sights from the development server's
    // sample places, over TLS with its certificate, while place names stay with the gazetteer.
    void thingsToDoFromTheDevelopmentServer()
    {
        DevServerProcess server;
        QString failure;
        QVERIFY2(server.start({}, &failure), qPrintable(failure));
        qputenv("ROAMWELL_CA_CERT", server.certificate.toLocal8Bit());
        qputenv("ROAMWELL_PLACES_URL", QStringLiteral("https://%1/travel/api/v1/places/search").arg(server.host).toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("ROAMWELL_PLACES_URL"); });

        HostMapSearch search;
        engine::BinaryMessenger &messenger = search.messenger;
        auto names = [](const QList<MapPlace> &places) {
            QStringList out;
            for (const MapPlace &place : places)
                out.append(place.name);
            return out;
        };

        // The finder around the Lisbon stop: its sights, none of Sintra's.
        const QList<MapPlace> lisbon = runTask(MapSearch::localSearch(&messenger, QStringLiteral("things to do"), 38.7223, -9.1393)).value.value_or(QList<MapPlace>());
        QVERIFY2(names(lisbon).contains(QStringLiteral("São Jorge Castle")),
                 qPrintable(names(lisbon).join(u',') + MapSearch::lastError().value_or(QString())));
        QVERIFY(!names(lisbon).contains(QStringLiteral("Pena Palace")));
        const MapPlace castle = lisbon.at(int(names(lisbon).indexOf(QStringLiteral("São Jorge Castle"))));
        QCOMPARE(castle.category, std::optional<QString>(QStringLiteral("attraction")));
        QCOMPARE(castle.locality, std::optional<QString>(QStringLiteral("Lisbon")));

        // The finder's ZIP path: the ZIP from the gazetteer, then what is around it from the server.
        const QList<MapPlace> zip = runTask(MapSearch::geocode(&messenger, QStringLiteral("81620"))).value.value_or(QList<MapPlace>());
        QVERIFY(!zip.isEmpty());
        const QList<MapPlace> coffee = runTask(MapSearch::localSearch(&messenger, QStringLiteral("coffee"),
                                                                      zip.first().latitude, zip.first().longitude)).value.value_or(QList<MapPlace>());
        QCOMPARE(names(coffee), QStringList{QStringLiteral("Loaded Joe's")});
        QCOMPARE(coffee.first().administrativeArea, std::optional<QString>(QStringLiteral("CO")));
    }
};

QTEST_MAIN(EndToEndMapTest)
#include "tst_e2e_map.moc"
