// Long list screens against the development server: each row of the table starts a server, fills
// it through its HTTP API and signs in a session over the network transport, as the app does.
// The floor is the requests the screen makes to show its list, sent through the app's REST
// client, with the parse of their replies; the open is the screen opened in that session until
// its list shows and one frame is painted; the worst frame of scrolling to the end a page at a
// time is set against a plain QListView of as many rows, all in the same run. Run with
// QT_QPA_PLATFORM=offscreen; prints one line per screen and size. BENCH_LISTS_ONLY=<screen> picks
// one screen.

#include "app/core/networktransport.h"
#include "app/screens/documents/documentsscreen.h"
#include "app/screens/inventory/masterinventoryscreen.h"
#include "app/screens/photos/albumscreen.h"
#include "app/screens/timelines/timelinesscreen.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "bench/lists/listbench.h"
#include "platform/ui/longlist.h"
#include "platform/ui/navigator.h"
#include "tests/hub/hubtest.h"
#include "tests/support/devserverprocess.h"
#include "tests/support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <type_traits>

using namespace listbench;

namespace {

const QString kPassword = QStringLiteral("long enough password");
const QString kDemoPassword = QStringLiteral("bench demo password");

// A 1x1 PNG: the server keeps only pictures an image reader takes.
const QByteArray kPixelPng = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

std::string numbered(const char *text, int i)
{
    return text + std::to_string(i);
}

QString email(const char *who, int i)
{
    return QStringLiteral("%1-%2@bench.test").arg(QLatin1String(who)).arg(i);
}

// Runs make(0) .. make(count - 1), eight requests in flight at a time; false when one failed.
bool inLanes(int count, const std::function<QCoro::Task<>(int)> &make)
{
    int next = 0;
    bool failed = false;
    const auto lane = [&]() -> QCoro::Task<> {
        while (next < count && !failed) {
            const int i = next++;
            try {
                co_await make(i);
            } catch (const std::exception &error) {
                qWarning("filling the server failed: %s", error.what());
                failed = true;
            }
        }
    };
    std::vector<QCoro::Task<>> lanes;
    for (int k = 0; k < 8; ++k)
        lanes.push_back(lane());
    for (QCoro::Task<> &task : lanes)
        QCoro::waitFor(std::move(task));
    return !failed;
}

// The value of a request the bench cannot go on without; a failure ends the run, naming it.
template<typename T>
T valueOf(QCoro::Task<T> task, const char *what)
{
    auto result = runTask(std::move(task));
    if (!result.value) {
        try {
            std::rethrow_exception(result.error);
        } catch (const std::exception &error) {
            qFatal("%s failed: %s", what, error.what());
        } catch (...) {
            qFatal("%s failed", what);
        }
    }
    if constexpr (!std::is_void_v<T>)
        return std::move(*result.value);
}

// A server of one's own, a session signed in over the network transport and a trip as the hub
// holds it: its graph is loaded through the client as the hub loads it.
struct World
{
    DevServerProcess server;
    MemoryPreferenceStore prefs;
    std::unique_ptr<Session> session;
    std::shared_ptr<TripGraphSource> source = std::make_shared<TripGraphSource>();
    qint64 tripId = 0;
    std::unique_ptr<ui::Navigator> nav;

    ~World()
    {
        nav.reset();
        source->setLoader({});
    }

    // Another client of the same server, signed up as a new account when a name is given.
    std::unique_ptr<ApiClient> client(const QString &address = {}, const QString &name = {}) const
    {
        auto api = std::make_unique<ApiClient>(std::make_shared<NetworkTransport>(server.certificate), server.host);
        if (!name.isEmpty()) {
            const Json reply = valueOf(api->signUp(address, name, kPassword), "signing up");
            api->setToken(QString::fromStdString(reply.at("token").get<std::string>()));
        }
        return api;
    }

    bool start(bool demo)
    {
        QString failure;
        if (!server.start({.seed = demo, .seedPassword = kDemoPassword}, &failure)) {
            qWarning("%s", qPrintable(failure));
            return false;
        }
        session = std::make_unique<Session>(client(), std::make_shared<MemorySecureStore>(), &prefs);
        ApiClient &api = session->api();
        if (demo) {
            valueOf(session->signIn(QStringLiteral("demo@roamwell.test"), kDemoPassword), "signing in");
            const Json trips = valueOf(api.trips(), "listing the trips");
            tripId = asMapList(trips).at(0).at("id").get<qint64>();
        } else {
            valueOf(session->signUp(email("ana", 0), QStringLiteral("Ana Souza"), kPassword), "signing up");
            const Json trip = valueOf(api.post(QStringLiteral("/trips"),
                                               Json{{"name", "Alps"}, {"start_date", "2027-06-05"}, {"end_date", "2027-07-05"}}),
                                      "making the trip");
            tripId = (trip.contains("trip") ? trip.at("trip") : trip).at("id").get<qint64>();
        }
        source->setLoader([this]() -> QCoro::Task<> {
            Json graph = co_await session->api().tripGraph(tripId);
            source->replace(std::move(graph));
        });
        return true;
    }

    // The hub's load, done before a screen opens from one of its tiles.
    void loadGraph() { QCoro::waitFor(source->reload()); }

    void showWindow()
    {
        nav = std::make_unique<ui::Navigator>();
        nav->resize(480, 900);
        nav->setHome(new QWidget);
        nav->show();
        QCoreApplication::processEvents();
    }

    TripContext context() const { return TripContext(*session, tripId, source); }
};

// The request's answer passed to keep (when given), as a task of no value.
template<typename T>
QCoro::Task<> then(QCoro::Task<T> task, std::function<void(const T &)> keep = {})
{
    const T value = co_await std::move(task);
    if (keep)
        keep(value);
}

inline QCoro::Task<> then(QCoro::Task<> task)
{
    co_await std::move(task);
}

qint64 idOf(const Json &reply, const char *wrapper)
{
    return (reply.contains(wrapper) ? reply.at(wrapper) : reply).at("id").get<qint64>();
}

Json masterItem(int i)
{
    Json item{{"name", numbered("Item ", i + 1)}, {"quantity", 1 + i % 3}};
    if (i % 3 == 2)
        item["detail"] = numbered("A detail that is long enough to wrap onto a second line at phone width ", i);
    if (i % 4 == 3)
        item["storage_location"] = numbered("Garage shelf ", i % 9);
    return item;
}

Json packingItem(int i, int rows)
{
    Json item{{"name", numbered("Item ", i + 1)}, {"quantity", 1 + i % 3}, {"packed", i % 5 == 4},
              {"group_name", numbered("Group ", i * 10 / rows)}};
    if (i % 3 == 2)
        item["detail"] = numbered("A detail that is long enough to wrap onto a second line at phone width ", i);
    return item;
}

Json addressCard(int i)
{
    Json card{{"name", numbered("Contact ", i)}, {"phone", "+351 900 000 000"}, {"email", numbered("c", i) + "@example.test"}};
    if (i % 3 == 0)
        card["context_note"] = "Met at the hostel in Porto, shares the ride to the airport";
    return card;
}

Json post(int i)
{
    return Json{{"body", i % 3 ? numbered("Short note ", i)
                               : numbered("A longer post that wraps over two or three lines at phone width, so that "
                                          "rows differ in height the way a real thread's do ",
                                          i)}};
}

// The trip of the screen filled with `rows` records through the HTTP API.
bool fill(World &w, const QString &screen, int rows)
{
    ApiClient &api = w.session->api();
    const qint64 trip = w.tripId;
    const QByteArray file = QByteArray("%PDF-1.4 bench").toBase64();
    const QString pdf = QStringLiteral("application/pdf");
    if (screen == u"master")
        return inLanes(rows, [&api](int i) { return then(api.createMasterItem(masterItem(i))); });
    if (screen == u"packing" || screen == u"shared") {
        // The user's own list, or another member's list shared to the trip.
        std::unique_ptr<ApiClient> bo;
        ApiClient *owner = &api;
        if (screen == u"shared") {
            bo = w.client(email("bo", 0), QStringLiteral("Bo Lind"));
            valueOf(api.invite(trip, email("bo", 0), QStringLiteral("contributor")), "inviting");
            owner = bo.get();
        }
        const Json packing = valueOf(owner->packing(trip), "reading the packing lists");
        const qint64 list = idOf(asMapList(packing.at("my_lists")).at(0), "list");
        const bool filled = inLanes(rows, [&](int i) { return then(owner->addPackingItem(list, packingItem(i, rows))); });
        if (bo)
            valueOf(bo->setPackingListSharing(list, true), "sharing the list");
        return filled;
    }
    if (screen == u"documents") {
        // A stay per ten files; each stay's list holds ten files.
        const int stayCount = (rows + 9) / 10;
        std::vector<qint64> stays(static_cast<size_t>(stayCount));
        const QString kind = QStringLiteral("stays");
        const bool made = inLanes(stayCount, [&](int i) {
            return then<Json>(api.createItem(trip, kind, Json{{"name", numbered("Stay ", i)}}),
                              [&stays, i](const Json &stay) { stays[size_t(i)] = idOf(stay, "entry"); });
        });
        return made && inLanes(rows, [&](int i) {
            return then(api.uploadDocument(trip, kind, stays[size_t(i / 10)], QStringLiteral("scan-%1.pdf").arg(i), file, pdf));
        });
    }
    if (screen == u"files") {
        return inLanes(rows, [&](int i) {
            return then(api.uploadTripDocument(trip, QStringLiteral("scan-%1.pdf").arg(i), file, pdf));
        });
    }
    if (screen == u"itinerary") {
        // Nine in ten activities under the demo trip's stops; the rest are loose plans.
        w.loadGraph();
        std::vector<qint64> stops;
        for (const Json &stop : w.context().locations())
            stops.push_back(stop.at("id").get<qint64>());
        if (stops.empty())
            return false;
        const QString kind = QStringLiteral("activities");
        return inLanes(rows, [&](int i) {
            Json activity{{"name", numbered("Activity ", i)}, {"act_date", "2027-06-06"}, {"place", numbered("Somewhere ", i % 37)}};
            if (i % 10 != 9)
                activity["location_id"] = stops[size_t(i) % stops.size()];
            return then(api.createItem(trip, kind, activity));
        });
    }
    if (screen == u"shopping") {
        return inLanes(rows, [&](int i) {
            return then(api.createShoppingItem(trip, Json{{"name", numbered("Thing ", i)}, {"quantity", 1 + i % 3},
                                                          {"category", "Toiletries"}}));
        });
    }
    if (screen == u"photos") {
        const qint64 album = idOf(valueOf(api.createAlbum(trip, QStringLiteral("Slopes")), "making the album"), "album");
        constexpr int batch = 100;
        return inLanes((rows + batch - 1) / batch, [&](int b) {
            std::vector<Json> photos;
            for (int i = b * batch; i < std::min(rows, (b + 1) * batch); ++i)
                photos.push_back(Json{{"name", numbered("IMG_", i) + ".png"}, {"data_base64", kPixelPng.toStdString()}});
            return then(api.addPhotos(trip, album, std::move(photos)));
        });
    }
    if (screen == u"addressbook")
        return inLanes(rows, [&](int i) { return then(api.addMetContact(trip, addressCard(i))); });
    if (screen == u"timelines") {
        // The trip's own chat is the first of them.
        return inLanes(rows - 1, [&](int i) {
            return then(api.createTimeline(trip, Json{{"title", numbered("Timeline ", i + 2)}}));
        });
    }
    if (screen == u"thread") {
        const qint64 chat = valueOf(api.timelines(trip), "listing the timelines").at(0).at("id").get<qint64>();
        return inLanes(rows, [&](int i) { return then(api.addTimelinePost(trip, chat, post(i))); });
    }
    // Health: the members of the trip, the user's emergency contacts and medications.
    valueOf(api.saveHealthProfile(Json{{"allergies", "Penicillin"}}), "saving the profile");
    const std::unique_ptr<ApiClient> others = w.client();
    const QString viewer = QStringLiteral("viewer");
    return inLanes(rows, [&](int i) {
               return then(api.addHealthContact(
                   Json{{"name", numbered("Contact ", i)}, {"relation", "Sister"}, {"phone", "+351 900 000 000"}}));
           })
           && inLanes(rows, [&](int i) {
                  return then(api.addMedication(Json{{"name", numbered("Medication ", i)}, {"dose", "100 mcg"},
                                                     {"schedule", "Daily"}, {"is_private", i % 5 == 0}}));
              })
           && inLanes(rows - 1, [&](int i) {
                  return then(others->signUp(email("member", i), QString::fromStdString(numbered("Member ", i + 2)), kPassword));
              })
           && inLanes(rows - 1, [&](int i) { return then(api.invite(trip, email("member", i), viewer)); });
}

// What the screen fetches to show its list, through the client, parsed.
bool fetchFloor(World &w, const QString &screen)
{
    ApiClient &api = w.session->api();
    const qint64 trip = w.tripId;
    if (screen == u"master") {
        // Its rows show whether they can be added to the trip's own lists: the screen asks for
        // those with the master list, both at once.
        auto items = api.masterItems();
        auto lists = api.packing(trip);
        return valueOf(std::move(items), "master").is_array() && valueOf(std::move(lists), "packing").contains("my_lists");
    }
    if (screen == u"packing" || screen == u"shared")
        return valueOf(api.packing(trip), "packing").contains("my_lists");
    if (screen == u"documents" || screen == u"files") {
        bool all = valueOf(api.tripDocuments(trip), "documents").is_array();
        for (const Json &stay : w.context().stays())
            all = all && valueOf(api.documents(trip, QStringLiteral("stays"), stay.at("id").get<qint64>()), "documents").is_array();
        return all;
    }
    if (screen == u"addressbook")
        return valueOf(api.addressBook(trip), "address book").is_object();
    if (screen == u"timelines")
        return !valueOf(api.timelines(trip), "timelines").empty();
    if (screen == u"thread")
        return valueOf(api.timelinePosts(trip, w.context().timelines().at(0).at("id").get<qint64>()), "posts").contains("posts");
    if (screen == u"health")
        return valueOf(api.myHealth(), "health").contains("medications");
    // The screens that show the trip graph fetch nothing of their own: the hub's fetch of it.
    return valueOf(api.tripGraph(trip), "graph").contains("trip");
}

QString listNameOf(const QString &screen)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("master"), QStringLiteral("masterList")},       {QStringLiteral("packing"), QStringLiteral("packingList")},
        {QStringLiteral("shared"), QStringLiteral("packingList")},      {QStringLiteral("documents"), QStringLiteral("documentsList")},
        {QStringLiteral("files"), QStringLiteral("documentsList")},     {QStringLiteral("itinerary"), QStringLiteral("itineraryList")},
        {QStringLiteral("shopping"), QStringLiteral("shoppingList")},   {QStringLiteral("photos"), QStringLiteral("photoGrid")},
        {QStringLiteral("addressbook"), QStringLiteral("addressBookList")}, {QStringLiteral("timelines"), QStringLiteral("timelineList")},
        {QStringLiteral("thread"), QStringLiteral("postList")},         {QStringLiteral("health"), QStringLiteral("healthList")},
    };
    return names.value(screen);
}

QWidget *makeScreen(World &w, const QString &screen)
{
    const TripContext ctx = w.context();
    if (screen == u"master")
        return new MasterInventoryScreen(*w.session, ctx);
    if (screen == u"packing" || screen == u"shared")
        return createPackingScreen(ctx);
    if (screen == u"documents" || screen == u"files")
        return createDocumentsScreen(ctx);
    if (screen == u"itinerary")
        return createItineraryScreen(ctx, false);
    if (screen == u"shopping")
        return createShoppingScreen(ctx);
    if (screen == u"photos")
        return new AlbumScreen(ctx, ctx.albums().at(0));
    if (screen == u"addressbook")
        return createAddressBookScreen(ctx);
    if (screen == u"timelines")
        return createTimelinesScreen(ctx);
    return createHealthScreen(ctx);
}

// The list has come: it is on screen and holds more than a page, or when it holds a single row,
// that row shows. Some screens show it only once more than the list is there.
bool listShown(QWidget *page, const QString &screen, int rows)
{
    if (!page)
        return false;
    if (screen == u"shared") {
        // Opening the other member's list is part of showing it.
        if (auto *header = page->findChild<QAbstractButton *>(QStringLiteral("sharedListHeader")); header && !header->isChecked())
            header->click();
    }
    if (auto *hub = qobject_cast<DocumentsScreen *>(page); hub && hub->isLoading())
        return false;
    // The timelines show the hub's list at once and their own once it comes, which is the list
    // the floor fetches.
    if (auto *timelines = qobject_cast<TimelinesScreen *>(page); timelines && timelines->isLoading())
        return false;
    if (screen == u"health") {
        // The profile's boxes fill when the load has been taken.
        auto *allergies = page->findChild<QPlainTextEdit *>(QStringLiteral("field_allergies"));
        if (!allergies || allergies->toPlainText().isEmpty())
            return false;
    }
    auto *area = page->findChild<QAbstractScrollArea *>(listNameOf(screen));
    if (!area || !area->isVisible())
        return false;
    if (rows == 1) {
        const QList<ui::LongList *> lists = page->findChildren<ui::LongList *>();
        return std::any_of(lists.begin(), lists.end(), [](ui::LongList *list) {
            QWidget *row = list->rowWidget(0);
            return row && row->isVisible();
        });
    }
    return area->verticalScrollBar()->maximum() > 0;
}

} // namespace

class ListsServerBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        applyTheme(*qApp, buildTheme());
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("large");
        const QByteArray only = qgetenv("BENCH_LISTS_ONLY");
        // BENCH_LISTS_ONE_ROW=1 adds each screen with a single row: what opening the screen costs
        // whatever the trip holds.
        const bool oneRow = qEnvironmentVariableIsSet("BENCH_LISTS_ONE_ROW");
        const auto add = [&only, oneRow](const char *screen, int rows) {
            if (only.isEmpty() || only == screen) {
                if (oneRow)
                    QTest::addRow("%s-1", screen) << QString::fromLatin1(screen) << 1 << false;
                QTest::addRow("%s-%d", screen, rows) << QString::fromLatin1(screen) << rows << false;
                QTest::addRow("%s-%d", screen, rows * 10) << QString::fromLatin1(screen) << rows * 10 << true;
            }
        };
        add("itinerary", 200);
        add("packing", 200);
        add("shared", 200);
        add("master", 500);
        add("shopping", 200);
        add("documents", 200);
        add("files", 200);
        add("addressbook", 100);
        add("photos", 200);
        add("timelines", 200);
        add("thread", 200);
        // Each of the three health lists (members, contacts, medications) holds this many.
        add("health", 30);
    }

    void sizes()
    {
        QFETCH(QString, screen);
        QFETCH(int, rows);
        QFETCH(bool, large);
        World w;
        // The demo trip has stops, which only the server's own seeding makes.
        QVERIFY(w.start(screen == u"itinerary"));
        QElapsedTimer filling;
        filling.start();
        QVERIFY2(fill(w, screen, rows), "the server could not be filled");
        const double seeded = double(filling.elapsed()) / 1000;
        w.loadGraph();

        std::vector<double> floors;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer clock;
            clock.start();
            const bool fetched = fetchFloor(w, screen);
            floors.push_back(double(clock.nsecsElapsed()) / 1e6);
            QVERIFY(fetched);
        }
        const double floor = median(floors);

        w.showWindow();
        // The thread opens from its card on the timelines list, as a person opens it.
        QWidget *timelines = nullptr;
        if (screen == u"thread") {
            timelines = createTimelinesScreen(w.context());
            w.nav->open(timelines, QStringLiteral("timelines"));
            QVERIFY(QTest::qWaitFor([timelines] { return timelines->findChild<QWidget *>(QStringLiteral("timelineCard")); }, 30000));
        }
        std::vector<double> opens;
        QAbstractScrollArea *area = nullptr;
        const int runs = large ? 1 : 3;
        for (int run = 0; run < runs; ++run) {
            OpenClock clock;
            clock.start();
            if (screen == u"thread")
                QTest::mouseClick(timelines->findChild<QWidget *>(QStringLiteral("timelineCard")), Qt::LeftButton);
            else
                w.nav->open(makeScreen(w, screen), screen);
            ui::Navigator *nav = w.nav.get();
            const double open = openTime(clock, nav, [nav, &screen, rows] { return listShown(nav->currentPage(), screen, rows); });
            if (open < 0) {
                reportScreen(screen, rows, floor, -1);
                return;
            }
            opens.push_back(open);
            area = nav->currentPage()->findChild<QAbstractScrollArea *>(listNameOf(screen));
            QVERIFY(area);
            if (run == 0)
                screenshot(nav, QStringLiteral("server-%1-%2").arg(screen).arg(rows));
            if (run + 1 < runs) {
                nav->popPage(nav->currentPage());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        if (rows == 1) {
            // Nothing to scroll.
            reportScreen(screen, rows, floor, median(opens));
            return;
        }
        const Scroll scroll = scrollToEnd(area);
        reportScreen(screen, rows, floor, median(opens), scroll,
                     plainListScroll(screen == u"health" ? 3 * rows : rows, area->viewport()->size()),
                     QStringLiteral("  filled in %1 s").arg(seeded, 5, 'f', 1));
    }
};

QTEST_MAIN(ListsServerBench)
#include "bench_lists_server.moc"
