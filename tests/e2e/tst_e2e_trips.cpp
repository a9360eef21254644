// The main road against the development server: sign up, create a trip in the trips list, open
// its hub and read the tiles; and the hub of the seeded demo trip. With ROAMWELL_SCREENSHOT_DIR
// set, the demo hub is also saved there as a PNG.

#include "app/core/apifailure.h"
#include "app/core/networktransport.h"
#include "app/screens/trip/tripshell.h"
#include "app/screens/trip/triptile.h"
#include "app/screens/tripshome/tripshomescreen.h"
#include "app/session.h"
#include "app/theme.h"
#include "app/wayvaultapp.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/textfield.h"
#include "tests/hub/hubtest.h"
#include "tests/support/devserverprocess.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// In milliseconds, the longest wait for anything that depends on the server. The waits end as soon
// as their condition holds, so a large value slows down only a failing run.
constexpr int kWait = 30000;

// The subtitles of tile1 to tile16 in that order, so index n belongs to the tile numbered n + 1:
// at(5) is tile6. Each tile must exist, because the found pointer is used unchecked.
QStringList subtitles(TripShell *hub)
{
    QStringList out;
    for (int i = 1; i <= 16; ++i)
        out.append(hub->findChild<TripTile *>(QStringLiteral("tile") + QString::number(i))->subtitle());
    return out;
}

// A key absent from the graph falls back to an empty array and so counts as 0.
int count(const Json &graph, const char *key)
{
    return int(asMapList(graph.value(key, Json::array())).size());
}

} // namespace

// Each test starts its own server and builds its own root and preferences, so neither sees the
// other's account or trips. The certificate variable is process-wide, and makeRoot overwrites it
// for each server.
class EndToEndTripsTest : public QObject
{
    Q_OBJECT

    // The root as the entry point builds it, over the given server.
    std::unique_ptr<WayvaultApp> makeRoot(const DevServerProcess &server, MemoryPreferenceStore &prefs)
    {
        // Set before the transport is made, so the certificate in the environment belongs to this
        // server and not to one from an earlier test.
        qputenv("ROAMWELL_CA_CERT", server.certificate.toLocal8Bit());
        auto api = std::make_unique<ApiClient>(std::make_shared<NetworkTransport>(), server.host);
        // The session takes over the client, and the root then takes over the session. The
        // preferences are passed as a plain pointer and stay with the caller, who must keep them
        // alive longer than the root; the tests do so by declaring them first. The secure store is
        // new each time, so no earlier login carries over.
        auto session = std::make_unique<Session>(std::move(api), std::make_shared<MemorySecureStore>(), &prefs);
        auto root = std::make_unique<WayvaultApp>(std::move(session));
        root->resize(430, 932);
        root->show();
        return root;
    }

    // Waits for the trips list to show and finish loading.
    static TripsHomeScreen *tripsHome(WayvaultApp &root)
    {
        TripsHomeScreen *screen = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            // Looked up again on each poll, since the current page can change while waiting. The
            // cast gives null for any other page, which keeps the wait going.
            screen = qobject_cast<TripsHomeScreen *>(root.navigator()->currentPage());
            return screen && !screen->isLoading();
        }, kWait);
        // After a timeout the pointer may still hold a screen that is loading, so null is returned
        // instead.
        return shown ? screen : nullptr;
    }

    // Clicks the card at the given position, counted from 0, and waits for its hub to load. A
    // missing card, a different page or a timeout gives null, which the caller checks: QVERIFY
    // returns without a value and cannot be used in a function that returns a pointer.
    static TripShell *openCard(WayvaultApp &root, TripsHomeScreen *screen, int index)
    {
        const auto cards = screen->findChildren<QAbstractButton *>(QStringLiteral("tripCard"));
        if (index >= cards.size())
            return nullptr;
        QTest::mouseClick(cards.at(index), Qt::LeftButton);
        // Read straight after the click, so the hub must become the current page during the click
        // itself; only its loading is waited for.
        auto *hub = qobject_cast<TripShell *>(root.navigator()->currentPage());
        if (!hub || !QTest::qWaitFor([hub] { return !hub->isLoading(); }, kWait))
            return nullptr;
        return hub;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points the standard paths at test locations, so a run stays out of the user's real
        // settings and data.
        QStandardPaths::setTestModeEnabled(true);
        applyTheme(*qApp, buildTheme());
    }

    void signUpCreateTripAndOpenIt()
    {
        DevServerProcess server;
        QString failure;
        QVERIFY2(server.start({}, &failure), qPrintable(failure));
        MemoryPreferenceStore prefs;
        auto root = makeRoot(server, prefs);
        QTRY_COMPARE_WITH_TIMEOUT(root->home(), WayvaultApp::Home::SignIn, kWait);

        const auto signedUp = runTask(root->session().signUp(QStringLiteral("e2e@roamwell.test"),
                                                             QStringLiteral("Erin Example"),
                                                             QStringLiteral("long enough password")));
        // The failure may be of another kind than ApiFailure, in which case the pointer is null
        // and the message stays empty.
        QVERIFY2(signedUp.value, signedUp.failure<ApiFailure>() ? qPrintable(signedUp.failure<ApiFailure>()->message()) : "");
        auto *screen = tripsHome(*root);
        QVERIFY(screen);
        QVERIFY(screen->trips().empty());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("noTripsText")));

        // "New trip" with a name and a start date.
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("newTripButton")), Qt::LeftButton);
        ui::Modal *dialog = nullptr;
        // Waits with Qt's short default timeout, as opening the dialog is local work. Being found
        // is not enough: it must be visible before it is clicked.
        QVERIFY(QTest::qWaitFor([&] {
            dialog = root->findChild<ui::Modal *>(QStringLiteral("newTripDialog"));
            return dialog && dialog->isVisible();
        }));
        dialog->findChild<ui::TextField *>(QStringLiteral("tripNameField"))->setText(QStringLiteral("Azores"));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("startDateRow")), Qt::LeftButton);
        ui::Modal *picker = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            picker = root->findChild<ui::Modal *>(QStringLiteral("datePicker"));
            return picker && picker->isVisible();
        }));
        // Selecting the date only marks it in the calendar; the OK button then hands it to the
        // dialog.
        picker->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 3, 9));
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        // The date has to reach the dialog before Create is clicked, or the trip could be sent
        // without it.
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("startDateText"))->text(), QStringLiteral("Starts Mar 9, 2027"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(screen->trips().size()), 1, kWait);
        // The trip can be in the list while the screen is still loading, so both are awaited
        // before the labels and cards are read.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), kWait);
        const qint64 tripId = screen->trips().front().id();
        QCOMPARE(screen->trips().front().name(), QStringLiteral("Azores"));
        // Only a start date was given, and the trip shows that same day as its end.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("tripDates"))->text(), QStringLiteral("Mar 9, 2027 → Mar 9, 2027"));

        // Some records, so the counts say something.
        ApiClient &api = root->session().api();
        // Created through the API before the hub is opened, so its first load already includes
        // them. They account for the 1 in the subtitles of tile3, tile6, tile9 and tile5, in the
        // order listed here.
        for (const auto &[kind, body] : std::initializer_list<std::pair<const char *, Json>>{
                 {"activities", Json{{"name", "Whale watching"}, {"act_date", "2027-03-10"}}},
                 {"ideas", Json{{"name", "Hot springs"}}},
                 {"legs", Json{{"mode", "flight"}, {"identifier", "S4 123"}}},
                 {"expenses", Json{{"name", "Ferry"}, {"amount_cents", 3200}}},
             }) {
            const auto created = runTask(api.createItem(tripId, QLatin1String(kind), body));
            // The kind serves as the failure message, telling which of the four records was
            // refused.
            QVERIFY2(created.value, kind);
        }

        auto *hub = openCard(*root, screen, 0);
        QVERIFY(hub);
        QCOMPARE(root->navigator()->currentRouteName(), QStringLiteral("tripHome"));
        // Loading also ends when it fails, so the error is checked separately.
        QVERIFY(!hub->error());
        QCOMPARE(hub->title(), QStringLiteral("Azores"));
        QCOMPARE(hub->findChild<QLabel *>(QStringLiteral("tripHeader"))->text(),
                 QStringLiteral("Mar 9, 2027 → Mar 9, 2027"));

        // The subtitles agree with the graph as the server gives it.
        const auto graph = runTask(api.tripGraph(tripId));
        QVERIFY(graph.value);
        const Json &g = *graph.value;
        QCOMPARE(count(g, "activities"), 1);
        // The test added no member or timeline: the one member is the account that created the
        // trip, and the timeline came with it.
        QCOMPARE(count(g, "members"), 1);
        QCOMPARE(count(g, "timelines"), 1);
        // In tile order. The counted nouns keep their plural at 1, as in "1 plans", and the last
        // entry is the name given at sign-up.
        QCOMPARE(subtitles(hub),
                 (QStringList{u"0 stops"_qs, u"0 locations"_qs, u"1 plans"_qs, u"My list + shared"_qs, u"1 expenses"_qs,
                              u"1 ideas"_qs, u"1 member(s)"_qs, u"0 stays"_qs, u"1 legs"_qs, u"Get-ready list"_qs,
                              u"0 files"_qs, u"Group albums"_qs, u"Emergency info for the group"_qs,
                              u"Group feed & events"_qs, u"Share contacts for this trip"_qs, u"Erin Example"_qs}));

        // A screen opened from a tile, closed with "Trip home": the hub loads again and shows what
        // changed meanwhile.
        QTest::mouseClick(hub->findChild<TripTile *>(QStringLiteral("tile6")), Qt::LeftButton);
        QVERIFY(root->navigator()->currentPage() != hub);
        // Added behind the covered hub's back, so only a fresh load can bring it into the
        // subtitle.
        QVERIFY(runTask(api.createItem(tripId, QStringLiteral("ideas"), Json{{"name", "Tea plantation"}})).value);
        // The spy is connected before the click, so it records the reload however soon that
        // finishes.
        QSignalSpy reloaded(hub, &TripShell::loadFinished);
        QTest::mouseClick(root->navigator()->currentPage()->findChild<QPushButton *>(QStringLiteral("TripHomeButton")),
                          Qt::LeftButton);
        QVERIFY(reloaded.wait(kWait));
        QCOMPARE(root->navigator()->currentPage(), hub);
        // Index 5 is tile6: the "Hot springs" idea from before plus the one just added makes 2.
        QCOMPARE(subtitles(hub).at(5), QStringLiteral("2 ideas"));
    }

    void seededDemoTripHub()
    {
        DevServerProcess server;
        QString failure;
        // The seed password has to match the one used to sign in below.
        QVERIFY2(server.start({.seed = true, .seedPassword = QStringLiteral("demo pass 1")}, &failure),
                 qPrintable(failure));
        MemoryPreferenceStore prefs;
        auto root = makeRoot(server, prefs);
        QTRY_COMPARE_WITH_TIMEOUT(root->home(), WayvaultApp::Home::SignIn, kWait);
        QVERIFY(runTask(root->session().signIn(QStringLiteral("demo@roamwell.test"), QStringLiteral("demo pass 1"))).value);
        auto *screen = tripsHome(*root);
        QVERIFY(screen);
        // The seed makes a single trip, so card 0 is the demo trip.
        QCOMPARE(int(screen->trips().size()), 1);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("tripStops"))->text(), QStringLiteral("3 stop(s)"));

        const QString shots = qEnvironmentVariable("ROAMWELL_SCREENSHOT_DIR");
        // Without the variable the string is empty and no picture is taken; the checks run either
        // way. An existing folder is fine, as mkpath succeeds on it.
        if (!shots.isEmpty()) {
            QVERIFY(QDir().mkpath(shots));
            QVERIFY(root->grab().save(QDir(shots).filePath(QStringLiteral("trips-demo.png"))));
        }

        auto *hub = openCard(*root, screen, 0);
        QVERIFY(hub);
        QCOMPARE(hub->title(), QStringLiteral("Lisbon & Porto"));
        QCOMPARE(hub->findChild<QLabel *>(QStringLiteral("tripHeader"))->text(),
                 QStringLiteral("Jun 5, 2027 → Jun 12, 2027  •  Lisbon → Sintra → Porto"));
        const auto graph = runTask(root->session().api().tripGraph(hub->tripId()));
        QVERIFY(graph.value);
        const Json &g = *graph.value;
        const QStringList got = subtitles(hub);
        // Stops, plans, expenses and shopping items are compared with the server's own graph, so
        // these checks follow the seed if its numbers change. Members, stays, legs, files and
        // albums are written out and must be updated with it.
        QCOMPARE(got.at(0), QString::number(count(g, "locations")) + QStringLiteral(" stops"));
        QCOMPARE(got.at(2), QString::number(count(g, "activities")) + QStringLiteral(" plans"));
        QCOMPARE(got.at(4), QString::number(count(g, "expenses")) + QStringLiteral(" expenses"));
        QCOMPARE(got.at(6), QStringLiteral("2 member(s)"));
        QCOMPARE(got.at(7), QStringLiteral("1 stays"));
        QCOMPARE(got.at(8), QStringLiteral("2 legs"));
        // Tile10 counts shopping items here, whereas the trip in the other test, with none added,
        // shows "Get-ready list" in the same place.
        QCOMPARE(got.at(9), QString::number(count(g, "shopping")) + QStringLiteral(" item(s)"));
        // The trip's own document, the stay's booking, the boarding pass and the dinner receipt.
        QCOMPARE(got.at(10), QStringLiteral("4 files"));
        QCOMPARE(got.at(11), QStringLiteral("1 album(s) • 1 photo(s)"));
        QCOMPARE(got.at(15), QStringLiteral("Demo Traveller"));

        if (!shots.isEmpty()) {
            QVERIFY(root->grab().save(QDir(shots).filePath(QStringLiteral("hub-demo.png"))));
            auto *list = hub->findChild<QScrollArea *>(QStringLiteral("tripHubList"));
            // The first picture shows the top of the list; scrolling to the maximum brings the
            // last tiles into the second.
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            QVERIFY(root->grab().save(QDir(shots).filePath(QStringLiteral("hub-demo-end.png"))));
        }
    }
};

// Supplies main() with a QApplication, which initTestCase needs for the theme, and runs the
// private slots in order of declaration.
QTEST_MAIN(EndToEndTripsTest)
#include "tst_e2e_trips.moc"
