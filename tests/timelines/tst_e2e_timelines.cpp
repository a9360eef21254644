// A member's road through the timelines against the development server's demo trip: a new
// event timeline opens its thread, a post with an "I paid" expense shows the server's booking,
// joining flips the join button and a ride shows on the event card.

#include "app/core/networktransport.h"
#include "app/screens/timelines/timelinesscreen.h"
#include "app/screens/timelines/timelinethreadscreen.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripshell.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/chip.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"
#include "tests/hub/hubtest.h"
#include "tests/support/devserverprocess.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace {

// Milliseconds allowed for a step that depends on the server process. The waits poll and end as
// soon as their condition holds, so the high limit costs time only when a step fails.
constexpr int kWait = 30000;

// Polls by object name while the event loop runs, since a dialog may be built or shown some time
// after the click that asks for it. Gives null when it is not visible within qWaitFor's default of
// five seconds, even if a hidden one was found, so callers check the pointer before using it.
ui::Modal *shownModal(QWidget *root, const QString &name)
{
    ui::Modal *found = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        found = root->findChild<ui::Modal *>(name);
        return found && found->isVisible();
    });
    return shown ? found : nullptr;
}

// Collects the text of every label with that name below the root, so comparing the result with a
// one-element list also proves that there is no second such label.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        out.append(label->text());
    return out;
}

} // namespace

// One long scenario instead of separate slots: each step builds on what the step before left on
// the server and in the open screens, so the steps cannot be reordered or run alone.
class EndToEndTimelinesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to its test locations, which keeps anything stored through it away
        // from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        applyTheme(*qApp, buildTheme());
    }

    void eventPostJoinAndRide()
    {
        // Declared first and so destroyed last: the navigator and the session are gone before the
        // server object goes.
        DevServerProcess server;
        QString failure;
        QVERIFY2(server.start({.seed = true, .seedPassword = QStringLiteral("demo pass 1")}, &failure),
                 qPrintable(failure));
        // Set before the transport is made, so the value is in place whether it is read on
        // construction or at the first request.
        qputenv("ROAMWELL_CA_CERT", server.certificate.toLocal8Bit());
        // The session gets the address of this store, so the store has to be declared before it
        // and outlive it.
        MemoryPreferenceStore prefs;
        Session session(std::make_unique<ApiClient>(std::make_shared<NetworkTransport>(), server.host),
                        std::make_shared<MemorySecureStore>(), &prefs);
        QVERIFY(runTask(session.signIn(QStringLiteral("demo@roamwell.test"), QStringLiteral("demo pass 1"))).value);
        const auto trips = runTask(session.api().trips());
        // A failed request leaves no value, so that is checked before the size. The seeded member
        // must have exactly one trip, which makes index 0 unambiguous.
        QVERIFY(trips.value && trips.value->size() == 1);
        const qint64 tripId = *pickInt(trips.value->at(0), {"id"});

        ui::Navigator nav;
        nav.resize(430, 932);
        nav.setHome(new QWidget);
        nav.show();
        auto *hub = new TripShell(session, tripId);
        nav.open(hub);
        // The timelines screen takes its context from the hub, so the trip graph has to be there
        // before the screen is made.
        QTRY_VERIFY_WITH_TIMEOUT(hub->hasGraph(), kWait);
        // The factory's result is cast to reach the screen's own methods; the cast gives null if
        // it made some other page.
        auto *screen = qobject_cast<TimelinesScreen *>(createTimelinesScreen(hub->context()));
        QVERIFY(screen);
        nav.open(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), kWait);
        // Remembered so that the later check asks for growth by one and does not depend on how
        // many timelines are seeded.
        const int before = int(screen->shownList().size());

        // A new event: the thread opens on it.
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("newTimelineButton")), Qt::LeftButton);
        ui::Modal *dialog = shownModal(&nav, QStringLiteral("newTimelineDialog"));
        QVERIFY(dialog);
        dialog->findChild<ui::TextField *>(QStringLiteral("titleField"))->setText(u"Dinner Tuesday"_qs);
        dialog->findChild<ui::SwitchRow *>(QStringLiteral("eventSwitch"))->setChecked(true);
        dialog->findChild<ui::TextField *>(QStringLiteral("placeField"))->setText(u"Tasca do Chico"_qs);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
        TimelineThreadScreen *thread = nullptr;
        // The cast gives null while another page is on top, so the assignment inside the condition
        // is repeated until the thread is current, and then keeps its pointer.
        QTRY_VERIFY_WITH_TIMEOUT((thread = qobject_cast<TimelineThreadScreen *>(nav.currentPage())), kWait);
        // Compared without waiting: the list must already hold the new timeline by the time its
        // thread is on top.
        QCOMPARE(int(screen->shownList().size()), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(thread->findChild<QLabel *>(QStringLiteral("noPosts")), kWait);
        QCOMPARE(thread->title(), u"Dinner Tuesday"_qs);
        QCOMPARE(labelTexts(thread, QStringLiteral("eventJoined")), QStringList{u"Nobody has joined yet."_qs});

        // "I paid": the server books the expense and the post shows it.
        thread->findChild<QPlainTextEdit *>(QStringLiteral("composerText"))->setPlainText(u"Dinner's on me"_qs);
        thread->findChild<QToolButton *>(QStringLiteral("expenseToggle"))->click();
        thread->findChild<ui::TextField *>(QStringLiteral("amountField"))->setText(u"12.5"_qs);
        thread->findChild<ui::TextField *>(QStringLiteral("whatField"))->setText(u"Dinner"_qs);
        // Attached before the click, so a trip reload that finishes while the chip is still being
        // waited for is counted too.
        QSignalSpy reloaded(hub, &TripShell::loadFinished);
        thread->findChild<QPushButton *>(QStringLiteral("postButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(thread->findChild<ui::Chip *>(QStringLiteral("expenseChip")), kWait);
        // The typed 12.5 comes back with two decimals as $12.50. The comparison stops before the
        // payer's name, which is left open.
        QVERIFY(thread->findChild<ui::Chip *>(QStringLiteral("expenseChip"))->text().startsWith(u"$12.50 • paid by "_qs));
        QCOMPARE(labelTexts(thread, QStringLiteral("postBody")), QStringList{u"Dinner's on me"_qs});
        QVERIFY(thread->findChild<QToolButton *>(QStringLiteral("deletePostButton")));
        QVERIFY(!thread->expenseMode());
        // The count comes first because wait() sees only signals emitted while it runs; a reload
        // that had already finished would otherwise end in a timeout.
        QVERIFY(reloaded.count() > 0 || reloaded.wait(kWait));

        // Joining flips the button; a ride shows on the card.
        thread->findChild<QPushButton *>(QStringLiteral("joinButton"))->click();
        // The button is looked up again on every try, so the check holds even if the card is
        // rebuilt and the clicked button replaced.
        QTRY_COMPARE_WITH_TIMEOUT(thread->findChild<QPushButton *>(QStringLiteral("joinButton"))->text(),
                                  u"You’re coming — tap to undo"_qs, kWait);
        thread->findChild<QPushButton *>(QStringLiteral("addRideButton"))->click();
        ui::Modal *ride = shownModal(&nav, QStringLiteral("addRideDialog"));
        QVERIFY(ride);
        ride->findChild<ui::TextField *>(QStringLiteral("pickupField"))->setText(u"Hotel"_qs);
        ride->findChild<ui::TextField *>(QStringLiteral("dropoffField"))->setText(u"Tasca"_qs);
        ride->findChild<ui::TextField *>(QStringLiteral("costField"))->setText(u"9"_qs);
        ride->findChild<QPushButton *>(QStringLiteral("addRideConfirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(labelTexts(thread, QStringLiteral("rowTitle")).contains(u"Hotel → Tasca"_qs), kWait);
    }
};

QTEST_MAIN(EndToEndTimelinesTest)
#include "tst_e2e_timelines.moc"
