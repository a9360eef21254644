// The timeline thread: the event card and posts drawn from the replies, the composer's post,
// expense, photo and receipt rules, rides, joining, deleting and saving photos.

#include "app/screens/timelines/timelinethreadscreen.h"
#include "engine/methodchannel.h"
#include "platform/ui/chip.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/longlist.h"
#include "platform/ui/textfield.h"
#include "tests/support/screenshot.h"
#include "tests/support/rowreuse.h"
#include "timelinestest.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace timelinestest;

// Runs the timeline thread screen against a harness that answers requests with canned replies,
// then checks the requests sent, the messages shown and the widgets found by object name. A test
// usually starts with open() or openPlain(), which build the harness, set the replies and show the
// screen, and goes on through child(), click() and setComposer(), which need that screen to exist.
// Tests swap a reply part way through to make a reload or a later action end differently, and
// clear the recorded requests so that an exact list covers one step only. The harness is dropped
// after each test, so the temporary directory is the only member that carries its contents over.
class TimelineThreadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Harness> m_h;
    // Never deleted by this class. The guarded pointer turns null once the screen is destroyed, so
    // it cannot dangle after cleanup() has dropped the harness.
    QPointer<TimelineThreadScreen> m_screen;
    // Shared by the whole run and removed with the test object, so image() called twice with one
    // name overwrites the same file.
    QTemporaryDir m_dir;

    // Verb and path in one string, used both to set the reply and to compare with sent(). The 5
    // has to match the "id" in the record that a test opens.
    static QString posts() { return QStringLiteral("GET /trips/7/timelines/5/posts"); }

    // The first argument is the record the screen starts from, the second is what the server then
    // returns; some tests make them differ on purpose. Replies are set before the screen is built,
    // so a request made while it is opening already finds its answer. Calling this again in one
    // test replaces both harness and screen, and widget pointers taken earlier must be looked up
    // again.
    TimelineThreadScreen *open(const Json &opened, const Json &postsReply)
    {
        m_h = std::make_unique<Harness>(fixture(QStringLiteral("graph.json")));
        m_h->route(posts(), postsReply);
        m_h->route(QStringLiteral("GET /trips/7/timelines/5/event"), fixture(QStringLiteral("event.json")));
        m_screen = new TimelineThreadScreen(m_h->context(), opened);
        m_h->nav->open(m_screen);
        return m_screen;
    }
    // A plain timeline with no posts.
    TimelineThreadScreen *openPlain()
    {
        return open(Json{{"id", 5}, {"title", "Chat"}}, Json{{"timeline", {{"id", 5}, {"title", "Chat"}}}, {"posts", Json::array()}});
    }

    template<typename W = QWidget>
    W *child(const QString &name) const
    {
        // Gives null when nothing has that name, which is how tests check that a widget was never
        // made. Hidden widgets are still found, so tests for hiding ask isVisibleTo() instead.
        return m_screen->findChild<W *>(name);
    }
    QStringList texts(QWidget *root, const QString &name) const
    {
        // An empty list means there is no such label, while a label with no text adds an empty
        // string, so the two cases stay apart.
        QStringList out;
        for (QLabel *label : root->findChildren<QLabel *>(name))
            out.append(label->text());
        return out;
    }
    // Presses the button and returns once the screen reports the action as finished, so an action
    // that sends nothing or fails has to report its end too. A failed check in here leaves this
    // helper only, not the test that called it.
    void click(QAbstractButton *button)
    {
        QVERIFY(button);
        // Must exist before the press, because the action may finish inside click(). In that case
        // wait() would sit until its timeout for a second signal, hence the isEmpty() test.
        QSignalSpy done(m_screen.data(), &TimelineThreadScreen::actionFinished);
        button->click();
        if (done.isEmpty())
            QVERIFY(done.wait());
    }
    QString image(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // QVERIFY cannot be used in a function that returns a value, so a file that cannot be
        // written ends the run here.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        // The content follows from the name, which makes uploads predictable: r.png holds
        // "img:r.png", which is aW1nOnIucG5n in base64. The file is flushed and closed when it
        // goes out of scope, before the caller uses the path.
        file.write("img:" + name.toUtf8());
        return path;
    }
    // Sets the whole composer, so an amount or name left out of the call blanks that field. Both
    // are filled in even with expense mode off, which lets a test check that they are then
    // ignored.
    void setComposer(const QString &text, bool expense, const QString &amount = QString(), const QString &what = QString())
    {
        child<QPlainTextEdit>(QStringLiteral("composerText"))->setPlainText(text);
        // The toggle flips the mode, so it is pressed only when the mode differs from the one
        // wanted; a press without this test would switch a matching mode off.
        if (m_screen->expenseMode() != expense)
            child<QToolButton>(QStringLiteral("expenseToggle"))->click();
        child<ui::TextField>(QStringLiteral("amountField"))->setText(amount);
        child<ui::TextField>(QStringLiteral("whatField"))->setText(what);
    }

private Q_SLOTS:
    void initTestCase()
    {
        applyTheme(*qApp, buildTheme());
        QVERIFY(m_dir.isValid());
    }
    // Qt Test calls this after each test function and each data row, also when the row failed.
    void cleanup() { m_h.reset(); }

    void eventCardAndPostsFromTheReplies()
    {
        // The opened title is "Dinner", so the longer title expected below can only have come from
        // a reply.
        open(Json{{"id", 5}, {"title", "Dinner"}, {"is_event", true}}, fixture(QStringLiteral("eventposts.json")));
        // Compares the full list, so the order counts too: posts first, then the event, and no
        // third request.
        QCOMPARE(m_h->sent(), QStringList({posts(), u"GET /trips/7/timelines/5/event"_qs}));
        QCOMPARE(m_screen->title(), u"Dinner Tuesday"_qs);

        auto *card = child(QStringLiteral("eventCard"));
        QVERIFY(card);
        screenshot(card, QStringLiteral("timeline-event-card"));
        QCOMPARE(texts(card, QStringLiteral("eventPlace")), QStringList({u"📍 Tasca do Chico"_qs}));
        QCOMPARE(texts(card, QStringLiteral("eventAddress")), QStringList({u"Rua do Diário de Notícias 39"_qs}));
        QCOMPARE(texts(card, QStringLiteral("eventStart")), QStringList({u"🕒 2027-06-08T20:00:00.000"_qs}));
        QCOMPARE(texts(card, QStringLiteral("eventOrganizer")), QStringList({u"Organized by Ben"_qs}));
        QCOMPARE(texts(card, QStringLiteral("eventJoined")), QStringList({u"Coming: Ana, 7"_qs}));
        QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("joinButton"))->text(), u"You’re coming — tap to undo"_qs);
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("eventDivider")));
        QStringList rides;
        // Folding a row into "title|subtitle" lets one comparison cover the number of rows, their
        // order and their texts. A missing label leaves its side of the bar empty.
        for (QWidget *row : card->findChildren<QWidget *>(QStringLiteral("rideRow")))
            rides.append(texts(row, QStringLiteral("rowTitle")).join(QString()) + u'|' + texts(row, QStringLiteral("rowSubtitle")).join(QString()));
        // The second ride has nothing before the arrow: a ride without a starting place is still
        // expected to get its row.
        QCOMPARE(rides, QStringList({u"Hotel → Tasca|uber"_qs, u" → Home|ride"_qs}));
        QStringList expenses;
        for (QWidget *row : card->findChildren<QWidget *>(QStringLiteral("eventExpenseRow")))
            expenses.append(texts(row, QStringLiteral("rowTitle")).join(QString()) + u'|' + texts(row, QStringLiteral("rowSubtitle")).join(QString()));
        // The second expense has a blank payer and a zero amount, and is expected to be listed
        // rather than skipped.
        QCOMPARE(expenses, QStringList({u"Taxi|Paid by Ben • $12.50"_qs, u"Expense|Paid by  • $0.00"_qs}));

        const QList<QWidget *> cards = m_screen->findChildren<QWidget *>(QStringLiteral("postCard"));
        // A mismatch leaves the test here, which keeps cards[0] and cards[1] below within range.
        QCOMPARE(cards.size(), 2);
        QCOMPARE(texts(cards[0], QStringLiteral("postAuthor")), QStringList({u"Ana Souza"_qs}));
        QCOMPARE(texts(cards[0], QStringLiteral("postDate")), QStringList({u"2025-07-04"_qs}));
        QCOMPARE(texts(cards[0], QStringLiteral("postBody")), QStringList({u"Table for eight is booked"_qs}));
        QCOMPARE(texts(cards[0], QStringLiteral("mediaName")), QStringList({u"menu.jpg"_qs, u"media"_qs}));
        QStringList icons;
        // The icon name is read from a property on the label, so the check does not depend on how
        // the icon is drawn.
        for (QLabel *icon : cards[0]->findChildren<QLabel *>(QStringLiteral("mediaIcon")))
            icons.append(icon->property("iconName").toString());
        QCOMPARE(icons, QStringList({u"photo"_qs, u"videocam"_qs}));
        QCOMPARE(cards[0]->findChild<ui::Chip *>(QStringLiteral("expenseChip"))->text(),
                 u"$42.50 • paid by Ana Souza • in Budget"_qs);
        // Only the signed-in user's own post can be deleted.
        auto *remove = cards[0]->findChild<QToolButton *>(QStringLiteral("deletePostButton"));
        QVERIFY(remove);
        QCOMPARE(remove->toolTip(), u"Delete my post"_qs);
        QCOMPARE(texts(cards[1], QStringLiteral("postAuthor")), QStringList({u"Member"_qs}));
        QCOMPARE(texts(cards[1], QStringLiteral("postDate")), QStringList({u"2025-07-05"_qs}));
        // A post without text is expected to have no body label at all, not an empty one.
        QVERIFY(texts(cards[1], QStringLiteral("postBody")).isEmpty());
        QVERIFY(!cards[1]->findChild<QWidget *>(QStringLiteral("expenseChip")));
        QVERIFY(!cards[1]->findChild<QWidget *>(QStringLiteral("deletePostButton")));
        QVERIFY(!child(QStringLiteral("noPosts")));
    }

    void eventDetailLoadedButCardFollowsTheRefetchedRecord()
    {
        // The two records disagree: the opened one is an event, the returned one does not say so.
        // The event request goes by the opened record, while the card goes by the returned one and
        // so must be absent.
        open(Json{{"id", 5}, {"is_event", true}},
             Json{{"timeline", {{"id", 5}, {"title", "Dinner"}, {"joined_members", Json::array()}}}, {"posts", Json::array()}});
        QVERIFY(m_h->sent().contains(u"GET /trips/7/timelines/5/event"_qs));
        QVERIFY(!child(QStringLiteral("eventCard")));
        QCOMPARE(child<QLabel>(QStringLiteral("noPosts"))->text(), u"No posts yet — say the first thing!"_qs);
    }

    void plainTimelineAndEmptyJoinList()
    {
        // The reverse of the test above: only the returned record is an event. Its "posts" is a
        // string instead of a list, and the load is still expected to succeed and draw the card.
        open(Json{{"id", 5}, {"title", "Beach"}},
             Json{{"timeline", {{"id", 5}, {"is_event", true}, {"joined_members", Json::array()}}}, {"posts", "none"}});
        // Not opened as an event: no event request, and no detail block on the card.
        QCOMPARE(m_h->sent(), QStringList({posts()}));
        // The returned record has no title, so the general word is expected; the opened title
        // "Beach" is not kept.
        QCOMPARE(m_screen->title(), u"Timeline"_qs);
        auto *card = child(QStringLiteral("eventCard"));
        QVERIFY(card);
        QCOMPARE(texts(card, QStringLiteral("eventJoined")), QStringList({u"Nobody has joined yet."_qs}));
        QCOMPARE(texts(card, QStringLiteral("eventOrganizer")), QStringList({u"Organized by "_qs}));
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("eventDivider")));
        QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("joinButton"))->text(), u"We’re coming too"_qs);
    }

    void loadFailureShowsRetryOnlyBeforeARecord()
    {
        // Built by hand because open() sets a good posts reply, and here the very first load has
        // to fail.
        m_h = std::make_unique<Harness>(fixture(QStringLiteral("graph.json")));
        m_h->route(posts(), 403, Json{{"error", "Not a member"}});
        m_screen = new TimelineThreadScreen(m_h->context(), Json{{"id", 5}, {"title", "Chat"}});
        m_h->nav->open(m_screen);
        auto *loader = child<ui::LoadSwitch>(QStringLiteral("threadLoader"));
        // Checked without waiting, so the 403 has to be handled by the time the screen is open.
        // The text is the "error" value of the reply.
        QCOMPARE(loader->error(), std::optional<QString>(u"Not a member"_qs));
        m_h->route(posts(), Json{{"timeline", {{"id", 5}, {"title", "Chat"}}}, {"posts", Json::array()}});
        // Stands in for the user pressing retry. The reply was changed first, so this second load
        // succeeds.
        Q_EMIT loader->retryRequested();
        QVERIFY(!loader->error());
        // After a record has come back, a failed load shows nothing and keeps the screen.
        m_h->route(posts(), 500, Json{{"error", "Down"}});
        m_screen->load();
        QVERIFY(!loader->error());
        QCOMPARE(m_screen->title(), u"Chat"_qs);
        // Covers both failures: neither the first load nor the later one may put up a message.
        QVERIFY(m_h->messages.isEmpty());
    }

    void expenseAmounts_data()
    {
        QTest::addColumn<QString>("amount");
        // Zero doubles as the mark for a refused amount, so a row here cannot expect a zero amount
        // to be accepted.
        QTest::addColumn<qint64>("cents");
        QTest::newRow("zero-refused") << u"0"_qs << qint64(0);
        QTest::newRow("empty-refused") << QString() << qint64(0);
        QTest::newRow("negative-refused") << u"-3"_qs << qint64(0);
        QTest::newRow("letters-refused") << u"ten"_qs << qint64(0);
        // In binary floating point 19.99 times 100 comes out just under 1999, so cutting off the
        // fraction would give 1998; the row holds the conversion to rounding.
        QTest::newRow("dollars-and-cents") << u"19.99"_qs << qint64(1999);
        // Half a cent goes up to one whole cent, the smallest amount that is accepted instead of
        // refused.
        QTest::newRow("half-cent-up") << u"0.005"_qs << qint64(1);
        // The nearest double to 1.005 lies slightly below it, so times 100 it stays under 100.5
        // and rounds to 100, not 101.
        QTest::newRow("binary-below-half") << u"1.005"_qs << qint64(100);
    }

    void expenseAmounts()
    {
        QFETCH(QString, amount);
        QFETCH(qint64, cents);
        openPlain();
        setComposer(u"Dinner's on me"_qs, true, amount);
        click(child<QPushButton>(QStringLiteral("postButton")));
        // Refusal has three parts: the message, no post request although there is text to send,
        // and the typed text still in place.
        if (cents == 0) {
            QTRY_COMPARE(m_h->messages, QStringList({u"Enter the amount you paid."_qs}));
            QVERIFY(!m_h->sent().contains(u"POST /trips/7/timelines/5/posts"_qs));
            QCOMPARE(child<QPlainTextEdit>(QStringLiteral("composerText"))->toPlainText(), u"Dinner's on me"_qs);
        } else {
            QCOMPARE(m_h->lastBody(QStringLiteral("POST /trips/7/timelines/5/posts")),
                     Json({{"body", "Dinner's on me"}, {"expense", {{"amount_cents", cents}}}}));
        }
    }

    void postClearsComposerAndReloads()
    {
        openPlain();
        // Queued before the button is pressed, since the chooser answers from this queue. The flag
        // check below expects a receipt to be a single pick.
        m_h->chooser.queueImages({{u"r.png"_qs, image(u"r.png"_qs)}});
        // The spaces are deliberate: the request below must carry 1250 cents and "Tapas" without
        // them.
        setComposer(QString(), true, u" 12.5 "_qs, u"  Tapas "_qs);
        click(child<QToolButton>(QStringLiteral("receiptButton")));
        QCOMPARE(m_h->chooser.multipleFlags(), QList<bool>({false}));
        QVERIFY(m_screen->holdsReceipt());
        // Forgets the requests made while opening, so that the exact list below begins with the
        // post itself.
        m_h->transport->clear();
        click(child<QPushButton>(QStringLiteral("postButton")));
        // Expense only: no body key.
        QCOMPARE(m_h->lastBody(QStringLiteral("POST /trips/7/timelines/5/posts")),
                 Json::parse(R"({"expense": {"amount_cents": 1250, "name": "Tapas",
                                 "receipt": {"name": "r.png", "data_base64": "aW1nOnIucG5n"}}})"));
        QCOMPARE(m_h->sent(), QStringList({u"POST /trips/7/timelines/5/posts"_qs, posts()}));
        // Counted apart from the thread's own refetch, which appears in sent(): deleteOwnPost()
        // refetches the posts as well and yet expects zero here.
        QCOMPARE(m_h->reloads, 1);
        QVERIFY(!m_screen->expenseMode());
        QVERIFY(!m_screen->holdsReceipt());
        QVERIFY(child<ui::TextField>(QStringLiteral("amountField"))->text().isEmpty());
        QVERIFY(child<ui::TextField>(QStringLiteral("whatField"))->text().isEmpty());

        // Nothing to post: nothing sent, nothing shown.
        m_h->transport->clear();
        // Neither the blank text nor the 5 counts as content, the latter because expense mode is
        // off. The action must still report its end, or click() would time out.
        setComposer(u"   "_qs, false, u"5"_qs);
        click(child<QPushButton>(QStringLiteral("postButton")));
        QVERIFY(m_h->sent().isEmpty());
        QVERIFY(m_h->messages.isEmpty());
    }

    void expenseModeOffKeepsButDoesNotSendItsFields()
    {
        openPlain();
        setComposer(u"hello"_qs, true, u"7"_qs, u"Coffee"_qs);
        child<QToolButton>(QStringLiteral("expenseToggle"))->click();
        // Asks whether the row would show if the screen were shown, so the answer is about the row
        // itself and not about the window.
        QVERIFY(!child(QStringLiteral("expenseRow"))->isVisibleTo(m_screen));
        QCOMPARE(child<ui::TextField>(QStringLiteral("amountField"))->text(), u"7"_qs);
        click(child<QPushButton>(QStringLiteral("postButton")));
        QCOMPARE(m_h->lastBody(QStringLiteral("POST /trips/7/timelines/5/posts")), Json({{"body", "hello"}}));
    }

    void failedPostKeepsComposer()
    {
        openPlain();
        // Set after opening, so only the post is refused. The "error" value is what the user is
        // expected to read.
        m_h->route(QStringLiteral("POST /trips/7/timelines/5/posts"), 400, Json{{"error", "Posting is closed."}});
        setComposer(u"hello"_qs, true, u"3"_qs);
        click(child<QPushButton>(QStringLiteral("postButton")));
        QTRY_COMPARE(m_h->messages, QStringList({u"Posting is closed."_qs}));
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("composerText"))->toPlainText(), u"hello"_qs);
        QVERIFY(m_screen->expenseMode());
        QCOMPARE(m_h->reloads, 0);
    }

    void photosAccumulateUntilPosted()
    {
        openPlain();
        // Each press takes one queued batch, so two batches of two give four attachments. The
        // third, c.jpg, opens the second batch and is the one compared below, which shows that a
        // later pick is added behind the earlier one.
        m_h->chooser.queueImages({{u"a.jpg"_qs, image(u"a.jpg"_qs)}, {u"b.jpg"_qs, image(u"b.jpg"_qs)}});
        m_h->chooser.queueImages({{u"c.jpg"_qs, image(u"c.jpg"_qs)}, {u"d.jpg"_qs, image(u"d.jpg"_qs)}});
        click(child<QToolButton>(QStringLiteral("addPhotosButton")));
        click(child<QToolButton>(QStringLiteral("addPhotosButton")));
        QCOMPARE(m_h->chooser.multipleFlags(), QList<bool>({true, true}));
        QCOMPARE(m_screen->attachedCount(), 4);
        QCOMPARE(child<QLabel>(QStringLiteral("attachedLine"))->text(),
                 u"4 photo(s)/video(s) attached (server storage)"_qs);
        // No cloud store on this machine: said once per use.
        const QString fallback = u"iCloud media isn’t available on this device yet — these photos will be stored on the server instead."_qs;
        QTRY_COMPARE(m_h->messages, QStringList({fallback, fallback}));

        click(child<QPushButton>(QStringLiteral("postButton")));
        const Json body = m_h->lastBody(QStringLiteral("POST /trips/7/timelines/5/posts"));
        QVERIFY(!body.contains("body"));
        // QCOMPARE needs the same type on both sides, hence the cast to the type that size()
        // returns.
        QCOMPARE(body["media"].size(), size_t(4));
        QCOMPARE(body["media"][2], Json::parse(R"({"name": "c.jpg", "media_kind": "photo", "storage_backend": "server",
                                                  "data_base64": "aW1nOmMuanBn"})"));
        QCOMPARE(m_screen->attachedCount(), 0);
        QVERIFY(!child(QStringLiteral("attachedLine"))->isVisibleTo(m_screen));
    }

    void rides_data()
    {
        QTest::addColumn<QString>("pickup");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("body");
        // A ride takes a negative cost, -5 becoming -500 cents, whereas a post refuses "-3". The
        // spaces around the pickup place must be gone from the request.
        QTest::newRow("negative-cost-sent") << u" Hotel "_qs << u"-5"_qs << uR"({"mode":"rideshare","from_place":"Hotel","to_place":"Tasca","cost_cents":-500})"_qs;
        // A cost that is not a number drops the key and the ride is still sent; the row below
        // keeps a typed zero as a real cost.
        QTest::newRow("letters-left-out") << u"Hotel"_qs << u"abc"_qs << uR"({"mode":"rideshare","from_place":"Hotel","to_place":"Tasca"})"_qs;
        QTest::newRow("zero-sent") << u"Hotel"_qs << u"0"_qs << uR"({"mode":"rideshare","from_place":"Hotel","to_place":"Tasca","cost_cents":0})"_qs;
    }

    void rides()
    {
        QFETCH(QString, pickup);
        QFETCH(QString, cost);
        QFETCH(QString, body);
        open(Json{{"id", 5}, {"is_event", true}}, fixture(QStringLiteral("eventposts.json")));
        m_h->transport->clear();
        // The click() helper does not fit here: it would wait for the end of the action before the
        // dialog could be filled in. The spy therefore spans the press, the dialog and the
        // confirmation.
        QSignalSpy done(m_screen.data(), &TimelineThreadScreen::actionFinished);
        child<QPushButton>(QStringLiteral("addRideButton"))->click();
        ui::Modal *dialog = m_h->modal(QStringLiteral("addRideDialog"));
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("pickupField"))->setText(pickup);
        dialog->findChild<ui::TextField *>(QStringLiteral("dropoffField"))->setText(u"Tasca"_qs);
        dialog->findChild<ui::TextField *>(QStringLiteral("costField"))->setText(cost);
        dialog->findChild<QPushButton *>(QStringLiteral("addRideConfirm"))->click();
        QVERIFY(done.wait());
        QCOMPARE(m_h->lastBody(QStringLiteral("POST /trips/7/timelines/5/rides")), Json::parse(body.toStdString()));
        // Looks only at the request right after the ride, which must refetch the posts; what
        // follows it is left open.
        QCOMPARE(m_h->sent().mid(1, 1), QStringList({posts()}));
    }

    // An amount or cost with no cents says so and sends nothing; the typed text stays.
    void amountWithoutCentsIsRefused_data()
    {
        QTest::addColumn<bool>("ride");
        QTest::addColumn<QString>("text");
        // This is 1e20, or 1e22 in cents, while a signed 64-bit integer ends near 9.2e18.
        QTest::newRow("post-too-large") << false << u"99999999999999999999"_qs;
        // Beyond the largest double, about 1.8e308. It must give the same message as the row
        // above, not the one for a missing amount.
        QTest::newRow("post-infinite") << false << u"1e400"_qs;
        QTest::newRow("ride-too-large") << true << u"99999999999999999999"_qs;
    }
    void amountWithoutCentsIsRefused()
    {
        QFETCH(bool, ride);
        QFETCH(QString, text);
        open(Json{{"id", 5}, {"is_event", true}}, fixture(QStringLiteral("eventposts.json")));
        m_h->transport->clear();
        if (ride) {
            child<QPushButton>(QStringLiteral("addRideButton"))->click();
            ui::Modal *dialog = m_h->modal(QStringLiteral("addRideDialog"));
            QVERIFY(dialog);
            dialog->findChild<ui::TextField *>(QStringLiteral("costField"))->setText(text);
            dialog->findChild<QPushButton *>(QStringLiteral("addRideConfirm"))->click();
            QTRY_COMPARE(m_h->messages, QStringList({u"That amount is too large to save."_qs}));
            // A refused cost leaves the dialog open for correction, so the ride action has not
            // ended at this point.
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->findChild<ui::TextField *>(QStringLiteral("costField"))->text(), text);
            // Started only after the refusal, because dismissing the dialog is what ends the
            // action. Waiting for that end lets the last check also show that closing the dialog
            // sends nothing.
            QSignalSpy done(m_screen.data(), &TimelineThreadScreen::actionFinished);
            dialog->dismiss();
            QVERIFY(done.wait());
        } else {
            setComposer(u"Boat"_qs, true, text, u"Boat"_qs);
            click(child<QPushButton>(QStringLiteral("postButton")));
            QTRY_COMPARE(m_h->messages, QStringList({u"That amount is too large to save."_qs}));
            QCOMPARE(child<ui::TextField>(QStringLiteral("amountField"))->text(), text);
        }
        QVERIFY(m_h->sent().isEmpty());
    }

    void emptyRideAndCancelledRide()
    {
        open(Json{{"id", 5}, {"is_event", true}}, fixture(QStringLiteral("eventposts.json")));
        // Cancel has to come first: the recorded requests are not cleared between the rounds, so a
        // ride sent earlier would make the check after the cancel fail.
        for (const bool confirm : {false, true}) {
            QSignalSpy done(m_screen.data(), &TimelineThreadScreen::actionFinished);
            child<QPushButton>(QStringLiteral("addRideButton"))->click();
            ui::Modal *dialog = m_h->modal(QStringLiteral("addRideDialog"));
            QVERIFY(dialog);
            dialog->findChild<QPushButton *>(confirm ? QStringLiteral("addRideConfirm") : QStringLiteral("cancelButton"))->click();
            QVERIFY(done.wait());
            QCOMPARE(m_h->sent().contains(u"POST /trips/7/timelines/5/rides"_qs), confirm);
        }
        // With the fields left blank only the mode goes out; places and cost are omitted instead
        // of being sent empty.
        QCOMPARE(m_h->lastBody(QStringLiteral("POST /trips/7/timelines/5/rides")), Json({{"mode", "rideshare"}}));
    }

    void joinToggleFollowsTheRecord()
    {
        open(Json{{"id", 5}, {"is_event", true}}, fixture(QStringLiteral("eventposts.json")));
        m_h->transport->clear();
        click(child<QPushButton>(QStringLiteral("joinButton")));
        // The fixture's record counts as joined, so the press has to undo it. Only the first two
        // requests are compared.
        QCOMPARE(m_h->sent().mid(0, 2), QStringList({u"DELETE /trips/7/timelines/5/join"_qs, posts()}));

        Json notJoined = fixture(QStringLiteral("eventposts.json"));
        // The text "true" instead of a boolean. It must count as not joined, so the next press
        // sends a POST and not a DELETE.
        notJoined["timeline"]["joined_by_me"] = "true";
        m_h->route(posts(), notJoined);
        m_screen->load();
        // Comes after load(), so that the request of that reload does not end up first in the
        // list.
        m_h->transport->clear();
        click(child<QPushButton>(QStringLiteral("joinButton")));
        QCOMPARE(m_h->sent().value(0), u"POST /trips/7/timelines/5/join"_qs);
        // A failed join ends quietly.
        m_h->route(QStringLiteral("POST /trips/7/timelines/5/join"), 500, Json{{"error", "No"}});
        m_h->transport->clear();
        click(child<QPushButton>(QStringLiteral("joinButton")));
        // The list holds the join request alone: a failed join must not refetch the posts either.
        QCOMPARE(m_h->sent(), QStringList({u"POST /trips/7/timelines/5/join"_qs}));
        QVERIFY(m_h->messages.isEmpty());
    }

    // A press while the request of the same action is on its way sends nothing more; once it has
    // ended, the next press sends again.
    void secondPressWhileRequestRunsIsIgnored_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        QTest::newRow("post") << u"postButton"_qs << u"POST /trips/7/timelines/5/posts"_qs;
        QTest::newRow("join") << u"joinButton"_qs << u"DELETE /trips/7/timelines/5/join"_qs;
        QTest::newRow("ride") << u"addRideButton"_qs << u"POST /trips/7/timelines/5/rides"_qs;
    }

    void secondPressWhileRequestRunsIsIgnored()
    {
        QFETCH(QString, button);
        QFETCH(QString, request);
        open(Json{{"id", 5}, {"is_event", true}}, fixture(QStringLiteral("eventposts.json")));
        // Needed by the "post" row only, since an empty composer sends nothing; the other rows
        // leave it unused.
        setComposer(u"Taxi home"_qs, true, u"12.50"_qs, u"Taxi"_qs);
        // One complete press. For a ride this includes confirming the dialog, as the request goes
        // out only then.
        const auto press = [&] {
            child<QPushButton>(button)->click();
            if (button != u"addRideButton"_qs)
                return;
            ui::Modal *dialog = m_h->modal(QStringLiteral("addRideDialog"));
            QVERIFY(dialog);
            dialog->findChild<QPushButton *>(QStringLiteral("addRideConfirm"))->click();
        };
        const auto sentCount = [&] { return m_h->sent().count(request); };

        m_h->transport->clear();
        // Held only after opening, so the first load has been answered and the action's own
        // request is the one left waiting.
        m_h->transport->hold();
        press();
        QTRY_COMPARE(sentCount(), 1);
        // A bare click instead of press(): during a running ride request not even the dialog may
        // open, and press() would fail for want of one.
        child<QPushButton>(button)->click();
        // Lets a wrongly queued second request get out before counting. A polling check would be
        // no use here, as the count is already 1.
        QCoreApplication::processEvents();
        QCOMPARE(sentCount(), 1);
        // Looks at visibility and not existence, because a dialog that was closed may not be
        // deleted yet.
        for (ui::Modal *modal : m_h->nav->findChildren<ui::Modal *>())
            QVERIFY(!modal->isVisible());

        QSignalSpy done(m_screen.data(), &TimelineThreadScreen::actionFinished);
        m_h->transport->release();
        if (done.isEmpty())
            QVERIFY(done.wait());
        QVERIFY(m_h->sent().contains(posts()));
        // A successful post empties the composer, so without new text the next press would have
        // nothing to send.
        if (button == u"postButton"_qs)
            setComposer(u"Again"_qs, false);
        press();
        QTRY_COMPARE(sentCount(), 2);
    }

    void deleteOwnPost()
    {
        open(Json{{"id", 5}}, fixture(QStringLiteral("eventposts.json")));
        m_h->transport->clear();
        // Finding the button by name is enough, because in this fixture just one of the two posts
        // has it. The 11 in the path is that post's id.
        click(child<QToolButton>(QStringLiteral("deletePostButton")));
        QCOMPARE(m_h->sent(), QStringList({u"DELETE /trips/7/timelines/5/posts/11"_qs, posts()}));
        QCOMPARE(m_h->reloads, 0);
    }

    void longThreadsMakeOnlyThePostsInView()
    {
        Json many = Json::array();
        // Ids start at 1 and rows at 0, so row 0 shows "Post 1" and row 1999 shows "Post 2000".
        for (int i = 1; i <= 2000; ++i)
            many.push_back(Json{{"id", i}, {"author_name", "Ana"}, {"body", "Post " + std::to_string(i)}});
        open(Json{{"id", 5}, {"title", "Chat"}}, Json{{"timeline", {{"id", 5}, {"title", "Chat"}}}, {"posts", many}});
        auto *list = child<ui::LongList>(QStringLiteral("postList"));
        QTRY_COMPARE(list->model()->rowCount(), 2000);
        QTRY_VERIFY(list->rowWidget(0));
        QVERIFY(list->madeRowCount() < 100);
        // Counts the cards under the whole screen, so cards built but kept outside the list's own
        // count would show up as a difference.
        QCOMPARE(m_screen->findChildren<QWidget *>(QStringLiteral("postCard")).size(), list->madeRowCount());
        QCOMPARE(texts(list->rowWidget(0), QStringLiteral("postBody")), QStringList({u"Post 1"_qs}));

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(list->rowWidget(1999));
        QVERIFY(!list->rowWidget(0));
        QVERIFY(list->madeRowCount() < 100);
        QCOMPARE(texts(list->rowWidget(1999), QStringLiteral("postBody")), QStringList({u"Post 2000"_qs}));

        // A reload in which one shown post changed makes only that post again.
        QPointer<QWidget> kept = list->rowWidget(1998);
        QPointer<QWidget> changed = list->rowWidget(1999);
        many[1999]["body"] = "Post 2000, edited";
        m_h->route(posts(), Json{{"timeline", {{"id", 5}, {"title", "Chat"}}}, {"posts", many}});
        QSignalSpy loaded(m_screen.data(), &TimelineThreadScreen::loadFinished);
        m_screen->load();
        // The load may finish inside load(), where a plain wait() would miss it and time out.
        QVERIFY(loaded.count() == 1 || loaded.wait());
        QCOMPARE(list->rowWidget(1998), kept.data());
        // Polled because the old card may be deleted a little later than the reload ends.
        QTRY_VERIFY(!changed);
        QCOMPARE(texts(list->rowWidget(1999), QStringLiteral("postBody")), QStringList({u"Post 2000, edited"_qs}));
    }

    void postsMadeWhileScrollingAreOnlyEverAsWideAsTheyAreShown_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("narrow") << 320;
        QTest::newRow("phone") << 480;
        QTest::newRow("wide") << 1100;
    }

    void postsMadeWhileScrollingAreOnlyEverAsWideAsTheyAreShown()
    {
        QFETCH(int, windowWidth);
        Json many = Json::array();
        // Mixes card shapes by number: each third text is long, each tenth post has a photo and
        // each fifteenth an expense. Post 30 has all of them, with an expense of 1280 cents.
        for (int i = 1; i <= 200; ++i) {
            Json post{{"id", i}, {"author_name", i % 2 ? "Ana Souza" : "Ben Ortiz"}, {"author_user_id", 1 + i % 2},
                      {"body", i % 3 ? "Short note " + std::to_string(i)
                                     : "A longer post that wraps over two or three lines at phone width " + std::to_string(i)}};
            if (i % 10 == 0)
                post["media"] = Json::array({Json{{"id", i}, {"name", "photo-" + std::to_string(i) + ".jpg"}, {"media_kind", "photo"}}});
            if (i % 15 == 0)
                post["expense"] = Json{{"amount_cents", 1250 + i}, {"payer_name", "Ana Souza"}};
            many.push_back(post);
        }
        m_h = std::make_unique<Harness>(fixture(QStringLiteral("graph.json")));
        // Sized before the screen exists, so that no card is first laid out at another width. That
        // is why open(), which builds its own harness, is not used.
        m_h->nav->resize(windowWidth, 800);
        m_h->route(posts(), Json{{"timeline", {{"id", 5}, {"title", "Chat"}}}, {"posts", many}});
        m_screen = new TimelineThreadScreen(m_h->context(), Json{{"id", 5}, {"title", "Chat"}});
        m_h->nav->open(m_screen);
        auto *list = child<ui::LongList>(QStringLiteral("postList"));
        QTRY_VERIFY(list->rowWidget(0));

        // Each new card and each of its texts get one width only: the one the list shows it at.
        const QString failure = widthsGivenWhileScrolling(list, QStringLiteral("postCard"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void postsShownAgainShowTheirPostAsNewCardsDo()
    {
        Json many = Json::array();
        // The shapes go by 2, 3, 5 and 7, so their combinations repeat after 210 posts and 240
        // include each mix. Post 210, for one, is the user's own, has no text, and carries a video
        // and an expense of 21000 cents.
        for (int i = 1; i <= 240; ++i) {
            Json post{{"id", i}, {"author_name", "Member " + std::to_string(i)},
                      {"created_at", "2025-07-" + std::to_string(10 + i % 20) + "T10:00:00"}};
            // Shapes mix: the user's own posts, posts with no text, with photos and with expenses.
            if (i % 2 == 0)
                post["author_user_id"] = 1;
            if (i % 3 != 0)
                post["body"] = "Post " + std::to_string(i) + (i % 4 == 0 ? " with a text long enough to wrap onto a second line" : "");
            if (i % 5 == 0)
                post["media"] = Json::array({Json{{"id", 9000 + i}, {"name", "photo" + std::to_string(i) + ".jpg"},
                                                  {"media_kind", i % 10 == 0 ? "video" : "photo"}}});
            if (i % 7 == 0)
                post["expense"] = Json{{"amount_cents", 100 * i}, {"payer_name", "Payer " + std::to_string(i)}};
            many.push_back(post);
        }
        const Json reply{{"timeline", {{"id", 5}, {"title", "Chat"}}}, {"posts", many}};
        open(Json{{"id", 5}, {"title", "Chat"}}, reply);
        auto *list = child<ui::LongList>(QStringLiteral("postList"));
        QTRY_VERIFY(list->rowWidget(0));
        const QString failure = rowreuse::reuseFailure(list, 100, 2);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // The delete button of a card shown again deletes the post it shows now.
        open(Json{{"id", 5}, {"title", "Chat"}}, reply);
        list = child<ui::LongList>(QStringLiteral("postList"));
        QTRY_VERIFY(list->rowWidget(0));
        // Only the user's own posts carry the button, so the search is limited to cards that have
        // one. A negative result means no such row was found.
        const int row = rowreuse::reboundRowInView(list, rowreuse::page(list, false), [](QWidget *card) {
            return card->findChild<QToolButton *>(QStringLiteral("deletePostButton")) != nullptr;
        });
        QVERIFY(row >= 0);
        m_h->transport->clear();
        click(list->rowWidget(row)->findChild<QToolButton *>(QStringLiteral("deletePostButton")));
        // The post's id is its row plus one: row 41 must delete post 42. A card still tied to the
        // post it showed earlier would send another number.
        QCOMPARE(m_h->sent().value(0), u"DELETE /trips/7/timelines/5/posts/%1"_qs.arg(row + 1));
    }

    void savingPhotos()
    {
        open(Json{{"id", 5}}, fixture(QStringLiteral("eventposts.json")));
        const QList<QPushButton *> saves = m_screen->findChildren<QPushButton *>(QStringLiteral("saveMediaButton"));
        QCOMPARE(saves.size(), 2);
        // A server photo with no device side to take it.
        click(saves[0]);
        QVERIFY(m_h->sent().contains(u"GET /trips/7/timelines/5/media/91"_qs));
        // Messages pile up through this test, so each step checks its own position; value() gives
        // an empty string as long as that position is not filled.
        QTRY_COMPARE(m_h->messages.value(0), u"Saving to the trip album isn’t available here — use Share instead."_qs);
        // A cloud photo without a record name.
        click(saves[1]);
        QTRY_COMPARE(m_h->messages.value(1), u"Couldn’t fetch this from iCloud on this device."_qs);

        // A device side that saves it.
        engine::MethodChannel device(QStringLiteral("travel/device"), m_h->messenger);
        QList<engine::MethodCall> calls;
        device.setMethodCallHandler([&calls](const engine::MethodCall &call, const engine::MethodResult &result) {
            calls.append(call);
            result.success(engine::Value(true));
        });
        click(saves[0]);
        QTRY_COMPARE(m_h->messages.value(2), u"Saved into your “Lisbon & Porto” Photos album."_qs);
        QCOMPARE(calls.size(), 1);
        // The handler holds a reference to the local list of calls, which is destroyed before the
        // channel, so it is taken off while both still exist.
        device.setMethodCallHandler(nullptr);

        // A failed download says nothing.
        m_h->route(QStringLiteral("GET /trips/7/timelines/5/media/91"), 404, Json{{"error", "Gone"}});
        // With the download failing there must be no fourth message, neither shown nor still
        // waiting in the snack bar queue.
        click(saves[0]);
        QCOMPARE(m_h->nav->snackBars()->pendingCount(), 0);
        QCOMPARE(m_h->messages.size(), 3);
    }
};

// Supplies main() with the application object that widgets need. As the class with Q_OBJECT lives
// in this .cpp, the generated moc file has to be included after it.
QTEST_MAIN(TimelineThreadTest)
#include "tst_timelinethread.moc"
