// The sharing settings screen: its two loads in turn, the switches and members it shows, the
// error card of a failed load, switch changes that move at once and undo on failure, and the
// invitation form.

#include "app/screens/sharing/sharingscreen.h"
#include "app/screens/trip/tilescreens.h"
#include "peopletest.h"
#include "platform/ui/card.h"
#include "platform/ui/chip.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"
#include "tests/widgets/widgettest.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace peopletest;

namespace {

// The keys have routeOf's form, so the same constants serve to set answers, hold routes and check
// the log.
const QString kSharing = QStringLiteral("GET /trips/7/sharing");
const QString kMembers = QStringLiteral("GET /trips/7/members");
const QString kSetSharing = QStringLiteral("POST /trips/7/sharing");
const QString kInvite = QStringLiteral("POST /trips/7/invites");

// One full record, one with nothing but an id, and one entry that is no record at all. They cover
// the plain case, the fallback texts and the dropping of entries that can't be read.
Json serverMembers()
{
    return Json{{"members",
                 {{{"user_id", 1}, {"display_name", "Ana Souza"}, {"email", "ana@example.test"}, {"role", "owner"}},
                  {{"user_id", 9}},
                  "not a member"}}};
}

} // namespace

// Each test opens the screen through the navigator, which starts the loads, and then reads the
// widgets by object name. Routes that are not held are answered during the call, so the screen is
// often fully loaded when open() returns. A test that looks at a state in between has to hold the
// route before opening.
class SharingScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    std::unique_ptr<widgettest::Window> m_window;
    // Turns null when the navigator deletes the closed screen, which the last test checks.
    QPointer<SharingScreen> m_screen;

    SharingScreen *open(const Json &graph = fixture(QStringLiteral("trip.json")))
    {
        // The screen starts from this graph, whose members it can show before the server has sent
        // its own list.
        auto *screen = createSharingScreen(m_server->context(graph));
        m_screen = qobject_cast<SharingScreen *>(screen);
        m_window->navigator()->open(screen, QStringLiteral("sharing"));
        return m_screen;
    }

    // The key is the section name that also goes to the server, such as "photos". An unknown key
    // gives null.
    ui::SwitchRow *row(const char *key) const
    {
        return m_screen->findChild<ui::SwitchRow *>(QStringLiteral("share_") + QLatin1String(key));
    }
    QStringList switchStates() const
    {
        QStringList out;
        // Lists the rows in child order, so the expected lists below fix the order of the sections
        // as well as their states.
        for (auto *r : m_screen->findChildren<ui::SwitchRow *>())
            out.append(r->title() + (r->isChecked() ? u"=on"_qs : u"=off"_qs));
        return out;
    }
    // Title | subtitle | chip of every member row shown.
    QStringList memberRows() const
    {
        // Rows replaced by a load would otherwise still be found beside the new ones.
        settle();
        QStringList out;
        auto *card = m_screen->findChild<ui::Card *>(QStringLiteral("membersCard"));
        // A hidden card counts as no members, whatever rows it may still contain.
        if (card->isHidden())
            return out;
        for (auto *rowWidget : card->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^member\\d+$")))) {
            out.append(rowWidget->findChild<QLabel *>(QStringLiteral("memberTitle"))->text() + u" | "_qs
                       + rowWidget->findChild<QLabel *>(QStringLiteral("memberSubtitle"))->text() + u" | "_qs
                       + rowWidget->findChild<ui::Chip *>(QStringLiteral("memberRole"))->text());
        }
        return out;
    }
    ui::TextField *email() const { return m_screen->findChild<ui::TextField *>(QStringLiteral("inviteEmailField")); }
    void clickRecord() const
    {
        QTest::mouseClick(m_screen->findChild<QPushButton *>(QStringLiteral("recordInviteButton")), Qt::LeftButton);
    }
    bool errorCardShown() const
    {
        // Visibility is asked relative to the screen, so it doesn't matter whether the window
        // itself is shown.
        return m_screen->findChild<ui::Card *>(QStringLiteral("sharingErrorCard"))->isVisibleTo(m_screen);
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<Server>();
        m_window = std::make_unique<widgettest::Window>();
        // Only one section has a saved value. The others must come out at their defaults, which
        // lets a test tell a saved state from a default one.
        m_server->on(kSharing, Json{{"preferences", {{{"section", "ideas"}, {"shared", false}}}}});
        m_server->on(kMembers, serverMembers());
        m_server->on(kSetSharing, Json::object());
    }

    void cleanup()
    {
        // The screen in the window uses the session inside the server object, so the window has to
        // go first.
        m_window.reset();
        m_server.reset();
    }

    void loadsSettingsThenMembers()
    {
        // Both routes are held before opening, since the first request leaves while the screen is
        // being opened.
        m_server->hold(kSharing);
        m_server->hold(kMembers);
        open();
        auto *loader = m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("sharingLoader"));
        QVERIFY(loader->isLoading());
        QCOMPARE(m_screen->title(), QStringLiteral("Trip Sharing"));
        // One after the other: the member list is asked for only once the settings are in.
        QCOMPARE(m_server->routes(), QStringList{kSharing});
        m_server->transport->answerJson(0, Json{{"preferences", {{{"section", "ideas"}, {"shared", false}}}}});
        QTRY_COMPARE(m_server->routes(), (QStringList{kSharing, kMembers}));
        // The spinner covers both loads, so the answer with the settings alone doesn't end it.
        QVERIFY(loader->isLoading());
        // Index 0 again: the answered settings request has left the pending list, and the member
        // request took its place.
        m_server->transport->answerJson(0, serverMembers());
        QTRY_VERIFY(!loader->isLoading());
        QVERIFY(!errorCardShown());

        // Ideas is off because the server saved it so. Sections missing from the reply are on by
        // default, except the packing list, which is off.
        QCOMPARE(switchStates(), (QStringList{u"Itinerary & Calendar=on"_qs, u"Activities=on"_qs, u"Stays & Bookings=on"_qs,
                                              u"Flights & Travel legs=on"_qs, u"Expenses & Budget=on"_qs,
                                              u"Documents & Attachments=on"_qs, u"Ideas=off"_qs, u"Photos=on"_qs,
                                              u"Inventory (packing)=off"_qs}));
        // The server's list replaces the graph's members; non-records are dropped.
        QCOMPARE(memberRows(), (QStringList{u"Ana Souza | ana@example.test | owner"_qs, u"Member |  | member"_qs}));
    }

    void membersFromTheGraphUntilLoaded()
    {
        // With the settings held, the member request isn't even sent, so what shows can only come
        // from the graph.
        m_server->hold(kSharing);
        open();
        // This screen differs from the hub's panel over the same graph: an address used as the
        // title is repeated as the subtitle, and the role appears as its raw key, "editor" instead
        // of "Contributor".
        QCOMPARE(memberRows(), (QStringList{u"Ana Souza | ana@example.test | owner"_qs, u"Ben |  | viewer"_qs,
                                            u"cleo@example.test | cleo@example.test | editor"_qs, u"Member |  | member"_qs}));
    }

    void noMembers()
    {
        // A bare array has no "members" field and so gives an empty list. It still replaces the
        // four members of the graph, and the card with the note takes their place.
        m_server->on(kMembers, Json::array());
        open();
        QVERIFY(memberRows().isEmpty());
        auto *none = m_screen->findChild<ui::Card *>(QStringLiteral("noMembersCard"));
        QVERIFY(none->isVisibleTo(m_screen));
        QCOMPARE(none->findChild<QLabel *>()->text(), QStringLiteral("No members listed yet."));
    }

    void failedLoadShowsTheCardAndDefaults()
    {
        // The graph says photos off; a failed load still shows the plain defaults.
        m_server->on(kSharing, 500, Json{{"error", "Settings are resting"}});
        open();
        // A failure ends the loading state too; the error card appears along with the switches
        // instead of blocking them.
        QVERIFY(!m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("sharingLoader"))->isLoading());
        QVERIFY(errorCardShown());
        QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("sharingErrorTitle"))->text(),
                 QStringLiteral("Could not load saved toggles"));
        QCOMPARE(m_screen->findChild<QLabel *>(QStringLiteral("sharingErrorText"))->text(), QStringLiteral("Settings are resting"));
        // The failed settings load stops the chain: the member list isn't requested, and the
        // graph's four members stay.
        QCOMPARE(m_server->routes(), QStringList{kSharing});
        QVERIFY(row("photos")->isChecked());
        QVERIFY(!row("inventory")->isChecked());
        QCOMPARE(memberRows().size(), 4);

        // The switches stay usable.
        QTest::mouseClick(row("inventory")->switchButton(), Qt::LeftButton);
        // The request carries the state after the click, true for a switch that was off.
        QCOMPARE(m_server->lastBody(kSetSharing), (Json{{"section", "inventory"}, {"shared", true}}));
        QVERIFY(row("inventory")->isChecked());
    }

    void switchMovesAtOnceAndEachFailureUndoesItsOwnChange()
    {
        open();
        // Held only now, so that the two loads of the opening are done and the pending list starts
        // empty.
        m_server->hold(kSetSharing);
        QTest::mouseClick(row("photos")->switchButton(), Qt::LeftButton);
        QVERIFY(!row("photos")->isChecked()); // before the server answers
        QTest::mouseClick(row("photos")->switchButton(), Qt::LeftButton);
        QVERIFY(row("photos")->isChecked());
        // Two changes of one switch are under way together: index 0 asked for off, index 1 for on.
        // The second click doesn't wait for the first reply.
        QCOMPARE(m_server->transport->pendingCount(), 2);
        QCOMPARE(m_server->lastBody(kSetSharing), (Json{{"section", "photos"}, {"shared", true}}));

        // The second change fails, then the first one succeeds: the failure undoes only its own
        // change, back to the opposite of what it sent.
        m_server->transport->answer(1, 403, bodyOf(Json{{"error", "Not on this trip"}}));
        // The failed request had sent true, so the undo sets false. That is also the value of the
        // first change, which the server accepts below.
        QTRY_VERIFY(!row("photos")->isChecked());
        QVERIFY(!m_screen->isShared(QStringLiteral("photos")));
        m_server->transport->answerJson(0, Json::object());
        QTRY_COMPARE(m_window->messages(), QStringList{u"Not on this trip"_qs});
        // A success leaves the switch as it is. The late reply to the first change must not move
        // it again.
        QVERIFY(!row("photos")->isChecked());

        QTest::mouseClick(row("activities")->switchButton(), Qt::LeftButton);
        QVERIFY(!row("activities")->isChecked());
        // The pending list is empty again before this click, so the new request is index 0. Its
        // body has no error text, and the message is built from the status instead.
        m_server->transport->answer(0, 500, "{}");
        QTRY_VERIFY(row("activities")->isChecked());
        QTRY_COMPARE(m_window->messages().last(), QStringLiteral("Request failed (500)"));
    }

    void inviteRefusesBadAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        // The check runs on the trimmed text, so spaces alone are refused like an empty field.
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces-only") << u"    "_qs;
        QTest::newRow("no-at-sign") << u"dana.example.test"_qs;
    }

    void inviteRefusesBadAddresses()
    {
        QFETCH(QString, typed);
        open();
        email()->setText(typed);
        clickRecord();
        QTRY_COMPARE(m_window->messages(), QStringList{u"Enter a valid email to invite."_qs});
        // The refusal happens before any request, and the field keeps what was typed, even if that
        // is only spaces.
        QCOMPARE(m_server->count(kInvite), 0);
        QCOMPARE(email()->text(), typed);
    }

    void inviteSendsTrimmedAddressAndReloads()
    {
        m_server->on(kInvite, 201, Json{{"invite", {{"id", 5}}}});
        open();
        QCOMPARE(m_server->count(kSharing), 1);
        auto *role = m_screen->findChild<QComboBox *>(QStringLiteral("inviteRoleBox"));
        QCOMPARE(role->currentText(), QStringLiteral("Contributor (can add & edit)"));
        // The index set from code doesn't emit activated, so the signal a user's choice would send
        // is emitted by hand.
        role->setCurrentIndex(1);
        Q_EMIT role->activated(1);
        email()->setText(u"  dana@example.test \t"_qs);
        clickRecord();

        // The tab and the spaces are trimmed, and the role is sent as its key, not as the longer
        // label of the box.
        QCOMPARE(m_server->lastBody(kInvite), (Json{{"email", "dana@example.test"}, {"role", "viewer"}}));
        QCOMPARE(email()->text(), QString());
        QTRY_COMPARE(m_window->messages(),
                     QStringList{u"Invite recorded for dana@example.test. When app email is on, the app sends it from its "
                                 "own mail service — never yours. The join code is on the trip home page either way."_qs});
        // Loaded again in place, without the spinner.
        QCOMPARE(m_server->count(kSharing), 2);
        // Both parts of the load run again, the settings first and then the members.
        QCOMPARE(m_server->count(kMembers), 2);
        QVERIFY(!m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("sharingLoader"))->isLoading());
        // The reload doesn't reset the form: the role stays for the next invitation while the
        // address was emptied.
        QCOMPARE(role->currentText(), QStringLiteral("Viewer (read-only)"));
    }

    void failedInviteKeepsTheAddress()
    {
        m_server->on(kInvite, 403, Json{{"error", "Only the trip owner can invite people."}});
        open();
        email()->setText(u"dana@example.test"_qs);
        clickRecord();
        QTRY_COMPARE(m_window->messages(), QStringList{u"Only the trip owner can invite people."_qs});
        QCOMPARE(email()->text(), QStringLiteral("dana@example.test"));
        // Just the load from opening the screen; a refused invitation changes nothing on the
        // server, so nothing is fetched again.
        QCOMPARE(m_server->count(kSharing), 1);
    }

    void resultsAfterClosingChangeNothing()
    {
        m_server->hold(kSharing);
        open();
        // Closed while the settings request is still pending, so its answer arrives after the
        // screen has been deleted.
        m_window->navigator()->pop();
        settle();
        // Shows that the screen is really gone, not merely hidden, before the answer is given.
        QVERIFY(!m_screen);
        m_server->transport->answerJson(0, Json::object());
        settle();
        // The member request normally follows the settings. Its absence shows that the load
        // stopped with the screen.
        QCOMPARE(m_server->count(kMembers), 0);
        QVERIFY(m_window->messages().isEmpty());
    }
};

QTEST_MAIN(SharingScreenTest)
#include "tst_sharingscreen.moc"
