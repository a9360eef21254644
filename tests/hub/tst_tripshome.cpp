// The trips list: its load states, the cards' texts, opening a hub, and creating a trip through
// the new-trip dialog.

#include "app/core/testing/recordingtransport.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/shared/elidedlabel.h"
#include "app/screens/trip/tripshell.h"
#include "app/screens/tripshome/tripshomescreen.h"
#include "app/theme.h"
#include "hubtest.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/textfield.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Collects the labels with this object name anywhere below root. For an elided label it takes the
// full text, since text() may hold the version cut to the label's width. A card without such a
// label adds no entry, so the list can be shorter than the list of cards.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (auto *label : root->findChildren<QLabel *>(name)) {
        const auto *elided = qobject_cast<ElidedLabel *>(label);
        out.append(elided ? elided->fullText() : label->text());
    }
    return out;
}

} // namespace

// Runs the trips list as the navigator's home page against a transport that holds requests back.
// By the end of init() the first list request is waiting at index 0, and a test begins by
// answering it. The dialogs are then worked through clicks on named widgets, and the outcome is
// read from the cards, from the waiting requests or from the message bar.
class TripsHomeTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<GatedTransport> m_transport;
    std::unique_ptr<TestSession> m_session;
    ui::Navigator *m_nav = nullptr;
    // Not deleted by cleanup() itself: it is the navigator's home page and goes with it. init()
    // sets it anew for each test.
    TripsHomeScreen *m_screen = nullptr;

    // Answers one waiting request and waits up to five seconds for the list to finish loading,
    // with success or failure. It suits list requests; the answer to a create request goes to the
    // transport directly, as no list load ends with it.
    bool answer(int index, int status, const QByteArray &body)
    {
        QSignalSpy done(m_screen, &TripsHomeScreen::loadFinished);
        m_transport->answer(index, status, body);
        return done.wait(5000);
    }

    // Looked up at each call, so the result reflects the latest load.
    QList<QWidget *> cards() const { return m_screen->findChildren<QWidget *>(QStringLiteral("tripCard")); }

    // Opens the new-trip dialog and returns it once it shows.
    ui::Modal *openDialog()
    {
        QTest::mouseClick(m_screen->findChild<QPushButton *>(QStringLiteral("newTripButton")), Qt::LeftButton);
        ui::Modal *dialog = nullptr;
        // The dialog is searched from the window, not from the screen, and has to be visible as
        // well as present. If it does not show in time, the caller gets null even though a hidden
        // dialog may have been found.
        const bool shown = QTest::qWaitFor([&] {
            dialog = m_screen->window()->findChild<ui::Modal *>(QStringLiteral("newTripDialog"));
            return dialog && dialog->isVisible();
        });
        return shown ? dialog : nullptr;
    }

    // Sets the start date through the calendar, as a user would. It returns nothing because the
    // checking macros leave a function through a plain return.
    void pickDate(ui::Modal *dialog, const QDate &date)
    {
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("startDateRow")), Qt::LeftButton);
        ui::Modal *picker = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            picker = m_screen->window()->findChild<ui::Modal *>(QStringLiteral("datePicker"));
            return picker && picker->isVisible();
        }));
        auto *calendar = picker->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2035, 1, 1));
        // The calendar opens on "today", which init() fixes at this date.
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 17));
        calendar->setSelectedDate(date);
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("startDateText"));
        // The row's text changes once the picker's result has come back through the event loop,
        // hence the retry. The English locale keeps the month name independent of the machine:
        // March 9, 2027 reads "Starts Mar 9, 2027".
        QTRY_COMPARE(text->text(), QStringLiteral("Starts ") + QLocale(QLocale::English).toString(date, u"MMM d, yyyy"_qs));
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void init()
    {
        m_transport = std::make_shared<GatedTransport>();
        m_session = std::make_unique<TestSession>(m_transport);
        QVERIFY(signInAs(**m_session, *m_transport, 1, QStringLiteral("Ana Souza")));
        m_nav = new ui::Navigator;
        m_nav->resize(420, 800);
        // Shortened so that messages do not stay up for their usual time during the tests.
        m_nav->snackBars()->setStandardDuration(std::chrono::milliseconds(50));
        m_screen = new TripsHomeScreen(**m_session);
        // A fixed day makes the picker's initial selection predictable. It is set before the
        // screen is shown and before a dialog can ask for it.
        m_screen->setToday([] { return QDate(2026, 12, 17); });
        m_nav->setHome(m_screen);
        m_nav->show();
        // The tests check isVisible() and send mouse clicks, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(m_nav));
    }

    void cleanup()
    {
        // The screen holds a reference to the session, so the navigator and its pages are deleted
        // before the session is released.
        delete m_nav;
        m_session.reset();
    }

    void cardsShowTheServersRecords()
    {
        QCOMPARE(m_screen->title(), QStringLiteral("My Trips"));
        QVERIFY(m_screen->isLoading());
        QVERIFY(m_screen->findChild<QWidget *>(QStringLiteral("loadingSpinner"))->isVisible());
        QCOMPARE(m_transport->pendingRequest(0).url.path(), QStringLiteral("/travel/api/v1/trips"));
        // Six entries, of which the string and the number are skipped, leaving four cards. The
        // records differ in what they lack: a name, a start date, an end date or a count. The
        // third trip gives its count under another key and as a string, and it is still read as 3.
        const Json trips = Json::parse(R"({"trips": [
            {"id": 3, "name": "Lisbon", "start_date": "2027-06-05", "end_date": "2027-06-12", "location_count": 3},
            "not a trip", 42,
            {"id": 4, "end_date": "2027-06-12", "location_count": 0},
            {"id": 5, "name": "Open end", "start_date": "2027-08-01", "locationCount": "3"},
            {"id": 6, "name": "<b>No count</b>", "start_date": "2027-09-01", "end_date": "2027-09-02"}
        ]})");
        QVERIFY(answer(0, 200, bodyOf(trips)));
        QCOMPARE(cards().size(), 4);
        QCOMPARE(labelTexts(m_screen, QStringLiteral("tripName")),
                 (QStringList{u"Lisbon"_qs, u"Untitled trip"_qs, u"Open end"_qs, u"<b>No count</b>"_qs}));
        // Server text is never read as markup.
        QCOMPARE(cards().at(3)->findChild<QLabel *>(QStringLiteral("tripName"))->textFormat(), Qt::PlainText);
        // The start date decides: without it the text is "Dates not set", even though that record
        // has an end date. With a start but no end, a dash stands for the end.
        QCOMPARE(labelTexts(m_screen, QStringLiteral("tripDates")),
                 (QStringList{u"Jun 5, 2027 → Jun 12, 2027"_qs, u"Dates not set"_qs, u"Aug 1, 2027 → —"_qs,
                              u"Sep 1, 2027 → Sep 2, 2027"_qs}));
        // Three texts for four cards. A count of 0 is shown as "0 stop(s)", while a missing count
        // leaves the label out, as the next check confirms for the last card.
        QCOMPARE(labelTexts(m_screen, QStringLiteral("tripStops")),
                 (QStringList{u"3 stop(s)"_qs, u"0 stop(s)"_qs, u"3 stop(s)"_qs}));
        QCOMPARE(cards().at(3)->findChild<QLabel *>(QStringLiteral("tripStops")), nullptr);

        // A card opens that trip's hub under the route the "Trip home" buttons return to.
        QTest::mouseClick(cards().at(2), Qt::LeftButton);
        auto *hub = qobject_cast<TripShell *>(m_nav->currentPage());
        QVERIFY(hub);
        // The third card is the fifth entry of the answer, because the skipped entries take up no
        // card position. The id must come from the record itself.
        QCOMPARE(hub->tripId(), qint64(5));
        QCOMPARE(m_nav->currentRouteName(), QString(kTripHomeRoute));
        QCOMPARE(m_transport->pendingRequest(0).url.path(), QStringLiteral("/travel/api/v1/trips/5"));
    }

    // A long name is cut with an ellipsis and the card stays inside the window.
    void longTripNameElides()
    {
        const QString longName = QStringLiteral("The very long family reunion road trip along the whole Atlantic "
                                                "coast and back again");
        QVERIFY(answer(0, 200, bodyOf(Json{{"trips", Json::array({Json{{"id", 3}, {"name", longName.toStdString()}}})}})));
        QCOMPARE(cards().size(), 1);
        // Gives the new card's layout a chance to run before its position is measured.
        QCoreApplication::processEvents();
        QWidget *card = cards().first();
        QTRY_VERIFY(card->isVisible());
        const QRect inWindow(card->mapTo(m_nav, QPoint(0, 0)), card->size());
        // right() is the last column inside the rectangle, so in a window 420 wide it may be 419
        // at most.
        QVERIFY2(inWindow.right() < m_nav->width(), "the card ends inside the window");
        auto *name = card->findChild<ElidedLabel *>(QStringLiteral("tripName"));
        QVERIFY(name);
        // The cut text appears once the label has its final width, so this is retried. The full
        // name stays available through fullText().
        QTRY_VERIFY(name->text().endsWith(u'…'));
        QCOMPARE(name->fullText(), longName);
    }

    void emptyAndFailedLists()
    {
        QVERIFY(answer(0, 200, R"({"trips": []})"));
        QCOMPARE(labelTexts(m_screen, QStringLiteral("noTripsText")), QStringList{u"No trips yet — create your first!"_qs});

        // A refresh shows the spinner until it ends, then the failure with "Retry".
        m_screen->refresh();
        // The spinner returns even though a list was loaded before, unlike the hub, which keeps
        // its content during a reload.
        QVERIFY(m_screen->isLoading());
        QVERIFY(answer(0, 503, R"({"error":"Maintenance until noon"})"));
        QCOMPARE(labelTexts(m_screen, QStringLiteral("tripsError")), QStringList{u"Maintenance until noon"_qs});
        auto *retry = m_screen->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry && retry->isVisible());
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(m_transport->pendingCount(), 1);
        QVERIFY(answer(0, 200, R"({"trips": [{"id": 1, "name": "Back"}]})"));
        QCOMPARE(cards().size(), 1);
        // A successful load clears the error left by the failed one.
        QVERIFY(!m_screen->error());
    }

    // The last column is the exact body of the request, and an empty one means that no request may
    // be sent. Names are trimmed, so "  Porto weekend " is sent as "Porto weekend" and three
    // spaces count as no name. An invalid date leaves both date fields out; a picked one is sent
    // as both start and end, making a one-day trip.
    void createTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("blank-name-sends-nothing") << QStringLiteral("   ") << QDate() << QByteArray();
        QTest::newRow("name-only") << QStringLiteral("  Porto weekend ") << QDate() << QByteArray(R"({"name":"Porto weekend"})");
        QTest::newRow("name-and-date") << QStringLiteral("Azores") << QDate(2027, 3, 9)
                                       << QByteArray(R"({"name":"Azores","start_date":"2027-03-09","end_date":"2027-03-09"})");
    }

    void createTrip()
    {
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QFETCH(QByteArray, body);
        QVERIFY(answer(0, 200, R"({"trips": []})"));

        auto *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("startDateText"))->text(), QStringLiteral("Pick a start date"));
        dialog->findChild<ui::TextField *>(QStringLiteral("tripNameField"))->setText(name);
        if (date.isValid())
            pickDate(dialog, date);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);

        if (body.isEmpty()) {
            // A blank name still closes the dialog, so its disappearance marks the point from
            // which the absence of a request can be checked.
            QTRY_VERIFY(!m_screen->window()->findChild<ui::Modal *>(QStringLiteral("newTripDialog")));
            QCOMPARE(m_transport->pendingCount(), 0);
            // The waiting list shows just what is unanswered, so the recorded requests are gone
            // through as well: on the trips path nothing but GET may appear.
            for (const HttpRequest &request : m_transport->requests())
                QVERIFY(!request.url.path().endsWith(QStringLiteral("/trips")) || request.method == "GET");
            return;
        }
        QTRY_COMPARE(m_transport->pendingCount(), 1);
        const HttpRequest post = m_transport->pendingRequest(0);
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.url.path(), QStringLiteral("/travel/api/v1/trips"));
        // Compared byte for byte, so the order of the keys and the lack of spaces count too.
        QCOMPARE(post.body, body);
        // Sent through the transport and not through answer(), because the list's loadFinished
        // comes after the reload that this answer sets off.
        m_transport->answer(0, 201, R"({"trip": {"id": 9}})");

        // Then the list loads again, through the spinner.
        QTRY_COMPARE(m_transport->pendingCount(), 1);
        // Creating and listing share one path; the method tells the two requests apart.
        QCOMPARE(m_transport->pendingRequest(0).method, QByteArray("GET"));
        QVERIFY(m_screen->isLoading());
        QVERIFY(answer(0, 200, R"({"trips": [{"id": 9, "name": "New"}]})"));
        QCOMPARE(cards().size(), 1);
    }

    void cancelSendsNothingAndFailedCreateSaysWhy()
    {
        QVERIFY(answer(0, 200, R"({"trips": [{"id": 1, "name": "Kept"}]})"));
        auto *dialog = openDialog();
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("tripNameField"))->setText(QStringLiteral("Nope"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        // The old dialog must be gone before the next one opens, since openDialog() searches by
        // name and could otherwise return the cancelled one.
        QTRY_VERIFY(!m_screen->window()->findChild<ui::Modal *>(QStringLiteral("newTripDialog")));
        QCOMPARE(m_transport->pendingCount(), 0);

        dialog = openDialog();
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("tripNameField"))->setText(QStringLiteral("Duplicate"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        QTRY_COMPARE(m_transport->pendingCount(), 1);
        // Connected before the answer is given, so that the message it causes is caught.
        QSignalSpy shown(m_nav->snackBars(), &ui::SnackBarHost::messageShown);
        m_transport->answer(0, 409, R"({"error":"A trip with that name exists"})");
        QVERIFY(shown.wait(5000));
        // The signal's first argument is the message text, here the server's own "error" field.
        QCOMPARE(shown.first().first().toString(), QStringLiteral("A trip with that name exists"));
        // No reload after a failed create; the list stays.
        QCOMPARE(m_transport->pendingCount(), 0);
        QCOMPARE(cards().size(), 1);
    }
};

// Provides main() with an application object for the widgets; the moc include below belongs to the
// Q_OBJECT class defined in this source file.
QTEST_MAIN(TripsHomeTest)
#include "tst_tripshome.moc"
