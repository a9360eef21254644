// The timelines list: its cards, what shows before and after loads, the "New timeline" dialog
// and the reloads after a thread closes or a timeline is created.

#include "app/screens/timelines/timelinesscreen.h"
#include "app/screens/timelines/timelinethreadscreen.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/longlist.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"
#include "tests/support/rowreuse.h"
#include "timelinestest.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace timelinestest;

namespace {

// What the tests compare of a card, copied out as plain values so that it stays valid when the
// list drops or reuses the widgets.
struct CardView
{
    QString title;
    QString subtitle;
    QString icon;
    bool unread = false;
};

// The cards of the rows in view, in list order.
QList<CardView> cardsOf(TimelinesScreen *screen)
{
    const auto *list = screen->findChild<ui::LongList *>(QStringLiteral("timelineList"));
    QList<CardView> out;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QWidget *card = list->rowWidget(row);
        // Rows without a card at the moment are skipped, so the result can be shorter than the
        // model, and an index equals its row only while no earlier row was left out.
        if (!card)
            continue;
        // The icon name and the unread state are read as properties; one that is missing would
        // come out as an empty name or false, not as an error.
        auto *icon = card->findChild<QLabel *>(QStringLiteral("timelineIcon"));
        out.append({card->findChild<QLabel *>(QStringLiteral("timelineTitle"))->text(),
                    card->findChild<QLabel *>(QStringLiteral("timelineSubtitle"))->text(),
                    icon->property("iconName").toString(), icon->property("unread").toBool()});
    }
    return out;
}

} // namespace

// Works with two kinds of connection. The harness gives prepared replies, which suits checks of
// the finished screen; the gated transport holds a request until the test answers it, which makes
// the states during a load visible.
class TimelinesScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Harness> m_h;

    // Opens the screen in a new harness with a prepared list. The route is set before the screen
    // is made, so the first load finds its answer. The harness stays in m_h because the screen
    // works on its context, so the returned pointer is of use only until m_h is replaced or reset.
    TimelinesScreen *open(const Json &graph = fixture(QStringLiteral("graph.json")))
    {
        m_h = std::make_unique<Harness>(graph);
        m_h->route(QStringLiteral("GET /trips/7/timelines"), fixture(QStringLiteral("timelines.json")));
        auto *screen = new TimelinesScreen(m_h->context());
        // A fixed clock makes the values the pickers start from predictable. The 31 seconds
        // matter: they show whether the seconds of a picked time are dropped.
        screen->setClock([] { return QDateTime(QDate(2026, 12, 17), QTime(15, 42, 31)); });
        m_h->nav->open(screen);
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // no harness is carried over into the next.
    void cleanup() { m_h.reset(); }

    // The subtitle is joined from the parts a timeline has, and a missing part leaves no gap or
    // stray bullet. Each of the four records covers another way of reading the flags and details.
    void cardsShowTheLoadedList()
    {
        // Answered at once: the loaded list replaces the graph's.
        m_h = std::make_unique<Harness>(fixture(QStringLiteral("graph.json")));
        m_h->route(QStringLiteral("GET /trips/7/timelines"), fixture(QStringLiteral("timelines.json")));
        auto *screen = new TimelinesScreen(m_h->context());
        m_h->nav->open(screen);
        QCOMPARE(screen->title(), u"Timelines"_qs);
        QVERIFY(!screen->isLoading());
        const QList<CardView> cards = cardsOf(screen);
        QCOMPARE(cards.size(), 4);
        // Main and event at once: the forum icon, with the event's parts.
        QCOMPARE(cards[0].icon, u"forum"_qs);
        QCOMPARE(cards[0].subtitle, u"📍 Lisbon • 🕒 2027-06-05T10:00 • 3 coming • 12 post(s)"_qs);
        QVERIFY(cards[0].unread);
        // An event without details shows its two counts.
        QCOMPARE(cards[1].icon, u"event"_qs);
        QCOMPARE(cards[1].subtitle, u"0 coming • 0 post(s)"_qs);
        // A null title, an unread flag of 1, event parts of a plain timeline left out.
        QCOMPARE(cards[2].title, u"Timeline"_qs);
        QCOMPARE(cards[2].icon, u"chat_bubble_outline"_qs);
        QCOMPARE(cards[2].subtitle, u"3 post(s)"_qs);
        QVERIFY(!cards[2].unread);
        // Flags as text count as not set.
        QCOMPARE(cards[3].icon, u"chat_bubble_outline"_qs);
        QCOMPARE(cards[3].subtitle, u"0 post(s)"_qs);
        QVERIFY(!cards[3].unread);
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("timelinesIntro"))->text().startsWith(
            u"One place for the whole trip to talk — no group-text pileup."_qs));
    }

    // Walks one screen through its load states, so the order of the steps matters. The graph holds
    // two timelines and the server's reply four, so the number of cards tells which list is
    // showing.
    void graphListShowsBeforeTheFirstLoad()
    {
        auto gated = std::make_shared<GatedTransport>();
        TestSession session(gated);
        auto source = std::make_shared<TripGraphSource>();
        source->replace(fixture(QStringLiteral("graph.json")));
        ui::Navigator nav;
        nav.setHome(new QWidget);
        auto *screen = new TimelinesScreen(TripContext(*session, 7, source));
        nav.open(screen);
        auto *loader = screen->findChild<ui::LoadSwitch *>(QStringLiteral("timelinesLoader"));
        // Two different things: the screen is loading because its request is open, while the
        // loader shows no spinner because the graph already gives it cards.
        QVERIFY(screen->isLoading());
        QVERIFY(!loader->isLoading());
        QList<CardView> cards = cardsOf(screen);
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0].subtitle, u"4 post(s)"_qs);
        QVERIFY(cards[1].unread);

        // A failed first load keeps the graph's cards and shows no error.
        QSignalSpy done(screen, &TimelinesScreen::loadFinished);
        // Index 0 fits each time, since an answered request leaves the queue and no more than one
        // is open here.
        gated->answer(0, 500, R"({"error":"Server down"})");
        // wait() notices only signals emitted while it runs, so this relies on the reply being
        // handled through the event loop and not inside answer().
        QVERIFY(done.wait());
        QVERIFY(!loader->error());
        QCOMPARE(cardsOf(screen).size(), 2);

        // An empty graph shows the spinner, then the error with "Retry".
        source->replace(Json::object());
        // A changed graph is shown without a new load. With no cards left to show, the failure
        // that was kept quiet before now appears.
        QVERIFY(cardsOf(screen).isEmpty());
        QVERIFY(loader->error());
        QCOMPARE(*loader->error(), u"Server down"_qs);
        Q_EMIT loader->retryRequested();
        // Exactly one new request is open after the retry.
        QCOMPARE(gated->pendingCount(), 1);
        gated->answerJson(0, fixture(QStringLiteral("timelines.json")));
        QVERIFY(done.wait());
        QVERIFY(!loader->error());
        QCOMPARE(cardsOf(screen).size(), 4);

        // Once loaded, a failed reload leaves the list as it was and says nothing.
        screen->load();
        gated->answer(0, 500, R"({"error":"Again"})");
        QVERIFY(done.wait());
        QVERIFY(!loader->error());
        QCOMPARE(cardsOf(screen).size(), 4);
    }

    void spinnerOnlyWhileNothingToShow()
    {
        auto gated = std::make_shared<GatedTransport>();
        TestSession session(gated);
        ui::Navigator nav;
        nav.setHome(new QWidget);
        // An empty graph source gives no cards, and the request is never answered, so the spinner
        // is checked in the middle of the first load.
        auto *screen = new TimelinesScreen(TripContext(*session, 7, std::make_shared<TripGraphSource>()));
        nav.open(screen);
        QVERIFY(screen->findChild<ui::LoadSwitch *>(QStringLiteral("timelinesLoader"))->isLoading());
    }

    // The model knows all 3000 rows at once while cards exist only near the view. Scrolling to the
    // end shows that new cards are made there and that those at the top are given up.
    void longListsBuildCardsAsTheyScrollIntoView()
    {
        Json many = Json::array();
        for (int i = 0; i < 3000; ++i)
            many.push_back(Json{{"id", i + 1}, {"title", "T" + std::to_string(i)}});
        m_h = std::make_unique<Harness>(fixture(QStringLiteral("graph.json")));
        m_h->route(QStringLiteral("GET /trips/7/timelines"), Json{{"timelines", many}});
        auto *screen = new TimelinesScreen(m_h->context());
        m_h->nav->open(screen);
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("timelineList"));
        QCOMPARE(list->model()->rowCount(), 3000);
        // Cards may appear only after the list has been laid out, so this waits instead of
        // checking once.
        QTRY_VERIFY(list->madeRowCount() > 0);
        const int first = list->madeRowCount();
        // A loose ceiling, far below 3000: it tells building on demand from building everything
        // without fixing how many cards fit the view.
        QVERIFY(first < 200);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(list->rowWidget(2999));
        // Only the cards around the view exist: those scrolled past are gone.
        QVERIFY(!list->rowWidget(0));
        QVERIFY(list->madeRowCount() < 200);
        // Cards kept for showing other timelines later are hidden.
        const QList<QWidget *> made = screen->findChildren<QWidget *>(QStringLiteral("timelineCard"));
        // findChildren also returns the hidden cards kept for reuse, so only the visible ones are
        // counted and compared with the number the list reports.
        QCOMPARE(std::count_if(made.cbegin(), made.cend(), [](const QWidget *card) { return card->isVisible(); }),
                 qsizetype(list->madeRowCount()));
        // The cards come in list order.
        QCOMPARE(list->rowWidget(2999)->findChild<QLabel *>(QStringLiteral("timelineTitle"))->text(), u"T2999"_qs);

        // A card made only now opens its own thread.
        QTRY_VERIFY(list->rowWidget(2990));
        QTest::mouseClick(list->rowWidget(2990), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TimelineThreadScreen *>(m_h->nav->currentPage()));
        // Ids start at 1, so row 2990 holds id 2991. The request shows that the press used the
        // timeline of that row.
        QVERIFY(m_h->sent().contains(u"GET /trips/7/timelines/2991/posts"_qs));
    }

    void cardsMadeWhileScrollingAreOnlyEverAsWideAsTheyAreShown_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("narrow") << 320;
        QTest::newRow("phone") << 480;
        QTest::newRow("wide") << 1100;
    }

    // Scrolls through a mixed list and collects the widths that cards and their texts are given.
    // The height of wrapped text depends on its width, so a card first laid out at another width
    // would have to be measured again.
    void cardsMadeWhileScrollingAreOnlyEverAsWideAsTheyAreShown()
    {
        QFETCH(int, windowWidth);
        Json many = Json::array();
        for (int i = 0; i < 200; ++i) {
            Json timeline{{"id", i + 1}, {"title", "Timeline " + std::to_string(i)}, {"post_count", i % 40}};
            // Every fourth timeline is an event with a place and a start, so short and long
            // subtitles take turns on the cards.
            if (i % 4 == 0) {
                timeline["is_event"] = true;
                timeline["place_name"] = "Tasca " + std::to_string(i);
                timeline["starts_at"] = "2027-06-08T20:00:00.000";
            }
            many.push_back(timeline);
        }
        m_h = std::make_unique<Harness>(fixture(QStringLiteral("graph.json")));
        // Resized before the screen is opened, so that even the first cards are made at the width
        // under test.
        m_h->nav->resize(windowWidth, 800);
        m_h->route(QStringLiteral("GET /trips/7/timelines"), Json{{"timelines", many}});
        auto *screen = new TimelinesScreen(m_h->context());
        m_h->nav->open(screen);
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("timelineList"));
        QTRY_VERIFY(list->rowWidget(0));

        // Each new card and each of its texts get one width only: the one the list shows it at.
        const QString failure = widthsGivenWhileScrolling(list, QStringLiteral("timelineCard"));
        // An empty text means success; otherwise it says what went wrong and becomes the failure
        // message.
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // A reused card must look exactly like one made new for the same timeline, with nothing left
    // over from the timeline it showed before.
    void cardsShownAgainShowTheirTimelineAsNewCardsDo()
    {
        Json many = Json::array();
        for (int i = 0; i < 240; ++i) {
            Json timeline{{"id", i + 1}, {"title", "T" + std::to_string(i)}, {"post_count", i}};
            // The fields change at different intervals, so neighbouring rows differ in kind: row 0
            // is an unread main event with a long title, row 1 has none of these, and row 12 is an
            // unread event with a short title.
            if (i % 3 == 0) {
                timeline["is_event"] = true;
                timeline["place_name"] = "Place " + std::to_string(i);
                timeline["join_count"] = i % 5;
            }
            // The flag is left out on the other rows instead of being set to false, so a reused
            // card has to clear its mark when the field is missing.
            if (i % 4 == 0)
                timeline["unread"] = true;
            if (i % 7 == 0)
                timeline["is_main"] = true;
            if (i % 5 == 0)
                timeline["title"] = "A title long enough to wrap onto a second line of its card, number " + std::to_string(i);
            many.push_back(timeline);
        }
        // Replaces the harness on each call, so a list from an earlier call must not be used
        // afterwards. The timelines are captured by reference and have to outlive the lambda.
        const auto openList = [this, &many] {
            m_h = std::make_unique<Harness>(fixture(QStringLiteral("graph.json")));
            m_h->route(QStringLiteral("GET /trips/7/timelines"), Json{{"timelines", many}});
            auto *screen = new TimelinesScreen(m_h->context());
            m_h->nav->open(screen);
            return screen->findChild<ui::LongList *>(QStringLiteral("timelineList"));
        };
        ui::LongList *list = openList();
        QTRY_VERIFY(list->rowWidget(0));
        const QString failure = rowreuse::reuseFailure(list, 100, 3);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // A press on a card shown again opens the timeline it shows now.
        list = openList();
        QTRY_VERIFY(list->rowWidget(0));
        const int row = rowreuse::reboundRowInView(list, rowreuse::page(list, false));
        // A negative row means that no reused card was in view, in which case the press below
        // would prove nothing.
        QVERIFY(row >= 0);
        QTest::mouseClick(list->rowWidget(row), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TimelineThreadScreen *>(m_h->nav->currentPage()));
        // The id is the row plus one: a press on row 20 has to ask for timeline 21. A card still
        // tied to its earlier timeline would ask for another id.
        QVERIFY(m_h->sent().contains(u"GET /trips/7/timelines/%1/posts"_qs.arg(row + 1)));
    }

    void returnOpensTheCurrentCard()
    {
        TimelinesScreen *screen = open();
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("timelineList"));
        // Row 3 is the last of the four, so the list is filled before the keys are sent.
        QTRY_VERIFY(list->rowWidget(3));
        // Key presses go to the list itself, so it takes the focus and a known row first. Two
        // steps down from row 0 lead to row 2, whose timeline has id 3.
        list->setFocus();
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<TimelineThreadScreen *>(m_h->nav->currentPage()));
        QVERIFY(m_h->sent().contains(u"GET /trips/7/timelines/3/posts"_qs));
    }

    // A title of spaces counts as empty: the dialog closes as if it had been cancelled, with no
    // request, and the list stays on top.
    void blankTitleCreatesNothing()
    {
        TimelinesScreen *screen = open();
        // Taken after the first load, so only a request caused by the dialog can change the count.
        const int before = int(m_h->sent().size());
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("newTimelineButton")), Qt::LeftButton);
        ui::Modal *dialog = m_h->modal(QStringLiteral("newTimelineDialog"));
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("titleField"))->setText(u"   "_qs);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        // Waiting until the dialog is gone gives a request from the button the chance to show up
        // before the log is compared.
        QTRY_VERIFY(!m_h->nav->findChild<ui::Modal *>(QStringLiteral("newTimelineDialog")));
        QCOMPARE(m_h->sent().size(), before);
        QCOMPARE(m_h->nav->currentPage(), screen);
    }

    // Follows a creation through all its steps: the dialog's values are trimmed and sent, the list
    // is loaded again, the trip is reloaded and the thread opens.
    void createEventSendsBodyAndOpensThread()
    {
        TimelinesScreen *screen = open();
        // The thread has to take its id from this reply; the 40 is looked for in the posts request
        // at the end.
        m_h->route(QStringLiteral("POST /trips/7/timelines"),
                   Json::parse(R"({"timeline": {"id": 40, "title": "Dinner", "is_event": true}})"));
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("newTimelineButton")), Qt::LeftButton);
        ui::Modal *dialog = m_h->modal(QStringLiteral("newTimelineDialog"));
        QVERIFY(dialog);
        // The event fields exist from the start and are merely hidden, so they can be found before
        // the switch is turned on.
        auto *fields = dialog->findChild<QWidget *>(QStringLiteral("eventFields"));
        QVERIFY(!fields->isVisible());
        dialog->findChild<ui::TextField *>(QStringLiteral("titleField"))->setText(u"  Dinner "_qs);
        dialog->findChild<ui::SwitchRow *>(QStringLiteral("eventSwitch"))->setChecked(true);
        QTRY_VERIFY(fields->isVisible());
        dialog->findChild<ui::TextField *>(QStringLiteral("placeField"))->setText(u" Tasca "_qs);

        // A date picked and the time picker cancelled: midnight of that date.
        auto *startRow = dialog->findChild<QPushButton *>(QStringLiteral("startRow"));
        // Shown as written: the ampersand is doubled so it is not a shortcut marker.
        QCOMPARE(startRow->text(), u"Pick date && time"_qs);
        QTest::mouseClick(startRow, Qt::LeftButton);
        ui::Modal *datePicker = m_h->modal(QStringLiteral("datePicker"));
        QVERIFY(datePicker);
        auto *calendar = datePicker->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        // With nothing picked yet, the calendar starts on the date of the fixed clock.
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 17));
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
        calendar->setSelectedDate(QDate(2027, 6, 8));
        QTest::mouseClick(datePicker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        ui::Modal *timePicker = m_h->modal(QStringLiteral("timePicker"));
        QVERIFY(timePicker);
        // Cancelling the time keeps the date already chosen instead of throwing both away.
        QTest::mouseClick(timePicker->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QTRY_COMPARE(startRow->text(), u"2027-06-08 00:00:00.000"_qs);

        // Turned off after filling in: what was filled in is still sent.
        dialog->findChild<ui::SwitchRow *>(QStringLiteral("eventSwitch"))->setChecked(false);
        const int reloadsBefore = m_h->reloads;
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TimelineThreadScreen *>(m_h->nav->currentPage()));
        // The whole body is compared, so an extra field would fail too. The row shows the start
        // with a space between date and time, while the body carries the same moment with a "T".
        QCOMPARE(m_h->lastBody(QStringLiteral("POST /trips/7/timelines")),
                 Json::parse(R"({"title": "Dinner", "is_event": false, "place_name": "Tasca",
                                 "starts_at": "2027-06-08T00:00:00.000"})"));
        const QStringList sent = m_h->sent();
        const qsizetype post = sent.indexOf(QStringLiteral("POST /trips/7/timelines"));
        // The request right after the POST has to be the one for the list; anything sent in
        // between would fail here.
        QCOMPARE(sent.at(post + 1), u"GET /trips/7/timelines"_qs);
        // The trip itself is reloaded as well, and only once for one creation.
        QCOMPARE(m_h->reloads, reloadsBefore + 1);
        // The thread is addressed with the new record's id.
        QVERIFY(m_h->sent().contains(u"GET /trips/7/timelines/40/posts"_qs));
    }

    // A refused creation is shown and the dialog comes back with what was typed; a second
    // try that succeeds sends it.
    void refusedCreationIsShownAndKeepsTheTypedTimeline()
    {
        TimelinesScreen *screen = open();
        m_h->route(QStringLiteral("POST /trips/7/timelines"), 500, Json{{"error", "Timelines are closed"}});
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("newTimelineButton")), Qt::LeftButton);
        ui::Modal *dialog = m_h->modal(QStringLiteral("newTimelineDialog"));
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("titleField"))->setText(u"Dinner"_qs);
        dialog->findChild<ui::SwitchRow *>(QStringLiteral("eventSwitch"))->setChecked(true);
        dialog->findChild<ui::TextField *>(QStringLiteral("placeField"))->setText(u"Tasca"_qs);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        // The text comes from the "error" field of the reply. Comparing the whole list proves that
        // it was shown only once.
        QTRY_COMPARE(m_h->messages, QStringList({u"Timelines are closed"_qs}));

        ui::Modal *again = nullptr;
        // Looked up anew, and the first pointer is not used again, since the dialog that comes
        // back may be another object.
        QTRY_VERIFY((again = m_h->modal(QStringLiteral("newTimelineDialog"))));
        QCOMPARE(again->findChild<ui::TextField *>(QStringLiteral("titleField"))->text(), u"Dinner"_qs);
        QVERIFY(again->findChild<ui::SwitchRow *>(QStringLiteral("eventSwitch"))->isChecked());
        QCOMPARE(again->findChild<ui::TextField *>(QStringLiteral("placeField"))->text(), u"Tasca"_qs);

        // Takes the place of the refusing reply for the same route. An empty object is a success
        // without a record, so it ends the dialog but names no thread to open.
        m_h->route(QStringLiteral("POST /trips/7/timelines"), Json::object());
        QTest::mouseClick(again->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        // Two in all: the refused one and the second try.
        QTRY_COMPARE(m_h->sent().count(u"POST /trips/7/timelines"_qs), 2);
        // No start was picked, so "starts_at" is absent from the body, not sent as null.
        QCOMPARE(m_h->lastBody(QStringLiteral("POST /trips/7/timelines")),
                 Json::parse(R"({"title": "Dinner", "is_event": true, "place_name": "Tasca"})"));
        QTRY_VERIFY(!m_h->nav->findChild<ui::Modal *>(QStringLiteral("newTimelineDialog")));
    }

    // Accepts what both pickers offer, so the start that is sent comes from the fixed clock alone.
    void pickedTimeIsSent()
    {
        TimelinesScreen *screen = open();
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("newTimelineButton")), Qt::LeftButton);
        ui::Modal *dialog = m_h->modal(QStringLiteral("newTimelineDialog"));
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("titleField"))->setText(u"Walk"_qs);
        dialog->findChild<ui::SwitchRow *>(QStringLiteral("eventSwitch"))->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("startRow")), Qt::LeftButton);
        ui::Modal *datePicker = m_h->modal(QStringLiteral("datePicker"));
        QVERIFY(datePicker);
        QTest::mouseClick(datePicker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        ui::Modal *timePicker = m_h->modal(QStringLiteral("timePicker"));
        QVERIFY(timePicker);
        auto *edit = timePicker->findChild<QTimeEdit *>(QStringLiteral("timeEdit"));
        // The time field still carries the seconds of the clock; they are dropped only when the
        // value is taken over.
        QCOMPARE(edit->time(), QTime(15, 42, 31));
        QTest::mouseClick(timePicker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        // The seconds are cut off, not rounded: 15:42:31 becomes 15:42:00, where rounding to the
        // minute would give 15:43.
        QTRY_COMPARE(dialog->findChild<QPushButton *>(QStringLiteral("startRow"))->text(), u"2026-12-17 15:42:00.000"_qs);
        // No record in the reply: nothing to open.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        QTRY_VERIFY(m_h->sent().contains(u"POST /trips/7/timelines"_qs));
        QCOMPARE(m_h->lastBody(QStringLiteral("POST /trips/7/timelines"))["starts_at"], Json("2026-12-17T15:42:00.000"));
        // The trip is reloaded even when the reply names no timeline; only the opening of a thread
        // is left out.
        QTRY_COMPARE(m_h->reloads, 1);
        QCOMPARE(m_h->nav->currentPage(), screen);
    }

    void closingAThreadReloadsListAndTrip()
    {
        TimelinesScreen *screen = open();
        // Row 1 holds the timeline with id 2, which the posts request below confirms.
        QWidget *card = screen->findChild<ui::LongList *>(QStringLiteral("timelineList"))->rowWidget(1);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<TimelineThreadScreen *>(m_h->nav->currentPage()));
        QVERIFY(m_h->sent().contains(u"GET /trips/7/timelines/2/posts"_qs));
        // Empties the log after the thread has opened, so that the comparison below sees only what
        // closing it sends.
        m_h->transport->clear();
        QVERIFY(m_h->nav->pop());
        QTRY_COMPARE(m_h->reloads, 1);
        // Exactly one list request and nothing else. The trip reload does not appear here, as the
        // harness counts it separately.
        QCOMPARE(m_h->sent(), QStringList({u"GET /trips/7/timelines"_qs}));
    }
};

QTEST_MAIN(TimelinesScreenTest)
#include "tst_timelinesscreen.moc"
