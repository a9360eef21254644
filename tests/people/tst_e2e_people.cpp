// The owner's road through the members panel and the sharing screen against the development
// server's seeded demo trip: the seeded invitation, creating and revoking one, and a sharing
// switch that the server keeps.

#include "app/core/networktransport.h"
#include "app/screens/people/peoplepanel.h"
#include "app/screens/sharing/sharingscreen.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripshell.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/navigator.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"
#include "tests/hub/hubtest.h"
#include "tests/support/devserverprocess.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

// In milliseconds, the unit QTRY macros and QSignalSpy::wait take. It is an upper limit for a real
// server and real network calls; a condition that holds earlier ends the wait at once.
constexpr int kWait = 30000;

// The titles of the pending invitation blocks and the finished lines, in creation order.
QStringList inviteTexts(QWidget *panel)
{
    // Replaced rows stay children of the panel until their deferred delete is delivered, and
    // findChildren would list them beside their successors. Every poll of a QTRY macro calls this
    // function, so each one flushes first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    // The digits at the end keep inviteTitle, inviteCode and inviteMessage out: invite0 and
    // finishedInvite1 match, inviteCode does not.
    for (auto *w : panel->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^(invite|finishedInvite)\\d+$")))) {
        // The two kinds differ in build: a finished line is itself a label, a pending block is a
        // container whose inviteTitle label holds the text.
        if (auto *line = qobject_cast<QLabel *>(w))
            out.append(line->text());
        else
            out.append(w->findChild<QLabel *>(QStringLiteral("inviteTitle"))->text());
    }
    return out;
}

} // namespace

// Runs one long scenario in which each step builds on the state the server kept from the step
// before, so the steps can't be reordered. Results are checked twice where it matters: in the
// widgets, and by asking the server through the same session.
class EndToEndPeopleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any widget exists. Test mode points QStandardPaths at separate locations,
    // so a run leaves the user's own settings and data alone.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        applyTheme(*qApp, buildTheme());
    }

    void ownerInvitesRevokesAndSwitchesASection()
    {
        // Declared first and so destroyed last: the navigator and the session below are gone
        // before the server object is.
        DevServerProcess server;
        QString failure;
        // The password given to the seeding is the one the sign-in below uses; the two must stay
        // equal.
        QVERIFY2(server.start({.seed = true, .seedPassword = QStringLiteral("demo pass 1")}, &failure),
                 qPrintable(failure));
        // Must come before the transport is constructed, so that the certificate path is in the
        // environment from the transport's start.
        qputenv("ROAMWELL_CA_CERT", server.certificate.toLocal8Bit());
        // The session gets a plain pointer to this store, so the store has to be declared before
        // it and outlive it.
        MemoryPreferenceStore prefs;
        Session session(std::make_unique<ApiClient>(std::make_shared<NetworkTransport>(), server.host),
                        std::make_shared<MemorySecureStore>(), &prefs);
        QVERIFY(runTask(session.signIn(QStringLiteral("demo@roamwell.test"), QStringLiteral("demo pass 1"))).value);
        const auto trips = runTask(session.api().trips());
        // Exactly one trip is expected, which is what makes taking the first entry below
        // unambiguous.
        QVERIFY(trips.value && trips.value->size() == 1);
        const qint64 tripId = *pickInt(trips.value->at(0), {"id"});

        ui::Navigator nav;
        nav.resize(430, 932);
        nav.setHome(new QWidget);
        nav.show();
        auto *hub = new TripShell(session, tripId);
        nav.open(hub);
        QTRY_VERIFY_WITH_TIMEOUT(hub->hasGraph(), kWait);
        auto *panel = hub->findChild<PeoplePanel *>(QStringLiteral("peoplePanel"));
        QVERIFY(panel);
        QTRY_COMPARE_WITH_TIMEOUT(inviteTexts(panel), QStringList{u"alex@roamwell.test — Viewer"_qs}, kWait);

        // A new invitation: the server's code and link show in its block.
        panel->findChild<ui::TextField *>(QStringLiteral("inviteEmailField"))->setText(u" kim@roamwell.test "_qs);
        // The spy has to exist before the click, or a quick reload could finish unseen. The hub's
        // reload is one of the steps that follow a successful create.
        QSignalSpy reloaded(hub, &TripShell::loadFinished);
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("createInviteButton")), Qt::LeftButton);
        QVERIFY(reloaded.wait(kWait));
        // The wait above ends with the trip, while the list of invitations may still be on its
        // way, hence another timed check. The spaces typed around the address are gone, and the
        // untouched role box gives Contributor.
        QTRY_COMPARE_WITH_TIMEOUT(inviteTexts(panel),
                                  (QStringList{u"alex@roamwell.test — Viewer"_qs, u"kim@roamwell.test — Contributor"_qs}), kWait);
        const auto invites = runTask(session.api().listInvites(tripId));
        QVERIFY(invites.value && invites.value->size() == 2);
        // Entry 1 of the server's list is the block named invite1: both count from zero in
        // creation order.
        const QString code = *pickStr(invites.value->at(1), {"code"});
        auto *kim = panel->findChild<QWidget *>(QStringLiteral("invite1"));
        QCOMPARE(kim->findChild<QLabel *>(QStringLiteral("inviteCode"))->text(), code);
        // The code is joined in unescaped here. That equals the panel's link only as long as the
        // server's codes hold no characters that a URL query must encode.
        QCOMPARE(kim->findChild<QLabel *>(QStringLiteral("inviteLink"))->text(),
                 QStringLiteral("https://") + server.host + QStringLiteral("/travel/join?code=") + code);

        // Revoked: it moves to the finished lines.
        QTest::mouseClick(kim->findChild<QPushButton *>(QStringLiteral("revokeButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(inviteTexts(panel),
                                  (QStringList{u"alex@roamwell.test — Viewer"_qs, u"kim@roamwell.test — invite revoked"_qs}),
                                  kWait);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("inviteMessage"))->text(),
                 QStringLiteral("Invite for kim@roamwell.test revoked — its code no longer works."));

        // The sharing screen shows what the server keeps and changes it.
        auto *sharing = createSharingScreen(hub->context());
        nav.open(sharing);
        auto *loader = sharing->findChild<ui::LoadSwitch *>(QStringLiteral("sharingLoader"));
        // The switches hold their saved values only after the first load, so nothing is read or
        // clicked before it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!loader->isLoading(), kWait);
        auto *inventory = sharing->findChild<ui::SwitchRow *>(QStringLiteral("share_inventory"));
        QVERIFY(!inventory->isChecked());
        QTest::mouseClick(inventory->switchButton(), Qt::LeftButton);
        // Checked without waiting: the switch moves on the click, before the server has answered.
        QVERIFY(inventory->isChecked());
        // The switch can't show whether the change was stored, so the server is asked again on
        // every poll. A failed reply or a missing record counts as not yet and leads to another
        // try.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto reply = runTask(session.api().mySharing(tripId));
                if (!reply.value)
                    return false;
                for (const Json &record : asMapList((*reply.value)["preferences"])) {
                    if (pickStr(record, {"section"}).value_or(QString()) == u"inventory"_qs)
                        return record.value("shared", false) == true;
                }
                return false;
            }(),
            kWait);
        // A refused change would have moved the switch back by now, so this shows that screen and
        // server agree.
        QVERIFY(inventory->isChecked());
    }
};

QTEST_MAIN(EndToEndPeopleTest)
#include "tst_e2e_people.moc"
