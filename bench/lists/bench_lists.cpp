// Long list screens over a fake server: opening each against its floor (the same fetch and
// parse of what it shows), and the worst frame of scrolling to the end a page at a time against
// a plain QListView of as many rows, both in the same run. Run with QT_QPA_PLATFORM=offscreen;
// prints one line per screen and size.

#include "app/screens/addressbook/addressbookscreen.h"
#include "app/screens/documents/documentsscreen.h"
#include "app/screens/inventory/masterinventoryscreen.h"
#include "app/screens/itinerary/itineraryscreen.h"
#include "app/screens/packing/packingscreen.h"
#include "app/screens/photos/albumscreen.h"
#include "app/screens/shopping/shoppingscreen.h"
#include "app/screens/trip/tilescreens.h"
#include "tests/packing/packingtest.h"
#include "bench/lists/listbench.h"
#include "tests/support/screenshot.h"
#include "platform/ui/page.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QToolButton>

#include <algorithm>
#include <string_view>
#include <vector>

using namespace listbench;

namespace {

Json masterItems(int n)
{
    Json items = Json::array();
    for (int i = 1; i <= n; ++i) {
        Json item{{"id", i}, {"name", "Item " + std::to_string(i)}, {"quantity", 1 + i % 3}};
        if (i % 3 == 0)
            item["detail"] = "A detail that is long enough to wrap onto a second line at phone width " + std::to_string(i);
        if (i % 4 == 0)
            item["storage_location"] = "Garage shelf " + std::to_string(i % 9);
        items.push_back(item);
    }
    return Json{{"items", items}};
}

Json packingReply(int n)
{
    Json items = Json::array();
    for (int i = 1; i <= n; ++i) {
        Json item{{"id", i}, {"name", "Item " + std::to_string(i)}, {"quantity", 1 + i % 3},
                  {"group_name", "Group " + std::to_string(i * 10 / (n + 1))}, {"packed", i % 5 == 0},
                  {"sort_order", i}};
        if (i % 3 == 0)
            item["detail"] = "A detail that is long enough to wrap onto a second line at phone width " + std::to_string(i);
        items.push_back(item);
    }
    return Json{{"my_lists", Json::array({Json{{"list", Json{{"id", 5}, {"name", "Mine"}}}, {"items", items}}})},
                {"shared_lists", Json::array()}};
}

// A trip with a stay per ten files; each stay's list holds ten files.
Json documentsGraph(int files)
{
    Json stays = Json::array();
    for (int i = 0; i < files / 10; ++i)
        stays.push_back(Json{{"id", 1000 + i}, {"name", "Stay " + std::to_string(i)}});
    return Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}, {"stays", stays}};
}

HttpResponse documentsReply(const HttpRequest &request)
{
    if (request.method != "GET" || !request.url.path().endsWith(QStringLiteral("/documents")))
        return jsonResponse(200, Json::object());
    Json list = Json::array();
    for (int i = 0; i < 10; ++i)
        list.push_back(Json{{"id", i + 1}, {"name", "scan-" + std::to_string(i) + ".pdf"}, {"size_bytes", 2048 + i}});
    return jsonResponse(200, Json{{"documents", list}});
}

// A trip of ten stops holding nine in ten of the activities; the rest are loose plans.
Json itineraryGraph(int activities)
{
    Json locations = Json::array();
    for (int i = 0; i < 10; ++i)
        locations.push_back(Json{{"id", 100 + i}, {"name", "Stop " + std::to_string(i)}, {"nights", 2}, {"sort_order", i}});
    Json list = Json::array();
    for (int i = 0; i < activities; ++i) {
        Json activity{{"id", 1000 + i}, {"name", "Activity " + std::to_string(i)}, {"act_date", "2027-06-06"},
                      {"place", "Somewhere " + std::to_string(i % 37)}};
        if (i % 10 != 9)
            activity["location_id"] = 100 + i % 10;
        list.push_back(activity);
    }
    return Json{{"trip", Json{{"id", 7}, {"name", "Alps"}, {"start_date", "2027-06-05"}, {"end_date", "2027-07-05"}}},
                {"locations", locations},
                {"activities", list}};
}

Json shoppingGraph(int items)
{
    Json list = Json::array();
    for (int i = 0; i < items; ++i) {
        Json item{{"id", 1 + i}, {"name", "Thing " + std::to_string(i)}, {"quantity", 1 + i % 3},
                  {"created_by_user_id", 1}, {"category", "Toiletries"}};
        if (i % 4 == 0) {
            item["picked_up"] = true;
            item["picked_up_by_name"] = "Ana Souza";
        }
        list.push_back(item);
    }
    return Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}, {"shopping", list}};
}

Json albumRecord(int photos)
{
    Json list = Json::array();
    for (int i = 0; i < photos; ++i)
        list.push_back(Json{{"id", 1 + i}, {"name", "IMG_" + std::to_string(i) + ".jpg"}, {"uploaded_by_name", "Ana"},
                            {"uploaded_by_user_id", 1}, {"storage_backend", "server"}});
    return Json{{"id", 3}, {"name", "Slopes"}, {"photo_count", photos}, {"photos", list}};
}

Json photosGraph(int photos)
{
    return Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}, {"albums", Json::array({albumRecord(photos)})}};
}

// Another member's shared list of n items; no list of the user's own.
Json sharedPackingReply(int n)
{
    Json items = Json::array();
    for (int i = 1; i <= n; ++i) {
        Json item{{"id", i}, {"name", "Item " + std::to_string(i)}, {"quantity", 1 + i % 3}, {"packed", i % 5 == 0}};
        if (i % 3 == 0)
            item["detail"] = "A detail " + std::to_string(i);
        items.push_back(item);
    }
    return Json{{"my_lists", Json::array()},
                {"shared_lists", Json::array({Json{{"list", Json{{"id", 9}, {"name", "Bo's"}}},
                                                   {"owner_display_name", "Bo"},
                                                   {"items", items}}})}};
}

// The trip's general documents: n files, and no stays.
HttpResponse generalFilesReply(const HttpRequest &request, int files)
{
    if (request.method != "GET" || !request.url.path().endsWith(QStringLiteral("/documents")))
        return jsonResponse(200, Json::object());
    Json list = Json::array();
    for (int i = 0; i < files; ++i)
        list.push_back(Json{{"id", i + 1}, {"name", "scan-" + std::to_string(i) + ".pdf"}, {"size_bytes", 2048 + i}});
    return jsonResponse(200, Json{{"documents", list}});
}

// The trip's address book: n cards, one in three of someone met on the trip, most with a phone, some
// with a note and handles.
Json addressBookReply(int n)
{
    Json entries = Json::array();
    for (int i = 0; i < n; ++i) {
        const bool met = i % 3 == 2;
        Json entry{{"id", i + 1}, {"kind", met ? "met" : "member"}, {"name", "Contact " + std::to_string(i)}};
        if (i % 4 != 3)
            entry["phone"] = "+351 912 000 " + std::to_string(100 + i % 900);
        if (met)
            entry["added_by_name"] = "Ana";
        else
            entry["member_name"] = "Member " + std::to_string(i);
        if (i % 5 == 0)
            entry["context_note"] = "Met at the hostel in Porto, knows the trails " + std::to_string(i);
        if (i % 7 == 0)
            entry["instagram"] = "@contact" + std::to_string(i);
        entries.push_back(entry);
    }
    return Json{{"entries", entries}, {"my_entry", nullptr}};
}

HttpResponse addressBookHttpReply(const HttpRequest &request, const Json &book)
{
    if (request.method == "GET" && request.url.path().endsWith(QStringLiteral("/address-book")))
        return jsonResponse(200, book);
    return jsonResponse(200, Json::object());
}

// Pictures of an opened screen at the harness's phone size (also scrolled down by 1,000 pixels, where
// the list's later rows show, and back at the top after scrolling to the end) and at two desktop
// window sizes, when screenshots are asked for.
void screenshots(QWidget *window, const QString &name, QAbstractScrollArea *area)
{
    if (qEnvironmentVariableIsEmpty("ROAMWELL_SCREENSHOT_DIR"))
        return;
    const QSize size = window->size();
    screenshot(window, name);
    area->verticalScrollBar()->setValue(1000);
    QCoreApplication::processEvents();
    screenshot(window, name + QStringLiteral("-scrolled"));
    area->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    // Scrolled to the end a page at a time and back: the rows in view now were made for other
    // records where the list shows rows again, and must look as the first picture.
    QScrollBar *bar = area->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
    }
    while (bar->value() > 0) {
        bar->setValue(bar->value() - bar->pageStep());
        QCoreApplication::processEvents();
    }
    screenshot(window, name + QStringLiteral("-back"));
    for (const QSize other : {QSize(1280, 900), QSize(800, 600)}) {
        window->resize(other);
        QCoreApplication::processEvents();
        screenshot(window, name + QStringLiteral("-%1x%2").arg(other.width()).arg(other.height()));
    }
    window->resize(size);
    QCoreApplication::processEvents();
}

// The slowest turn of the event loop between two frames of the last worstFrame, in milliseconds.
double g_worstIdle = 0;

// The time between two pages when a page key is held down (its repeat rate).
constexpr qint64 kIdleBetweenPagesMs = 33;

// The program idle as long as a held page key leaves it: its event loop turns (timers and
// deferred deletions run) until it has nothing left to do or that time is up. The slowest turn
// goes to g_worstIdle.
void idleBetweenPages()
{
    QElapsedTimer idle;
    idle.start();
    bool working = true;
    int turns = 0;
    while (working && idle.elapsed() < kIdleBetweenPagesMs) {
        QElapsedTimer turn;
        turn.start();
        working = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_worstIdle = std::max(g_worstIdle, double(turn.nsecsElapsed()) / 1e6);
        ++turns;
    }
    if (qEnvironmentVariableIsSet("BENCH_LISTS_FRAMES"))
        qInfo("  idle: %d turns in %.2f ms", turns, double(idle.nsecsElapsed()) / 1e6);
}

// Scrolls to the end a page at a time, painting each page; the slowest page in milliseconds.
// Before the first page and between two pages the program is idle (idleBetweenPages); that time
// is not part of a frame.
double worstFrame(QAbstractScrollArea *area)
{
    QScrollBar *bar = area->verticalScrollBar();
    double worst = 0;
    g_worstIdle = 0;
    listbench::g_previousWorstCpu = listbench::g_worstCpu;
    listbench::g_worstCpu = 0;
    bar->setValue(0);
    idleBetweenPages();
    int guard = 0;
    while (bar->value() < bar->maximum() && ++guard < 100000) {
        QElapsedTimer frame;
        frame.start();
        const double cpu = listbench::threadCpuMs();
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        area->viewport()->repaint();
        worst = std::max(worst, double(frame.nsecsElapsed()) / 1e6);
        // BENCH_LISTS_FRAMES=1 prints every frame, to tell a steady cost from a few slow frames.
        if (qEnvironmentVariableIsSet("BENCH_LISTS_FRAMES"))
            qInfo("frame %d at %d: %.2f ms", guard, bar->value(), double(frame.nsecsElapsed()) / 1e6);
        listbench::g_worstCpu = std::max(listbench::g_worstCpu, listbench::threadCpuMs() - cpu);
        idleBetweenPages();
    }
    return worst;
}

void report(const char *screen, int rows, double floor, double open, double worst, double plain, double idle)
{
    const double openCpu = takeOpenCpu();
    if (open < 0) {
        qInfo("%-18s %6d rows  floor %8.1f ms  open: not within %lld s", screen, rows, floor, kOpenLimitMs / 1000);
        return;
    }
    // The screen's scroll and then the QListView's were the last two: their worst frames in processor time.
    qInfo("%-18s %6d rows  floor %8.1f ms  open %9.1f ms  (%5.1fx)  open processor time %7.1f ms  (%5.1fx)  worst frame %7.2f ms  plain QListView %6.2f ms  (%4.1fx)  "
          "worst idle turn %6.2f ms  processor time %6.2f ms against %5.2f ms (%4.1fx)",
          screen, rows, floor, open, open / floor, openCpu, openCpu / floor, worst, plain, worst / plain, idle, listbench::g_previousWorstCpu,
          listbench::g_worstCpu, listbench::g_previousWorstCpu / listbench::g_worstCpu);
}

// Scrolls the opened list to the end against a plain QListView of as many rows, and prints the
// line of the screen at this size.
void scrollAndReport(const QString &screen, int rows, double floor, const std::vector<double> &opens,
                     QAbstractScrollArea *area)
{
    const double worst = worstFrame(area);
    const double idle = g_worstIdle;
    // After scrolling to the end, rows in view may be rows that scrolled out and came back with
    // other records.
    screenshot(area->window(), QStringLiteral("bench-%1-%2-end").arg(screen).arg(rows));
    if (!qEnvironmentVariableIsEmpty("ROAMWELL_SCREENSHOT_DIR")) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        screenshot(area->window(), QStringLiteral("bench-%1-%2-middle").arg(screen).arg(rows));
    }
    const double plain = plainListWorstFrame(rows, area->viewport()->size(), worstFrame);
    report(qPrintable(screen), rows, floor, median(opens), worst, plain, idle);
}

} // namespace

class ListsBench : public QObject
{
    Q_OBJECT

    void other(const QString &screen, int rows);

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    // What any page costs to open before it shows a row: a page with its title bar and an empty
    // scrolling body, opened and painted in the same window as the screens. An open against a floor
    // of a millisecond or two cannot come nearer to it than this.
    void barePage()
    {
        PackingHarness h(Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}});
        std::vector<double> opens;
        for (int run = 0; run < 5; ++run) {
            OpenClock clock;
            clock.start();
            auto *page = new ui::Page;
            page->setTitle(QStringLiteral("Alps"));
            page->setBody(new QScrollArea);
            h.nav->open(page, QStringLiteral("bare"));
            opens.push_back(openTime(clock, h.nav.get(), [] { return true; }));
            h.nav->popPage(page);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        qInfo("%-18s %11s  open %9.1f ms  open processor time %7.1f ms", "bare page", "", median(opens),
              takeOpenCpu());
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("rows");
        const QByteArray only = qgetenv("BENCH_LISTS_ONLY");
        for (int rows : {200, 500, 2000, 5000}) {
            if (only.isEmpty() || only == "master")
                QTest::addRow("master-%d", rows) << QStringLiteral("master") << rows;
        }
        for (int rows : {200, 2000}) {
            if (only.isEmpty() || only == "packing")
                QTest::addRow("packing-%d", rows) << QStringLiteral("packing") << rows;
        }
        for (int rows : {200, 2000}) {
            if (only.isEmpty() || only == "documents")
                QTest::addRow("documents-%d", rows) << QStringLiteral("documents") << rows;
        }
        for (const char *screen : {"itinerary", "shopping", "photos", "shared", "files", "addressbook"}) {
            const bool book = std::string_view(screen) == "addressbook";
            for (int rows : book ? std::vector<int>{100, 1000} : std::vector<int>{200, 2000}) {
                if (only.isEmpty() || only == screen)
                    QTest::addRow("%s-%d", screen, rows) << QString::fromLatin1(screen) << rows;
            }
        }
    }

    void sizes()
    {
        QFETCH(QString, screen);
        QFETCH(int, rows);
        if (screen != u"master" && screen != u"packing" && screen != u"documents") {
            other(screen, rows);
            return;
        }
        const bool documents = screen == u"documents";
        PackingHarness h(documents ? documentsGraph(rows) : Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}});
        if (documents)
            h.transport->setHandler(documentsReply);
        h.routes[QStringLiteral("GET /packing/master")] = {200, masterItems(screen == u"master" ? rows : 3)};
        h.routes[QStringLiteral("GET /packing")] = {200, packingReply(screen == u"packing" ? rows : 0)};
        ApiClient &api = (*h.session)->api();

        std::vector<double> floors;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer clock;
            clock.start();
            Json reply;
            if (screen == u"master") {
                reply = runTask(api.masterItems()).value.value();
            } else if (screen == u"packing") {
                reply = runTask(api.packing(7)).value.value();
            } else {
                reply = runTask(api.tripDocuments(7)).value.value();
                for (const Json &stay : h.context().stays())
                    reply = runTask(api.documents(7, QStringLiteral("stays"), stay["id"].get<qint64>())).value.value();
            }
            floors.push_back(double(clock.nsecsElapsed()) / 1e6);
            QVERIFY(!reply.is_null());
        }
        const double floor = median(floors);

        std::vector<double> opens;
        QAbstractScrollArea *area = nullptr;
        for (int run = 0; run < 3; ++run) {
            OpenClock clock;
            clock.start();
            QWidget *page = nullptr;
            QString firstRow;
            if (screen == u"master") {
                page = new MasterInventoryScreen(**h.session, h.context());
                firstRow = QStringLiteral("master-add-1");
            } else if (screen == u"packing") {
                page = new PackingScreen(h.context());
                firstRow = QStringLiteral("plusButton");
            } else {
                page = new DocumentsScreen(h.context());
            }
            h.nav->open(page, screen);
            const auto shown = [&] {
                if (documents) {
                    auto *hub = static_cast<DocumentsScreen *>(page);
                    return !hub->isLoading() && page->findChild<QWidget *>(QStringLiteral("documentSection")) != nullptr;
                }
                return page->findChild<QToolButton *>(firstRow) != nullptr;
            };
            const double open = openTime(clock, h.nav.get(), shown);
            if (open < 0) {
                report(qPrintable(screen), rows, floor, -1, 0, 0, 0);
                return;
            }
            opens.push_back(open);
            area = page->findChild<QScrollArea *>(screen + QStringLiteral("List"));
            QVERIFY(area);
            if (run == 0)
                screenshots(h.nav.get(), QStringLiteral("bench-%1-%2").arg(screen).arg(rows), area);
            if (run < 2 && rows > 500) {
                // Large sizes are opened once: a second open would only repeat a slow first one.
                break;
            }
            if (run < 2) {
                h.nav->popPage(page);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        scrollAndReport(screen, rows, floor, opens, area);
    }
};

// Screens that show the trip graph (the floor is fetching and parsing it), packing's shared list
// (opened; the floor is fetching and parsing the packing reply), the documents hub with one
// section of many files (the floor is fetching and parsing its lists) and the address book (the
// floor is fetching and parsing the book).
void ListsBench::other(const QString &screen, int rows)
{
    const bool graphScreen = screen == u"itinerary" || screen == u"shopping" || screen == u"photos";
    const Json book = screen == u"addressbook" ? addressBookReply(rows) : Json();
    Json graph = Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}};
    if (screen == u"itinerary")
        graph = itineraryGraph(rows);
    else if (screen == u"shopping")
        graph = shoppingGraph(rows);
    else if (screen == u"photos")
        graph = photosGraph(rows);
    PackingHarness h(graph);
    if (const QSize size = screenshotWindowSize(); !size.isEmpty())
        h.nav->resize(size);
    if (screen == u"files") {
        h.transport->setHandler([rows](const HttpRequest &request) { return generalFilesReply(request, rows); });
    } else if (screen == u"addressbook") {
        h.transport->setHandler([book](const HttpRequest &request) { return addressBookHttpReply(request, book); });
    } else if (graphScreen) {
        h.transport->setHandler([graph](const HttpRequest &request) {
            if (request.method == "GET" && request.url.path().endsWith(QStringLiteral("/trips/7")))
                return jsonResponse(200, graph);
            return jsonResponse(200, Json::object());
        });
    }
    h.routes[QStringLiteral("GET /packing")] = {200, sharedPackingReply(screen == u"shared" ? rows : 0)};
    ApiClient &api = (*h.session)->api();

    std::vector<double> floors;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        Json reply;
        if (graphScreen)
            reply = runTask(api.tripGraph(7)).value.value();
        else if (screen == u"shared")
            reply = runTask(api.packing(7)).value.value();
        else if (screen == u"addressbook")
            reply = runTask(api.addressBook(7)).value.value();
        else
            reply = runTask(api.tripDocuments(7)).value.value();
        floors.push_back(double(clock.nsecsElapsed()) / 1e6);
        QVERIFY(!reply.is_null());
    }
    const double floor = median(floors);

    QString listName = screen + QStringLiteral("List");
    if (screen == u"photos")
        listName = QStringLiteral("photoGrid");
    else if (screen == u"shared")
        listName = QStringLiteral("packingList");
    else if (screen == u"files")
        listName = QStringLiteral("documentsList");
    else if (screen == u"addressbook")
        listName = QStringLiteral("addressBookList");

    std::vector<double> opens;
    QAbstractScrollArea *area = nullptr;
    for (int run = 0; run < 3; ++run) {
        OpenClock clock;
        clock.start();
        QWidget *page = nullptr;
        if (screen == u"itinerary")
            page = createItineraryScreen(h.context(), false);
        else if (screen == u"shopping")
            page = new ShoppingScreen(h.context());
        else if (screen == u"photos")
            page = new AlbumScreen(h.context(), albumRecord(rows));
        else if (screen == u"shared")
            page = new PackingScreen(h.context());
        else if (screen == u"addressbook")
            page = new AddressBookScreen(h.context());
        else
            page = new DocumentsScreen(h.context());
        h.nav->open(page, screen);
        const auto shown = [&]() -> bool {
            if (screen == u"itinerary")
                return page->findChild<QWidget *>(QStringLiteral("activityRow")) != nullptr;
            if (screen == u"shopping")
                return page->findChild<QWidget *>(QStringLiteral("itemCard")) != nullptr;
            if (screen == u"photos")
                return page->findChild<QWidget *>(QStringLiteral("photoTile")) != nullptr;
            if (screen == u"addressbook")
                return page->findChild<QWidget *>(QStringLiteral("entry0")) != nullptr;
            if (screen == u"shared") {
                // Opening the list is part of showing it.
                if (auto *header = page->findChild<QAbstractButton *>(QStringLiteral("sharedListHeader"));
                    header && !header->isChecked())
                    header->click();
                return page->findChild<QWidget *>(QStringLiteral("sharedItemRow")) != nullptr;
            }
            auto *hub = static_cast<DocumentsScreen *>(page);
            return !hub->isLoading() && page->findChild<QWidget *>(QStringLiteral("documentSection")) != nullptr;
        };
        const double open = openTime(clock, h.nav.get(), shown);
        if (open < 0) {
            report(qPrintable(screen), rows, floor, -1, 0, 0, 0);
            return;
        }
        opens.push_back(open);
        area = page->findChild<QAbstractScrollArea *>(listName);
        QVERIFY(area);
        if (run == 0)
            screenshots(h.nav.get(), QStringLiteral("bench-%1-%2").arg(screen).arg(rows), area);
        if (run < 2 && rows > 500)
            break;
        if (run < 2) {
            h.nav->popPage(page);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    scrollAndReport(screen, rows, floor, opens, area);
}

QTEST_MAIN(ListsBench)
#include "bench_lists.moc"
