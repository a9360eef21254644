// The hub's members and invitations panel: members for everybody, who counts as the owner, the
// owner's invitations in their two groups, creating, revoking and copying invitations, and the
// reload of the invitations exactly when a new trip graph arrives.

#include "app/screens/people/peoplepanel.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripshell.h"
#include "peopletest.h"
#include "platform/ui/chip.h"
#include "platform/ui/textfield.h"
#include "tests/widgets/widgettest.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace peopletest;
// QTest::addColumn and QFETCH carry values in a QVariant, which needs Json to be a registered
// metatype. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(Json)

namespace {

// These strings are both the keys of the server's route table and the entries of its request log,
// so they must match routeOf exactly: method, one space, path under the API base.
const QString kInvites = QStringLiteral("GET /trips/7/invites");
const QString kCreate = QStringLiteral("POST /trips/7/invites");
const QString kGraph = QStringLiteral("GET /trips/7");

// Replaces the whole trip object rather than merging, so a trip without an owner id really has
// none left over from the fixture. The graph is a copy, and the members stay as they were.
Json withTrip(Json graph, const Json &trip)
{
    graph["trip"] = trip;
    return graph;
}

} // namespace

// Each test builds a panel over a graph and then drives it through clicks or through the graph
// source. Routes that are not held are answered within the request itself, which is why many
// checks follow a click directly; held routes leave the request pending until the test answers it.
// Messages of the window are checked with QTRY macros, since they may need the event loop.
class PeoplePanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    std::unique_ptr<widgettest::Window> m_window;
    // Becomes null by itself when the window or a test deletes the panel.
    QPointer<PeoplePanel> m_panel;

    // The context also leaves its graph source in m_server->source, which tests use later to
    // deliver another graph. With the default graph the signed-in user owns the trip, so building
    // the panel already sends one request for the invitations.
    PeoplePanel *make(const Json &graph = fixture(QStringLiteral("trip.json")))
    {
        m_panel = qobject_cast<PeoplePanel *>(createPeoplePanel(m_server->context(graph)));
        m_window->add(m_panel.data());
        return m_panel;
    }

    // Searches all levels below the given widget, or below the panel when none is given, and
    // returns null when nothing has that name and type.
    template<typename T = QLabel>
    T *child(const QString &name, QWidget *in = nullptr) const
    {
        return (in ? in : m_panel.data())->findChild<T *>(name);
    }
    // The label must exist; use child() where its absence is a valid result.
    QString text(const QString &name, QWidget *in = nullptr) const { return child(name, in)->text(); }
    // Asks whether the widget would be visible if the panel were, so the answer doesn't depend on
    // the window being on screen. A null widget counts as not shown.
    bool shown(QWidget *w) const { return w && w->isVisibleTo(m_panel); }

    // What the invitations part shows, top to bottom: one entry per pending block or finished line.
    QStringList inviteLines() const
    {
        // Removes replaced blocks and runs the pending layout; the sorting below needs current
        // positions.
        settle();
        QList<QWidget *> parts;
        for (auto *w : m_panel->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^(invite|finishedInvite)\\d+$"))))
            if (shown(w))
                parts.append(w);
        // Child order says nothing about the place on screen, so the parts are sorted by height.
        // Blocks and finished lines may have different parents, so each position is mapped to the
        // panel before comparing.
        std::sort(parts.begin(), parts.end(),
                  [this](QWidget *a, QWidget *b) { return a->mapTo(m_panel, QPoint()).y() < b->mapTo(m_panel, QPoint()).y(); });
        QStringList out;
        for (auto *w : parts) {
            // A finished line gives its text alone; a pending block gives title, code, link and
            // delivery note joined with bars.
            if (auto *line = qobject_cast<QLabel *>(w))
                out.append(line->text());
            else
                out.append(text(u"inviteTitle"_qs, w) + u" | "_qs + text(u"inviteCode"_qs, w) + u" | "_qs
                           + text(u"inviteLink"_qs, w) + u" | "_qs + text(u"inviteDelivery"_qs, w));
        }
        return out;
    }
    QStringList memberRows() const
    {
        settle();
        QStringList out;
        for (auto *row : m_panel->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^member\\d+$")))) {
            // A missing subtitle label and an empty one read differently: without a label the
            // separator is left out, as in "Member | Contributor", while an empty label gives "Ben
            // /  | Viewer".
            auto *subtitle = child(u"memberSubtitle"_qs, row);
            out.append(text(u"memberTitle"_qs, row) + (subtitle ? u" / "_qs + subtitle->text() : QString()) + u" | "_qs
                       + child<ui::Chip>(u"memberRole"_qs, row)->text());
        }
        return out;
    }
    ui::TextField *email() const { return child<ui::TextField>(u"inviteEmailField"_qs); }
    QPushButton *createButton() const { return child<QPushButton>(u"createInviteButton"_qs); }
    // A hidden label reads as an empty message, whatever text it still holds.
    QString message() const
    {
        auto *label = child(u"inviteMessage"_qs);
        return shown(label) ? label->text() : QString();
    }
    QPushButton *button(const QString &block, const QString &name) const
    {
        // After a reload the old block may still exist under the same name, and the click would go
        // to it. Call this again after each reload instead of keeping the pointer.
        settle();
        return child<QPushButton>(name, child<QWidget>(block));
    }

private Q_SLOTS:
    // Every test gets a new server, so routes, holds and the request log never carry over. A route
    // not set here or in the test is answered with 404 and "No such route".
    void init()
    {
        m_server = std::make_unique<Server>();
        m_window = std::make_unique<widgettest::Window>();
        m_server->on(kInvites, fixture(QStringLiteral("invites.json")));
        m_server->on(kGraph, fixture(QStringLiteral("trip.json")));
        // Only invitation 11 can be revoked. The revoke test relies on the missing route for 13 to
        // get its refusal.
        m_server->on(QStringLiteral("DELETE /trips/7/invites/11"), Json::object());
    }

    void cleanup()
    {
        // The window goes first because its panel works with the session that the server object
        // owns.
        m_window.reset();
        m_server.reset();
    }

    void membersForEverybody()
    {
        // A trip without an owner id makes nobody the owner, which shows that the member list
        // doesn't depend on ownership.
        make(withTrip(fixture(u"trip.json"_qs), Json{{"id", 7}}));
        QCOMPARE(text(u"peopleHeading"_qs), QStringLiteral("People on this trip"));
        // The title falls back from the name to the address and then to "Member". An address used
        // as the title is not repeated as a subtitle.
        QCOMPARE(memberRows(), (QStringList{u"Ana Souza / ana@example.test | Owner"_qs, u"Ben /  | Viewer"_qs,
                                            u"cleo@example.test | Contributor"_qs, u"Member | Contributor"_qs}));
    }

    void whoIsTheOwner_data()
    {
        // The session belongs to user 1, so an owner id of 1 is a match in either spelling, as a
        // number or as text. Another id, or none at all, must leave the user without the owner's
        // controls.
        QTest::addColumn<Json>("trip");
        QTest::addColumn<bool>("owner");
        QTest::newRow("snake-case") << Json{{"owner_id", 1}} << true;
        QTest::newRow("camel-case-only") << Json{{"ownerId", 1}} << true;
        QTest::newRow("id-as-text") << Json{{"owner_id", "1"}} << true;
        QTest::newRow("someone-else") << Json{{"owner_id", 2}} << false;
        QTest::newRow("no-owner-id") << Json{{"id", 7}} << false;
    }

    void whoIsTheOwner()
    {
        QFETCH(Json, trip);
        QFETCH(bool, owner);
        make(withTrip(fixture(u"trip.json"_qs), trip));
        // The note and the owner's box exclude each other: exactly one of them shows in each case.
        QCOMPARE(shown(child(u"notOwnerNote"_qs)), !owner);
        QCOMPARE(shown(child<QWidget>(u"ownerBox"_qs)), owner);
        if (!owner)
            QCOMPARE(text(u"notOwnerNote"_qs), QStringLiteral("Only the trip owner can add people."));
        // The server is asked for invitations only on the owner's behalf.
        QCOMPARE(m_server->count(kInvites), owner ? 1 : 0);
    }

    void nobodyIsOwnerWhenSignedOut()
    {
        // Signing out comes before the panel is built. The graph is the one that makes user 1 the
        // owner elsewhere, so the missing user is the only difference.
        runTask(m_server->session->signOut());
        make();
        QVERIFY(shown(child(u"notOwnerNote"_qs)));
        QCOMPARE(m_server->count(kInvites), 0);
    }

    void pendingBlocksThenFinishedLines()
    {
        make();
        // Pending invitations come first and finished ones last, each group in the server's order.
        // The delivery note has three forms here: sent, queued, and off. The code is shown as it
        // is and appears again in the link.
        QCOMPARE(inviteLines(),
                 (QStringList{u"dana@example.test — Viewer | K7Q2PX | https://api.test/travel/join?code=K7Q2PX | "
                              "Invite email: sent by the app"_qs,
                              u"fay@example.test — Contributor | 482913 | https://api.test/travel/join?code=482913 | "
                              "Invite email: queued — the app will send it"_qs,
                              u"hal@example.test — Owner | NOID42 | https://api.test/travel/join?code=NOID42 | "
                              "App email is off for this invite — share the code or link"_qs,
                              u"eli@example.test — joined"_qs, u"gus@example.test — invite revoked"_qs}));
    }

    // A code with characters that mean something in a URL still makes one link to that code.
    void inviteLinkEncodesTheCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("link");
        QTest::newRow("plain") << u"K7Q2PX"_qs << u"https://localhost:8443/travel/join?code=K7Q2PX"_qs;
        // The value is encoded the way forms are: a space becomes a plus sign and the ampersand
        // %26. Left bare, the ampersand would end the code after "a b" and start a second
        // parameter.
        QTest::newRow("space-and-ampersand") << u"a b&c"_qs << u"https://localhost:8443/travel/join?code=a+b%26c"_qs;
        QTest::newRow("hash-and-equals") << u"x#y=z"_qs << u"https://localhost:8443/travel/join?code=x%23y%3Dz"_qs;
        // Characters outside ASCII are encoded byte by byte from UTF-8, so this single letter
        // gives two escapes.
        QTest::newRow("non-ascii") << u"é"_qs << u"https://localhost:8443/travel/join?code=%C3%A9"_qs;
    }
    void inviteLinkEncodesTheCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, link);
        // The link depends on host and code alone, so no panel is needed. The host keeps its port.
        QCOMPARE(inviteLinkFor(u"localhost:8443"_qs, code), link);
    }

    void failedInvitationLoadKeepsTheList()
    {
        make();
        QCOMPARE(m_panel->invites().size(), size_t(5));
        m_server->on(kInvites, 500, Json{{"error", "Down"}});
        // Changing the route only sets the next answer; delivering a graph is what makes the panel
        // ask again.
        m_server->source->replace(fixture(u"trip.json"_qs));
        QCOMPARE(m_server->count(kInvites), 2);
        QCOMPARE(m_panel->invites().size(), size_t(5));
        QCOMPARE(inviteLines().size(), 5);
        settle();
        // A failed reload of the list is silent: the five known invitations stay and no message
        // appears.
        QVERIFY(m_window->messages().isEmpty());
    }

    void createMessages_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("expected");
        // An acceptance time outweighs the delivery status: this reply is also "queued", yet the
        // text says the person was added.
        QTest::newRow("joined-at-once") << Json{{"invite", {{"accepted_at", "2027-01-01T09:00:00"}, {"delivery_status", "queued"}}}}
                                        << u"dana@example.test already has an account, so they were added to the trip right away."_qs;
        // A null acceptance time counts as not accepted, so the status decides.
        QTest::newRow("queued") << Json{{"invite", {{"accepted_at", nullptr}, {"delivery_status", "queued"}}}}
                                << u"Invite created for dana@example.test — the app will email them their join code + link "
                                   "(queued for the app to send; nothing is sent from your own email). You can also send "
                                   "the code or link below yourself."_qs;
        const QString off = u"Invite created for dana@example.test — app-sent email is off for this invite, so send them "
                            "the code or link below yourself."_qs;
        // Only "queued" promises an email. Other statuses, and a reply without an invite at all,
        // fall back to the text that asks the owner to pass on the code.
        QTest::newRow("sent") << Json{{"invite", {{"delivery_status", "sent"}}}} << off;
        QTest::newRow("no-invite-map") << Json::object() << off;
    }

    void createMessages()
    {
        QFETCH(Json, reply);
        QFETCH(QString, expected);
        m_server->on(kCreate, 201, reply);
        make();
        auto *role = child<QComboBox>(u"inviteRoleBox"_qs);
        // Setting the index from code doesn't emit activated, which Qt keeps for a choice by the
        // user, so the test emits it too.
        role->setCurrentIndex(1);
        Q_EMIT role->activated(1);
        email()->setText(u"  dana@example.test  "_qs);
        QTest::mouseClick(createButton(), Qt::LeftButton);

        // The address goes out trimmed, and the role as its lower-case key rather than the label
        // in the box.
        QCOMPARE(m_server->lastBody(kCreate), (Json{{"email", "dana@example.test"}, {"role", "viewer"}}));
        QCOMPARE(message(), expected);
        QCOMPARE(email()->text(), QString());
        QVERIFY(createButton()->isEnabled());
        // The list, then the trip; the reloaded trip's new graph loads the list once more.
        QCOMPARE(m_server->routes(), (QStringList{kInvites, kCreate, kInvites, kGraph, kInvites}));
        // The new graph rebuilds what the panel shows but must not reset the chosen role.
        QCOMPARE(role->currentText(), QStringLiteral("Viewer"));
    }

    void createIsBusyWhileItRuns()
    {
        make();
        // Held only after the panel exists, so the first load of invitations is answered and the
        // create is the one request pending.
        m_server->hold(kCreate);
        email()->setText(u"dana@example.test"_qs);
        QTest::mouseClick(createButton(), Qt::LeftButton);
        QVERIFY(!createButton()->isEnabled());
        // A second click while the first create runs must not invite twice; the disabled button
        // swallows it.
        QTest::mouseClick(createButton(), Qt::LeftButton);
        QCOMPARE(m_server->count(kCreate), 1);
        QCOMPARE(m_server->lastBody(kCreate), (Json{{"email", "dana@example.test"}, {"role", "contributor"}}));
        // Index 0 is the oldest pending request, here the held create. The reloads that follow are
        // answered from the table, and then the button is enabled again.
        m_server->transport->answer(0, 201, bodyOf(Json{{"invite", Json::object()}}));
        QTRY_VERIFY(createButton()->isEnabled());
    }

    void refusedAddressSendsNothing()
    {
        make();
        email()->setText(u" dana.example.test "_qs);
        QTest::mouseClick(createButton(), Qt::LeftButton);
        // The address has no at sign, so the panel refuses it by itself. The text stays exactly as
        // typed, outer spaces included, ready to be corrected.
        QTRY_COMPARE(m_window->messages(), QStringList{u"Enter a valid email to invite."_qs});
        QCOMPARE(m_server->count(kCreate), 0);
        QCOMPARE(email()->text(), QStringLiteral(" dana.example.test "));
    }

    void failedCreateKeepsTheAddressAndClearsTheMessage()
    {
        make();
        // A message from an earlier revoke goes when the next create starts.
        QTest::mouseClick(button(u"invite0"_qs, u"revokeButton"_qs), Qt::LeftButton);
        QVERIFY(!message().isEmpty());
        m_server->on(kCreate, 403, Json{{"error", "Only the trip owner can invite people."}});
        email()->setText(u"dana@example.test"_qs);
        QTest::mouseClick(createButton(), Qt::LeftButton);
        QTRY_COMPARE(m_window->messages(), QStringList{u"Only the trip owner can invite people."_qs});
        QCOMPARE(email()->text(), QStringLiteral("dana@example.test"));
        // The message was cleared when the create began, and the failure doesn't bring it back:
        // the reason shows only in the window's message.
        QCOMPARE(message(), QString());
        QVERIFY(createButton()->isEnabled());
        QVERIFY(!m_panel->isBusy());
    }

    void revoke()
    {
        make();
        QTest::mouseClick(button(u"invite0"_qs, u"revokeButton"_qs), Qt::LeftButton);
        // A revoke reloads just the list, whereas a create also reloads the trip, because a person
        // who already has an account joins at once and changes the members.
        QCOMPARE(m_server->routes(), (QStringList{kInvites, u"DELETE /trips/7/invites/11"_qs, kInvites}));
        QCOMPARE(message(), QStringLiteral("Invite for dana@example.test revoked — its code no longer works."));

        // Without an id the button does nothing.
        QTest::mouseClick(button(u"invite4"_qs, u"revokeButton"_qs), Qt::LeftButton);
        // The number in a block's name is its place in the server's whole list, finished entries
        // included: invite0, invite2 and invite4 are the three pending ones, and the last has no
        // id.
        QCOMPARE(m_server->routes().size(), 3);

        // A refused revoke shows why and leaves list and message alone.
        QTest::mouseClick(button(u"invite2"_qs, u"revokeButton"_qs), Qt::LeftButton);
        QCOMPARE(m_server->routes().last(), QStringLiteral("DELETE /trips/7/invites/13"));
        // The text is the error field of the 404 that the route table gives for invitation 13.
        QTRY_COMPARE(m_window->messages(), QStringList{u"No such route"_qs});
        QCOMPARE(message(), QStringLiteral("Invite for dana@example.test revoked — its code no longer works."));
        // One load from the start and one from the successful revoke; the refused one adds none.
        QCOMPARE(m_server->count(kInvites), 2);
    }

    void copyCodeAndLink()
    {
        make();
        // Emptied first, so that text left by an earlier test or program can't make the check
        // pass.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(button(u"invite2"_qs, u"copyCodeButton"_qs), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("482913"));
        QTest::mouseClick(button(u"invite2"_qs, u"copyLinkButton"_qs), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://api.test/travel/join?code=482913"));
        QTRY_COMPARE(m_window->messages(), (QStringList{u"Join code copied"_qs, u"Invite link copied"_qs}));
    }

    void followsNewGraphsOnly()
    {
        make();
        QCOMPARE(m_server->count(kInvites), 1);
        // The same graph object again loads nothing.
        Q_EMIT m_server->source->graphReplaced();
        QCOMPARE(m_server->count(kInvites), 1);

        // A newly loaded graph: members read afresh, invitations loaded again.
        Json next = fixture(u"trip.json"_qs);
        // Only the members change. The trip is still the fixture's, so user 1 remains the owner
        // and the invitations are loaded again.
        next["members"] = Json::array({{{"user_id", 1}, {"display_name", "Ana"}, {"role", "owner"}}});
        m_server->source->replace(next);
        QCOMPARE(m_server->count(kInvites), 2);
        QCOMPARE(memberRows(), QStringList{u"Ana /  | Owner"_qs});

        // A graph in which somebody else owns the trip asks for nothing and hides the form.
        m_server->source->replace(withTrip(next, Json{{"owner_id", 2}}));
        // Still two: ownership is judged afresh for each graph, before any request goes out.
        QCOMPARE(m_server->count(kInvites), 2);
        QVERIFY(shown(child(u"notOwnerNote"_qs)));
    }

    void firstGraphArrivesAfterTheHubMadeThePanel()
    {
        // The hub makes the panel before its first load: nothing to own yet.
        m_server->source.reset();
        // A source of its own is used because context() would put a graph in at once. This one
        // stays empty until the replace below.
        auto source = std::make_shared<TripGraphSource>();
        m_panel = qobject_cast<PeoplePanel *>(createPeoplePanel(TripContext(*m_server->session, 7, source)));
        m_window->add(m_panel.data());
        QCOMPARE(m_server->count(kInvites), 0);
        QVERIFY(memberRows().isEmpty());
        source->replace(fixture(u"trip.json"_qs));
        QCOMPARE(m_server->count(kInvites), 1);
        QCOMPARE(inviteLines().size(), 5);
    }

    void insideTheHub()
    {
        auto *hub = new TripShell(*m_server->session, 7);
        // Connected after the hub's first load was answered, so the spy counts only the refreshes
        // that follow.
        QSignalSpy loaded(hub, &TripShell::loadFinished);
        m_window->navigator()->open(hub);
        // The first load started with the hub and has been answered already.
        QTRY_VERIFY(hub->hasGraph());
        m_panel = hub->findChild<PeoplePanel *>(QStringLiteral("peoplePanel"));
        QVERIFY(m_panel);
        // The graph comes first, since the panel can't tell the owner without it, and it leads to
        // exactly one request for invitations.
        QCOMPARE(m_server->routes(), (QStringList{kGraph, kInvites}));
        QCOMPARE(memberRows().size(), 4);
        QCOMPARE(inviteLines().size(), 5);

        // Every completed load of the hub hands the panel a new graph.
        hub->refresh();
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(m_server->routes(), (QStringList{kGraph, kInvites, kGraph, kInvites}));

        // A failed load keeps the graph, so the invitations are not asked for.
        m_server->on(kGraph, 500, Json::object());
        hub->refresh();
        // The hub reports the end of a failed load too, so this count rises while the number of
        // invitation requests stays the same.
        QTRY_COMPARE(loaded.size(), 2);
        QCOMPARE(m_server->count(kInvites), 2);
    }

    void resultsAfterThePanelIsGoneChangeNothing()
    {
        // Held before the panel is built, because building it sends the request.
        m_server->hold(kInvites);
        make();
        QCOMPARE(m_server->transport->pendingCount(), 1);
        // The panel goes while its request is pending, so the late answer finds no panel to update
        // and must not touch the freed widget.
        delete m_panel.data();
        m_server->transport->answerJson(0, fixture(u"invites.json"_qs));
        // The first round may post further events; the second gives those a turn before the check.
        settle();
        settle();
        QVERIFY(m_window->messages().isEmpty());
    }
};

QTEST_MAIN(PeoplePanelTest)
#include "tst_peoplepanel.moc"
