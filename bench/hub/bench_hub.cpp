// How long the hub takes to take in a loaded graph and redraw its header and tiles, and how long
// the context's counts take, for trips of growing size. Run with QT_QPA_PLATFORM=offscreen.

#include "app/core/testing/recordingtransport.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/screens/trip/tripshell.h"
#include "app/theme.h"
#include "platform/ui/navigator.h"
#include "tests/hub/hubtest.h"

#include <QApplication>
#include <QtTest>

namespace {

// A trip with n records in each list the hub counts or walks.
Json bigGraph(int n)
{
    Json graph = Json::object();
    // Id 1 is the trip id that both benchmarks pass on when they build the shell or the context.
    graph["trip"] = Json{{"id", 1}, {"name", "Big"}, {"start_date", "2027-01-01"}, {"end_date", "2027-12-31"}};
    for (const char *key : {"locations", "legs", "stays", "activities", "ideas", "expenses", "shopping", "members",
                            "albums", "timelines", "address_book", "attachments"}) {
        Json list = Json::array();
        // One record shape serves all the lists, so it carries the fields of each. sort_order runs
        // against list order: with n = 100 the first record gets 100 and the last gets 1, so
        // sorting by it has to reverse the list. Even indexes are unread, 50 of those 100.
        for (int i = 0; i < n; ++i)
            list.push_back(Json{{"id", i}, {"user_id", i}, {"name", "Record"}, {"nights", 1}, {"sort_order", n - i},
                                {"created_by_user_id", i}, {"documents", Json::array({{{"id", i}}})},
                                {"photo_count", 3}, {"unread", i % 2 == 0}, {"scope_kind", "trip"}});
        graph[key] = list;
    }
    return graph;
}

} // namespace

class HubBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first benchmark, so theming the application stays out of
    // the timings.
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void hubLoad_data()
    {
        QTest::addColumn<int>("records");
        for (int n : {100, 1000, 5000})
            QTest::addRow("%d", n) << n;
    }

    void hubLoad()
    {
        QFETCH(int, records);
        auto transport = std::make_shared<RecordingTransport>();
        TestSession session(transport);
        // Serialized once up front, so building the reply is not timed. The handler below keeps a
        // reference to it, so it must outlive every request.
        const QByteArray body = bodyOf(bigGraph(records));
        ui::Navigator nav;
        nav.resize(420, 900);
        nav.setHome(new QWidget);
        // Answers any request with the whole graph, whatever its method or path.
        transport->setHandler([&body](const HttpRequest &) {
            HttpResponse response;
            response.status = 200;
            response.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
            response.body = body;
            return response;
        });
        auto *hub = new TripShell(*session, 1);
        nav.open(hub);
        // The first load ends here, so the benchmark times only reloads of a hub that already has
        // its graph.
        QVERIFY(QTest::qWaitFor([hub] { return hub->hasGraph(); }));
        const TripContext ctx = hub->context();
        QBENCHMARK {
            QVERIFY(runTask(ctx.reload()).value);
        }
    }

    // Same sizes as hubLoad, so the two results compare row by row.
    void contextCounts_data() { hubLoad_data(); }

    void contextCounts()
    {
        QFETCH(int, records);
        auto transport = std::make_shared<RecordingTransport>();
        TestSession session(transport);
        auto source = std::make_shared<TripGraphSource>();
        // Filled directly, so no request or widget is involved.
        source->replace(bigGraph(records));
        const TripContext ctx(*session, 1, source);
        // Matches the last member: with 1000 records, user ids run from 0 to 999 and this is 999,
        // the longest search from the front.
        const Json record = Json{{"created_by_user_id", records - 1}};
        // The five calls are timed together as one figure.
        QBENCHMARK {
            ctx.documentCount();
            ctx.photoCount();
            ctx.unreadTimelineCount();
            ctx.derivedLocations();
            ctx.addedByLabel(record);
        }
    }
};

QTEST_MAIN(HubBench)
#include "bench_hub.moc"
