// Long list screens over a fake server: opening each against its floor (the same fetch and
// parse of what it shows), and the worst frame of scrolling to the end a page at a time against
// a plain QListView of as many rows, both in the same run. Run with QT_QPA_PLATFORM=offscreen;
// prints one line per screen and size.

#include "app/screens/documents/documentsscreen.h"
#include "app/screens/inventory/masterinventoryscreen.h"
#include "app/screens/packing/packingscreen.h"
#include "tests/packing/packingtest.h"

#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QToolButton>

#include <algorithm>

namespace {

// A screen that does not open within this is reported as such and not scrolled.
constexpr qint64 kOpenLimitMs = 120000;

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Waits until `ready` holds, then paints the window once; milliseconds from `clock`, or -1 when
// the limit passed first.
template<typename Ready>
double openTime(QElapsedTimer &clock, QWidget *window, Ready ready)
{
    while (!ready()) {
        if (clock.elapsed() > kOpenLimitMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Scrolls to the end a page at a time, painting each page; the slowest page in milliseconds.
double worstFrame(QAbstractScrollArea *area)
{
    QScrollBar *bar = area->verticalScrollBar();
    double worst = 0;
    bar->setValue(0);
    QCoreApplication::processEvents();
    int guard = 0;
    while (bar->value() < bar->maximum() && ++guard < 100000) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        area->viewport()->repaint();
        worst = std::max(worst, double(frame.nsecsElapsed()) / 1e6);
    }
    return worst;
}

double plainListWorstFrame(int rows, QSize size)
{
    QStringList texts;
    for (int i = 0; i < rows; ++i)
        texts.append(QStringLiteral("Item %1").arg(i));
    QStringListModel model(texts);
    QListView view;
    view.setModel(&model);
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    return worstFrame(&view);
}

void report(const char *screen, int rows, double floor, double open, double worst, double plain)
{
    if (open < 0) {
        qInfo("%-18s %6d rows  floor %8.1f ms  open: not within %lld s", screen, rows, floor, kOpenLimitMs / 1000);
        return;
    }
    qInfo("%-18s %6d rows  floor %8.1f ms  open %9.1f ms  (%5.1fx)  worst frame %7.2f ms  plain QListView %6.2f ms  (%4.1fx)",
          screen, rows, floor, open, open / floor, worst, plain, worst / plain);
}

} // namespace

class ListsBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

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
    }
    void sizes()
    {
        QFETCH(QString, screen);
        QFETCH(int, rows);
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
            QElapsedTimer clock;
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
                report(qPrintable(screen), rows, floor, -1, 0, 0);
                return;
            }
            opens.push_back(open);
            area = page->findChild<QScrollArea *>(screen + QStringLiteral("List"));
            QVERIFY(area);
            if (run < 2 && rows > 500) {
                // Large sizes are opened once: a second open would only repeat a slow first one.
                break;
            }
            if (run < 2) {
                h.nav->popPage(page);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        const double worst = worstFrame(area);
        const double plain = plainListWorstFrame(rows, area->viewport()->size());
        report(qPrintable(screen), rows, floor, median(opens), worst, plain);
    }
};

QTEST_MAIN(ListsBench)
#include "bench_lists.moc"
