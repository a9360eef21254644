// The root: its home follows the session (spinner while restoring, then sign-in or trips) and
// changes beneath pages that are open.

#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "app/screens/auth/authscreen.h"
#include "app/session.h"
#include "app/wayvaultapp.h"
#include "fakes.h"
#include "platform/services/memorypreferencestore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page.h"
#include "platform/ui/snackbarhost.h"

#include <QSignalSpy>

#include <QtTest>

// Each test scripts the server through its own transport and then builds the app with makeApp().
// What the secure store holds at that moment decides how the start-up goes, so a test that needs a
// token or a missing keyring sets it first.
class WayvaultAppTest : public QObject
{
    Q_OBJECT

private:
    // The session shares m_secure and points at m_prefs; both are members, so they outlive the app
    // a test holds in a local. The window is shown here because the start-up check waits for a
    // frame, and no request has gone out yet when this returns.
    std::unique_ptr<WayvaultApp> makeApp(std::shared_ptr<HttpTransport> transport)
    {
        auto session = std::make_unique<Session>(
            std::make_unique<ApiClient>(std::move(transport), QStringLiteral("api.test")), m_secure, &m_prefs);
        auto app = std::make_unique<WayvaultApp>(std::move(session));
        app->resize(420, 700);
        app->show();
        return app;
    }

    static QString homeName(WayvaultApp &app) { return app.navigator()->home()->objectName(); }

private Q_SLOTS:
    // m_prefs lives through the whole run, so its keys are removed by hand; the secure store is
    // made anew, which also drops a noKeyring set by an earlier test.
    void init()
    {
        m_secure = std::make_shared<FakeSecureStore>();
        m_prefs.remove(QStringLiteral("user_email"));
        m_prefs.remove(QStringLiteral("user_name"));
    }

    void homeFollowsTheSession()
    {
        m_secure->entries.insert(QStringLiteral("session_token"), QStringLiteral("tok"));
        auto transport = std::make_shared<GatedTransport>();
        auto app = makeApp(transport);
        QCOMPARE(app->windowTitle(), QStringLiteral("Roamwell"));

        // The start-up check waits for the spinner's first frame, and is then still out.
        QCOMPARE(app->home(), WayvaultApp::Home::Spinner);
        QCOMPARE(homeName(*app), QStringLiteral("startupSpinner"));
        // QCOMPARE runs no event loop, so this sees the state before the first frame; the
        // QTRY_COMPARE below does run it, and then the request leaves.
        QCOMPARE(transport->openCount(), 0);
        QTRY_COMPARE(transport->openCount(), 1);
        QCOMPARE(app->home(), WayvaultApp::Home::Spinner);

        transport->answer(200, R"({"user":{"id":1,"email":"a@x.org","display_name":"Ann"}})");
        QTRY_COMPARE(app->home(), WayvaultApp::Home::Trips);
        QCOMPARE(homeName(*app), QStringLiteral("TripsHomeScreen"));

        // Signing out while a page is open above the home: the home changes beneath it.
        app->navigator()->open(new ui::Page, QStringLiteral("tripHome"));
        QVERIFY(!runTask(app->session().signOut()).error);
        QCOMPARE(app->home(), WayvaultApp::Home::SignIn);
        QVERIFY(qobject_cast<AuthScreen *>(app->navigator()->home()));
        // The home counts as one level, so the home plus tripHome makes 2.
        QCOMPARE(app->navigator()->depth(), 2);
        QCOMPARE(app->navigator()->currentRouteName(), QStringLiteral("tripHome"));
        QVERIFY(app->navigator()->home()->isHidden());

        // A sign-in replaces the sign-in screen with the trips list.
        transport->pending.clear();
        // The task is held rather than awaited: its request stays open until answer() is called,
        // so waiting first would not end. With the pending list cleared beforehand, the answer
        // below goes to this request.
        auto signIn = app->session().signIn(QStringLiteral("a@x.org"), QStringLiteral("pw"));
        transport->answer(200, R"({"token":"new","user":{"id":1}})");
        QVERIFY(!QCoro::waitFor(captureTask(std::move(signIn))).error);
        QCOMPARE(app->home(), WayvaultApp::Home::Trips);
    }

    void rejectedTokenShowsSignIn()
    {
        m_secure->entries.insert(QStringLiteral("session_token"), QStringLiteral("tok"));
        auto transport = std::make_shared<GatedTransport>();
        auto app = makeApp(transport);
        QTRY_COMPARE(transport->openCount(), 1);
        transport->answer(401, R"({"error":"expired"})");
        QTRY_COMPARE(app->home(), WayvaultApp::Home::SignIn);
        // The refused token is taken out of the store too, so the next start has none to try.
        QVERIFY(m_secure->entries.isEmpty());
    }

    void noStoredTokenShowsSignInWithoutARequest()
    {
        auto transport = std::make_shared<RecordingTransport>();
        auto app = makeApp(transport);
        QTRY_COMPARE(app->home(), WayvaultApp::Home::SignIn);
        QVERIFY(transport->requests().isEmpty());
        // A second notification with the same state keeps the same sign-in screen.
        QPointer<QWidget> screen = app->navigator()->home();
        QVERIFY(!runTask(app->session().signOut()).error);
        // A QPointer turns null when its widget is deleted, so a rebuilt screen fails here even if
        // it landed at the old address.
        QCOMPARE(app->navigator()->home(), screen.data());
    }

    void noKeyringIsToldOnce()
    {
        m_secure->noKeyring = true;
        auto transport = std::make_shared<RecordingTransport>();
        auto app = makeApp(transport);
        QTRY_COMPARE(app->home(), WayvaultApp::Home::SignIn);
        auto *snacks = app->navigator()->snackBars();
        // The spy is attached after the start-up, so it counts what the sign-ins below show.
        QSignalSpy shown(snacks, &ui::SnackBarHost::messageShown);
        transport->enqueue(200, R"({"token":"t","user":{"id":1}})");
        QVERIFY(!runTask(app->session().signIn(QStringLiteral("a@x.org"), QStringLiteral("pw"))).error);
        QCOMPARE(app->home(), WayvaultApp::Home::Trips);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(),
                 QStringLiteral("No keyring is available, so your sign-in is kept only until Roamwell closes."));
        QVERIFY(!runTask(app->session().signOut()).error);
        // A second sign-in within the same app, with another token: the message count has to stay
        // at 1.
        transport->enqueue(200, R"({"token":"t2"})");
        QVERIFY(!runTask(app->session().signIn(QStringLiteral("a@x.org"), QStringLiteral("pw"))).error);
        QCOMPARE(shown.count(), 1);
    }

private:
    std::shared_ptr<FakeSecureStore> m_secure;
    platform::MemoryPreferenceStore m_prefs;
};

QTEST_MAIN(WayvaultAppTest)
#include "tst_wayvaultapp.moc"
