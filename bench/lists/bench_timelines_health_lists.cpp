// The timelines list, a timeline's thread and the health screen's lists over a fake server:
// opening each against its floor (the same fetch and parse of what it shows), and the worst frame
// of scrolling to the end a page at a time against a plain QListView of as many rows, both in the
// same run. Run with QT_QPA_PLATFORM=offscreen; prints one line per screen and size.
// BENCH_LISTS_ONLY=timelines|thread|health picks one screen. The screens are reached only through
// their factories, object names and presses, so one build of this program measures any build of
// the app library (LD_LIBRARY_PATH), which pairs figures before and after a change in one run.

#include "app/screens/trip/tilescreens.h"
#include "bench/lists/listbench.h"
#include "tests/support/screenshot.h"
#include "tests/timelines/timelinestest.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using namespace timelinestest;

using namespace listbench;

namespace {

std::string numbered(const char *text, int i)
{
    return text + std::to_string(i);
}

// Ids and titles run from 1, and sizes() waits for the title "Timeline 1" to know the list has
// come, so the first title must keep that text. The modulos mix the cards: number 28 is unread (28
// % 7 is 0) and an event with a join count of 1 (28 % 9), while number 40 has a post count of 0.
Json timelineList(int n)
{
    Json list = Json::array();
    for (int i = 1; i <= n; ++i) {
        Json timeline{{"id", i}, {"title", numbered("Timeline ", i)}, {"post_count", i % 40}, {"unread", i % 7 == 0}};
        if (i == 1)
            timeline["is_main"] = true;
        if (i % 4 == 0) {
            timeline["is_event"] = true;
            timeline["place_name"] = numbered("Tasca ", i);
            timeline["starts_at"] = "2027-06-08T20:00:00.000";
            timeline["join_count"] = i % 9;
        }
        list.push_back(timeline);
    }
    return Json{{"timelines", list}};
}

// The timeline's id is 5 because the posts are routed under /trips/7/timelines/5. The extras
// overlap on some posts: number 30 has the long body, a photo and an expense of 1280 cents, while
// number 1 is a bare short note.
Json threadReply(int n)
{
    Json posts = Json::array();
    for (int i = 1; i <= n; ++i) {
        Json post{{"id", i}, {"author_name", i % 2 ? "Ana Souza" : "Ben Ortiz"}, {"author_user_id", 1 + i % 2},
                  {"created_at", "2026-07-04T18:00:00Z"}};
        post["body"] = i % 3 ? numbered("Short note ", i)
                             : numbered("A longer post that wraps over two or three lines at phone width, so that "
                                        "rows differ in height the way a real thread's do ",
                                        i);
        if (i % 10 == 0)
            post["media"] = Json::array({Json{{"id", i}, {"name", numbered("photo-", i) + ".jpg"}, {"media_kind", "photo"}}});
        if (i % 15 == 0)
            post["expense"] = Json{{"amount_cents", 1250 + i}, {"payer_name", "Ana Souza"}};
        posts.push_back(post);
    }
    return Json{{"timeline", Json{{"id", 5}, {"title", "Chat"}}}, {"posts", posts}};
}

// The members travel in the trip graph, while contacts and medications come with the health reply,
// so both must be built with the same n for the three lists to be equally long. The trip's id
// matches the 7 in the routed paths.
Json healthGraph(int n)
{
    Json members = Json::array();
    for (int i = 1; i <= n; ++i)
        members.push_back(Json{{"user_id", i}, {"display_name", numbered("Member ", i)}});
    return Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}, {"members", members}};
}

// The allergies text must not be empty: sizes() takes the filled field as the sign that the screen
// has loaded, and with an empty one the open would count as not shown.
Json healthReply(int n)
{
    Json contacts = Json::array();
    Json medications = Json::array();
    for (int i = 1; i <= n; ++i) {
        contacts.push_back(Json{{"id", i}, {"name", numbered("Contact ", i)}, {"relation", "Sister"}, {"phone", "+351 900 000 000"}});
        medications.push_back(Json{{"id", i}, {"name", numbered("Medication ", i)}, {"dose", "100 mcg"},
                                   {"schedule", "Daily"}, {"is_private", i % 5 == 0}});
    }
    return Json{{"profile", Json{{"allergies", "Penicillin"}}}, {"contacts", contacts}, {"medications", medications}};
}

} // namespace

class TimelinesHealthListsBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void sizes_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("rows");
        const QByteArray only = qgetenv("BENCH_LISTS_ONLY");
        // The name must match exactly, and an unset or empty variable keeps every screen. Row
        // names join screen and size, as in "thread-2000".
        const auto add = [&only](const char *screen, std::initializer_list<int> sizes) {
            for (int rows : sizes) {
                if (only.isEmpty() || only == screen)
                    QTest::addRow("%s-%d", screen, rows) << QString::fromLatin1(screen) << rows;
            }
        };
        add("timelines", {200, 2000});
        add("thread", {200, 2000});
        // Each of the three health lists (members, contacts, medications) holds this many.
        add("health", {30, 300});
    }

    // Each table row gets its own harness, so routes and pages don't carry over. The steps depend
    // on their order: the floor is timed before any page opens, the last opened page is left in
    // place, and the scroll is measured on it before the screenshots move it about.
    void sizes()
    {
        QFETCH(QString, screen);
        QFETCH(int, rows);
        const bool health = screen == u"health";
        Harness h(health ? healthGraph(rows) : Json{{"trip", Json{{"id", 7}, {"name", "Alps"}}}});
        if (const QSize size = screenshotWindowSize(); !size.isEmpty())
            h.nav->resize(size);
        h.route(QStringLiteral("GET /trips/7/timelines"), timelineList(rows));
        h.route(QStringLiteral("GET /trips/7/timelines/5/posts"), threadReply(rows));
        h.route(QStringLiteral("GET /health"), healthReply(rows));
        ApiClient &api = (*h.session)->api();

        std::vector<double> floors;
        // The median of five runs keeps one slow fetch from shifting the floor. The time is read
        // before the check, in milliseconds: 2,500,000 ns becomes 2.5.
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer clock;
            clock.start();
            bool fetched = false;
            if (screen == u"timelines")
                fetched = !runTask(api.timelines(7)).value.value().empty();
            else if (screen == u"thread")
                fetched = runTask(api.timelinePosts(7, 5)).value.value().contains("posts");
            else
                fetched = runTask(api.myHealth()).value.value().contains("medications");
            floors.push_back(double(clock.nsecsElapsed()) / 1e6);
            QVERIFY(fetched);
        }
        const double floor = median(floors);

        std::vector<double> opens;
        QAbstractScrollArea *area = nullptr;
        // The thread opens from its card on the timelines list, as a person opens it.
        QWidget *timelines = nullptr;
        if (screen == u"thread") {
            // The floor has been timed by now, so the list's reply can change. With one timeline
            // in it, the press can't land on another's card, and its id 5 leads to the posts
            // routed above.
            h.route(QStringLiteral("GET /trips/7/timelines"), Json{{"timelines", Json::array({Json{{"id", 5}, {"title", "Chat"}}})}});
            timelines = createTimelinesScreen(h.context());
            // Opened once and outside the clock. This page stays beneath the thread in each pass,
            // as the loop pops just the thread page, so the pointer remains good for the next
            // press.
            h.nav->open(timelines, QStringLiteral("timelines"));
            QVERIFY(QTest::qWaitFor([timelines] { return timelines->findChild<QWidget *>(QStringLiteral("timelineCard")); }));
        }
        for (int run = 0; run < 3; ++run) {
            // Started before the page is built, so constructing the screen counts towards the
            // open.
            OpenClock clock;
            clock.start();
            QWidget *page = nullptr;
            std::function<bool()> shown;
            QString listName;
            if (screen == u"timelines") {
                page = createTimelinesScreen(h.context());
                h.nav->open(page, screen);
                shown = [page] {
                    auto *first = page->findChild<QLabel *>(QStringLiteral("timelineTitle"));
                    return first && first->text() == u"Timeline 1";
                };
                listName = QStringLiteral("timelineList");
            } else if (screen == u"thread") {
                QTest::mouseClick(timelines->findChild<QWidget *>(QStringLiteral("timelineCard")), Qt::LeftButton);
                // The press makes the page, so it is not known yet. It is captured by reference
                // and set from the navigator at each check, and the lookups after the wait rely on
                // the value left there.
                shown = [&h, &page] {
                    page = h.nav->currentPage();
                    return page && page->findChild<QWidget *>(QStringLiteral("postCard")) != nullptr;
                };
                listName = QStringLiteral("postList");
            } else {
                page = createHealthScreen(h.context());
                h.nav->open(page, screen);
                // The profile's boxes fill when the load has been taken.
                shown = [page] {
                    auto *allergies = page->findChild<QPlainTextEdit *>(QStringLiteral("field_allergies"));
                    return allergies && !allergies->toPlainText().isEmpty();
                };
                listName = QStringLiteral("healthList");
            }
            const double open = openTime(clock, h.nav.get(), shown);
            // A negative time means the list did not show. The row is reported with -1 and ends
            // without failing the test.
            if (open < 0) {
                reportScreen(screen, rows, floor, -1);
                return;
            }
            opens.push_back(open);
            // Looked up as a QScrollArea, which the cast further down relies on; a list of another
            // class would fail the row here.
            area = page->findChild<QScrollArea *>(listName);
            QVERIFY(area);
            if (run == 0)
                screenshot(h.nav.get(), QStringLiteral("%1-%2-open").arg(screen).arg(rows));
            // Big lists open once: 2000 rows stop after the first pass, while 200 rows, and
            // health's 300, go through three. Either way the loop ends with the page still open.
            if (run < 2 && rows > 500)
                break;
            if (run < 2) {
                h.nav->popPage(page);
                // Runs the deletions already queued, so that they don't fall within the next
                // pass's clock.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        const Scroll scroll = scrollToEnd(area);
        screenshot(h.nav.get(), QStringLiteral("%1-%2-end").arg(screen).arg(rows));
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        screenshot(h.nav.get(), QStringLiteral("%1-%2-middle").arg(screen).arg(rows));
        // Where one health list ends and the next begins.
        for (const QString &heading : {QStringLiteral("contactsHeading"), QStringLiteral("medicationsHeading")}) {
            if (auto *label = area->findChild<QLabel *>(heading); label && health) {
                // The vertical margin of 300 pixels brings in rows around the heading as well.
                static_cast<QScrollArea *>(area)->ensureWidgetVisible(label, 0, 300);
                QCoreApplication::processEvents();
                screenshot(h.nav.get(), QStringLiteral("%1-%2-%3").arg(screen).arg(rows).arg(heading));
            }
        }
        // The health screen stacks three lists in one area, so 30 rows there are set against a
        // plain list of 90, in a viewport of the same size.
        reportScreen(screen, rows, floor, median(opens), scroll, plainListScroll(health ? 3 * rows : rows, area->viewport()->size()));
    }
};

QTEST_MAIN(TimelinesHealthListsBench)
#include "bench_timelines_health_lists.moc"
