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

#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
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

// Scrolls the opened list to the end against a plain QListView of as many rows, and prints the
// line of the screen at this size.
void scrollAndReport(const QString &screen, int rows, double floor, const std::vector<double> &opens,
                     QAbstractScrollArea *area)
{
    const Scroll scroll = scrollToEnd(area);
    // After scrolling to the end, rows in view may be rows that scrolled out and came back with
    // other records.
    screenshot(area->window(), QStringLiteral("bench-%1-%2-end").arg(screen).arg(rows));
    if (!qEnvironmentVariableIsEmpty("ROAMWELL_SCREENSHOT_DIR")) {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        screenshot(area->window(), QStringLiteral("bench-%1-%2-middle").arg(screen).arg(rows));
    }
    reportScreen(screen, rows, floor, median(opens), scroll, plainListScroll(rows, area->viewport()->size()));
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
                reportScreen(screen, rows, floor, -1);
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
            reportScreen(screen, rows, floor, -1);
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
