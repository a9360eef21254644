// The trip hub: its load states, the header and tile subtitles drawn from the graph, reloading
// when a screen opened from a tile closes, overlapping loads and contexts that follow the hub.

#include "app/screens/common/triphomebutton.h"
#include "app/screens/map/mapscreen.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/screens/trip/tripshell.h"
#include "app/screens/trip/triptile.h"
#include "app/core/testing/taskresult.h"
#include "app/theme.h"
#include "hubtest.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// Reads the subtitles by object name, "tile1" to "tile16", so the list follows the tile numbers
// and not the layout. Position n holds tile n + 1: at(4) is the subtitle of "tile5". The sixteen
// tiles must exist before the call, because each lookup result is used directly.
QStringList subtitles(TripShell *hub)
{
    QStringList out;
    for (int i = 1; i <= 16; ++i)
        out.append(hub->findChild<TripTile *>(QStringLiteral("tile") + QString::number(i))->subtitle());
    return out;
}

// The path alone, without host or query, to compare with url.path() of a waiting request: trip 7
// gives "/travel/api/v1/trips/7".
QString graphPath(qint64 id)
{
    return QStringLiteral("/travel/api/v1/trips/") + QString::number(id);
}

} // namespace

// Drives a real hub inside a navigator while the transport holds its requests back. A test pushes
// a hub, checks what shows while the request waits, then answers it by position and checks the
// result. An answered request leaves the waiting list, so the next one is again at index 0 when
// nothing else waits. The transport, session and navigator are built anew for each test.
class TripShellTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<GatedTransport> m_transport;
    // Dereferenced twice where a session is needed: once for the unique_ptr, once for the
    // TestSession it holds.
    std::unique_ptr<TestSession> m_session;
    ui::Navigator *m_nav = nullptr;
    // A QPointer, because the navigator deletes the hub after popping it; the pointer then turns
    // null, which a test can wait for.
    QPointer<TripShell> m_hub;

    // Pushes a hub as the trips list does and returns it with its first load waiting.
    TripShell *pushHub(qint64 id = 7)
    {
        // The hub is opened under the route name that "Trip home" returns to, so the screens
        // opened from its tiles can find their way back. Its graph request is already waiting when
        // this returns.
        m_hub = new TripShell(**m_session, id);
        m_nav->open(m_hub, kTripHomeRoute);
        return m_hub;
    }

    // Answers the waiting request at the given position and runs the event loop until the hub
    // reports the end of that load, for at most five seconds. True means that the load ended, not
    // that it succeeded: a 409 or 500 answer gives true as well.
    bool answerLoad(int index, int status, const QByteArray &body)
    {
        // The spy has to be connected before the answer goes out. Its wait() then counts just the
        // signals that arrive while it is waiting.
        QSignalSpy done(m_hub.data(), &TripShell::loadFinished);
        m_transport->answer(index, status, body);
        return done.wait(5000);
    }
    bool answerLoad(int index, const Json &graph) { return answerLoad(index, 200, bodyOf(graph)); }

    ui::LoadSwitch *loader() const { return m_hub->findChild<ui::LoadSwitch *>(QStringLiteral("tripGraphLoader")); }
    QString headerText() const
    {
        // Visibility is asked relative to the hub, so a header the hub has hidden gives an empty
        // string, whether or not the window itself is on screen. Tests can thus expect "no header"
        // as an empty text.
        auto *header = m_hub->findChild<QLabel *>(QStringLiteral("tripHeader"));
        return header->isVisibleTo(m_hub) ? header->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void init()
    {
        m_transport = std::make_shared<GatedTransport>();
        m_session = std::make_unique<TestSession>(m_transport);
        // Sign-in has to be over before a hub is pushed: the tests count waiting requests from
        // zero and expect the first graph request at index 0.
        QVERIFY(signInAs(**m_session, *m_transport, 1, QStringLiteral("Ana Souza")));
        // The members panel under the tiles asks for the owner's invitations after each load;
        // answered at once so that only the hub's own loads wait for the test.
        m_transport->setImmediate([](const HttpRequest &request) -> std::optional<HttpResponse> {
            if (request.url.path().endsWith(QStringLiteral("/invites")))
                return jsonResponse(200, Json{{"invites", Json::array()}});
            // No immediate answer: the request stays in the waiting list until the test answers it
            // by index.
            return std::nullopt;
        });
        m_nav = new ui::Navigator;
        m_nav->resize(420, 900);
        // A plain page below the hub, so that the hub can be popped like any pushed page.
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        m_nav->setHome(home);
        m_nav->show();
    }

    void cleanup()
    {
        // The navigator goes first, and its pages with it, because the hub was built on a
        // reference to the session that is released next.
        delete m_nav;
        m_session.reset();
    }

    void loadStates()
    {
        auto *hub = pushHub();
        // First load: spinner, refresh disabled, the plain title.
        QCOMPARE(m_transport->pendingCount(), 1);
        QCOMPARE(m_transport->pendingRequest(0).url.path(), graphPath(7));
        QCOMPARE(hub->title(), QStringLiteral("Trip"));
        QVERIFY(loader()->isLoading());
        QVERIFY(!hub->findChild<QToolButton *>(QStringLiteral("refreshButton"))->isEnabled());

        // First load failed: the server's text with "Retry".
        QVERIFY(answerLoad(0, 409, R"({"error":"Trip is being moved"})"));
        QVERIFY(!loader()->isLoading());
        // The text comes from the "error" field of the answer's body.
        QCOMPARE(loader()->error(), std::optional<QString>(QStringLiteral("Trip is being moved")));
        QVERIFY(hub->findChild<QToolButton *>(QStringLiteral("refreshButton"))->isEnabled());
        QCOMPARE(hub->title(), QStringLiteral("Trip"));

        // "Retry" shows no spinner: the error stays until the attempt ends.
        auto *retry = loader()->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry->isVisible());
        QTest::mouseClick(retry, Qt::LeftButton);
        // The failed request has left the waiting list, so the retry is the one request in it and
        // is answered at index 0 below.
        QCOMPARE(m_transport->pendingCount(), 1);
        QVERIFY(!loader()->isLoading());
        QVERIFY(loader()->error());

        // Loaded: title, header and tiles.
        QVERIFY(answerLoad(0, fixtureGraph(QStringLiteral("graph.json"))));
        QVERIFY(!loader()->error());
        QCOMPARE(hub->title(), QStringLiteral("Lisbon & Porto"));
        QCOMPARE(headerText(), QStringLiteral("Jun 5, 2027 → Jun 12, 2027  •  Lisbon → Sintra → Porto"));
        QCOMPARE(loader()->content()->isVisible(), true);
        // Kept to compare with the context's graph after the failed reload.
        const auto graph = hub->context().graph();

        // Reload failed: the previous graph stays and nothing is said.
        hub->refresh();
        QCOMPARE(m_transport->pendingCount(), 1);
        QVERIFY(answerLoad(0, 500, "{}"));
        QVERIFY(!loader()->error());
        // The hub records the failure although the loader shows none. The body "{}" has no "error"
        // field, so the text is built from the status code instead.
        QCOMPARE(hub->error(), std::optional<QString>(QStringLiteral("Request failed (500)")));
        QCOMPARE(hub->context().graph(), graph);
        QCOMPARE(hub->title(), QStringLiteral("Lisbon & Porto"));
        QCOMPARE(subtitles(hub).first(), QStringLiteral("3 stops"));
    }

    // The expected texts stand in tile order, 1 to 16. A zero count is handled in two ways: tiles
    // such as stops, plans and files print it ("0 stops"), while expenses, shopping, photos,
    // timelines and contacts switch to a phrase ("No expenses yet"). Nouns are not put in the
    // singular, hence "1 stops". Tiles 4, 13 and 16 read the same for all three graphs; the last
    // shows the signed-in user's name.
    void tileSubtitles_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("full") << QStringLiteral("graph.json")
                              << QStringList{u"3 stops"_qs, u"3 locations"_qs, u"5 plans"_qs, u"My list + shared"_qs,
                                             u"1 expenses"_qs, u"2 ideas"_qs, u"4 member(s)"_qs, u"2 stays"_qs,
                                             u"2 legs"_qs, u"2 item(s)"_qs, u"8 files"_qs, u"3 album(s) • 5 photo(s)"_qs,
                                             u"Emergency info for the group"_qs, u"1 with new posts"_qs,
                                             u"3 contact(s)"_qs, u"Ana Souza"_qs};
        QTest::newRow("empty") << QStringLiteral("empty.json")
                               << QStringList{u"0 stops"_qs, u"0 locations"_qs, u"0 plans"_qs, u"My list + shared"_qs,
                                              u"No expenses yet"_qs, u"0 ideas"_qs, u"0 member(s)"_qs, u"0 stays"_qs,
                                              u"0 legs"_qs, u"Get-ready list"_qs, u"0 files"_qs, u"Group albums"_qs,
                                              u"Emergency info for the group"_qs, u"Group feed & events"_qs,
                                              u"Share contacts for this trip"_qs, u"Ana Souza"_qs};
        QTest::newRow("one-stop") << QStringLiteral("onestop.json")
                                  << QStringList{u"1 stops"_qs, u"1 locations"_qs, u"0 plans"_qs, u"My list + shared"_qs,
                                                 u"No expenses yet"_qs, u"0 ideas"_qs, u"0 member(s)"_qs, u"0 stays"_qs,
                                                 u"0 legs"_qs, u"Get-ready list"_qs, u"0 files"_qs, u"Group albums"_qs,
                                                 u"Emergency info for the group"_qs, u"Group feed & events"_qs,
                                                 u"Share contacts for this trip"_qs, u"Ana Souza"_qs};
    }

    void tileSubtitles()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, expected);
        auto *hub = pushHub();
        QVERIFY(answerLoad(0, fixtureGraph(fixture)));
        // Compared as a whole list, so a subtitle on the wrong tile fails just like a wrong text.
        QCOMPARE(subtitles(hub), expected);
    }

    // The header has two parts, the dates and the route. Without a start date there is no header
    // at all, even when the trip has stops. Without an end date a dash takes its place, and
    // without stops the bullet and the route are left out. The empty string in the first row
    // matches what headerText() returns for a hidden label.
    void header_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("header");
        QTest::newRow("no-start-date-with-stops") << QStringLiteral("nostart.json") << QStringLiteral("Untitled trip") << QString();
        QTest::newRow("start-without-stops-or-end") << QStringLiteral("empty.json") << QStringLiteral("Weekend")
                                                    << QStringLiteral("Jun 5, 2027 → —");
        QTest::newRow("trip-not-an-object") << QStringLiteral("flat.json") << QStringLiteral("Flat trip")
                                            << QStringLiteral("Mar 1, 2027 → Mar 4, 2027  •  Faro");
    }

    void header()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, title);
        QFETCH(QString, header);
        auto *hub = pushHub();
        QVERIFY(answerLoad(0, fixtureGraph(fixture)));
        QCOMPARE(hub->title(), title);
        QCOMPARE(headerText(), header);
    }

    void screenFromATileReloadsWhenItCloses()
    {
        auto *hub = pushHub();
        QVERIFY(answerLoad(0, fixtureGraph(QStringLiteral("graph.json"))));

        QTest::mouseClick(hub->findChild<TripTile *>(QStringLiteral("tile5")), Qt::LeftButton);
        // If the click had opened nothing, the current page would still be the hub, which is why
        // the next check also compares the two.
        auto *budget = qobject_cast<ui::Page *>(m_nav->currentPage());
        QVERIFY(budget && budget != hub);
        QCOMPARE(budget->title(), QStringLiteral("Budget & Expenses"));
        auto *home = budget->findChild<TripHomeButton *>();
        QVERIFY(home);
        // The budget screen opens without leaving a request waiting, so the one counted after
        // "Trip home" has to come from the hub's reload.
        QCOMPARE(m_transport->pendingCount(), 0);

        // "Trip home" pops back to the hub, which fetches the graph again.
        QTest::mouseClick(home, Qt::LeftButton);
        // Retried, because the pop and the reload that follows it may need turns of the event
        // loop.
        QTRY_COMPARE(m_transport->pendingCount(), 1);
        QCOMPARE(m_nav->currentPage(), hub);
        QCOMPARE(m_transport->pendingRequest(0).url.path(), graphPath(7));
        Json changed = fixtureGraph(QStringLiteral("graph.json"));
        // The fixture holds one expense ("1 expenses" in the subtitle table), so this second one
        // must turn the subtitle into "2 expenses". An id is enough for it to count.
        changed["expenses"].push_back(Json{{"id", 82}});
        QVERIFY(answerLoad(0, changed));
        QCOMPARE(subtitles(hub).at(4), QStringLiteral("2 expenses"));
    }

    // Builds one row per tile from its title. The exceptions are keyed by tile number, which is
    // the array index plus one: index 4 is tile 5, "Budget", whose screen is called "Budget &
    // Expenses". A tile without an entry, such as "Map", expects its own title on the screen.
    void everyTileOpensItsScreen_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("screenTitle");
        const char *titles[] = {"Itinerary", "Map", "Calendar", "Packing", "Budget", "Ideas", "Sharing", "Lodging",
                                "Travel", "Shopping", "Documents", "Photos", "Health", "Timelines", "Address Book",
                                "Account"};
        // Where a screen's own title differs from its tile's.
        const QHash<int, QString> screenTitles{{4, QStringLiteral("Packing & Inventory")},
                                               {5, QStringLiteral("Budget & Expenses")},
                                               {6, QStringLiteral("Idea Board")},
                                               {7, QStringLiteral("Trip Sharing")}};
        for (int i = 0; i < 16; ++i)
            QTest::newRow(titles[i]) << i + 1 << QString::fromLatin1(titles[i])
                                     << screenTitles.value(i + 1, QString::fromLatin1(titles[i]));
    }

    void everyTileOpensItsScreen()
    {
        QFETCH(int, tile);
        QFETCH(QString, title);
        QFETCH(QString, screenTitle);
        auto *hub = pushHub();
        QVERIFY(answerLoad(0, fixtureGraph(QStringLiteral("graph.json"))));
        auto *button = hub->findChild<TripTile *>(QStringLiteral("tile") + QString::number(tile));
        QCOMPARE(button->title(), title);
        QTest::mouseClick(button, Qt::LeftButton);
        auto *screen = qobject_cast<ui::Page *>(m_nav->currentPage());
        QVERIFY(screen && screen != hub);
        QCOMPARE(screen->title(), screenTitle);
        // Trip screens carry the "Trip home" bar; the account screen is not a trip screen.
        QCOMPARE(screen->findChild<TripHomeButton *>() != nullptr, tile != 16);

        // Closed by its back button, whatever it returns: the hub loads again.
        const int before = m_transport->pendingCount();
        QVERIFY(m_nav->popPage(screen));
        QTRY_COMPARE(m_nav->currentPage(), hub);
        // The opened screen may have requests of its own waiting, so the count is compared with
        // the one taken before closing. The hub's new request is added at the end, at index
        // "before".
        QTRY_COMPARE(m_transport->pendingCount(), before + 1);
        QCOMPARE(m_transport->pendingRequest(before).url.path(), graphPath(7));
    }

    // A context taken from an open screen is not a snapshot: after a reload the same object
    // returns the new graph, and the hub's tiles follow too. The location count goes from 1 to 3
    // without the screen being opened again.
    void openScreenSeesReloadedGraph()
    {
        auto *hub = pushHub();
        QVERIFY(answerLoad(0, fixtureGraph(QStringLiteral("onestop.json"))));
        QTest::mouseClick(hub->findChild<TripTile *>(QStringLiteral("tile2")), Qt::LeftButton);
        auto *map = qobject_cast<MapScreen *>(m_nav->currentPage());
        QVERIFY(map);
        const TripContext ctx = map->context();
        QCOMPARE(ctx.locations().size(), size_t(1));
        const auto before = ctx.graph();

        // A screen's reload completes once the hub holds the new graph.
        QSignalSpy replaced(ctx.source(), &TripGraphSource::graphReplaced);
        bool finished = false;
        // The context and the flag are passed as parameters because a coroutine keeps its
        // parameters in its own frame. Captures would live in the lambda object, a temporary that
        // is gone at the end of this statement while the coroutine is still suspended.
        auto task = [](TripContext c, bool &done) -> QCoro::Task<> {
            co_await c.reload();
            done = true;
        }(ctx, finished);
        // The task runs at once up to its co_await, so the request is already waiting here without
        // a turn of the event loop.
        QCOMPARE(m_transport->pendingCount(), 1);
        QVERIFY(!finished);
        m_transport->answerJson(0, fixtureGraph(QStringLiteral("graph.json")));
        QTRY_VERIFY(finished);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(ctx.locations().size(), size_t(3));
        QVERIFY(ctx.graph() != before);
        QCOMPARE(subtitles(hub).first(), QStringLiteral("3 stops"));
    }

    void overlappingLoadsLastToFinishWins()
    {
        auto *hub = pushHub();
        // A pull while the first load runs sends a second request.
        hub->refresh();
        QCOMPARE(m_transport->pendingCount(), 2);
        // Index 1 is the refresh, the newer request, and it is answered first. The older first
        // load is then the one left, at index 0.
        QVERIFY(answerLoad(1, fixtureGraph(QStringLiteral("graph.json"))));
        QCOMPARE(hub->title(), QStringLiteral("Lisbon & Porto"));
        QVERIFY(answerLoad(0, fixtureGraph(QStringLiteral("empty.json"))));
        QCOMPARE(hub->title(), QStringLiteral("Weekend"));
        // The generation starts at 0 and goes up with each graph taken in, here "Lisbon & Porto"
        // and then "Weekend". The order of the answers decides which one stays, not the order of
        // the requests.
        QCOMPARE(hub->context().generation(), quint64(2));
    }

    // The hub is popped while its request is in flight, and the context copied beforehand outlives
    // it.
    void loadEndingAfterTheHubClosedChangesNothing()
    {
        auto *hub = pushHub();
        const TripContext ctx = hub->context();
        QVERIFY(m_nav->pop());
        // Answered directly on the transport: answerLoad() would wait for a signal from a hub that
        // is going away.
        m_transport->answerJson(0, fixtureGraph(QStringLiteral("graph.json")));
        QTRY_VERIFY(m_hub.isNull());
        // Still 0, so the late answer did not put a graph into the context.
        QCOMPARE(ctx.generation(), quint64(0));
        // A context kept past its hub reloads nothing and still completes.
        QVERIFY(runTask(ctx.reload()).value);
        QCOMPARE(m_transport->pendingCount(), 0);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TripShellTest)
#include "tst_tripshell.moc"
