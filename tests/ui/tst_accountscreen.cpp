// The account screen: how it reads the notification preferences, a refused switch flipping
// back, the password change rules, the placeholder registration and signing out.

#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "app/screens/account/accountscreen.h"
#include "app/session.h"
#include "fakes.h"
#include "platform/services/memorypreferencestore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>

namespace {
// The order matters: digit i of an expected string in preferenceReading stands for kKeys[i], so
// moving or adding a key means rewriting those strings.
const QStringList kKeys = {QStringLiteral("group_invites"), QStringLiteral("shared_content_changes"),
                           QStringLiteral("expenses"),      QStringLiteral("share_toggles"),
                           QStringLiteral("trip_date_changes"), QStringLiteral("flight_changes")};
}

// Drives a real AccountScreen against a Session whose HTTP replies are queued beforehand. Tests
// call openWith, which signs in, queues the account reply and opens the screen; they then work the
// widgets by object name and check the snack bar, the labels and the recorded requests. What
// depends on a reply is awaited with the QTRY macros.
class AccountScreenTest : public QObject
{
    Q_OBJECT

private:
    // Opens the account screen above a first page, with the given account reply queued.
    void open(std::shared_ptr<HttpTransport> transport, const QString &userName)
    {
        m_session = std::make_unique<Session>(
            std::make_unique<ApiClient>(std::move(transport), QStringLiteral("api.test")),
            std::make_shared<FakeSecureStore>(), &m_prefs);
        m_nav = std::make_unique<ui::Navigator>();
        m_nav->resize(480, 1400);
        m_nav->setHome(new ui::Page);
        m_nav->show();
        Json reply = Json::parse(R"({"token":"t","user":{"id":1,"email":"me@x.org"}})");
        reply["user"]["display_name"] = userName.toStdString();
        // The sign-in reply goes to m_signIn, not to the transport argument, so openWith must
        // create m_signIn before it calls open.
        m_signIn->enqueue(200, QByteArray::fromStdString(reply.dump()));
    }
    // Null and empty differ here: a null QByteArray makes the account request fail as offline,
    // while any other value, such as {}, becomes the body of a 200.
    void openWith(const QByteArray &accountReply, const QString &userName = QStringLiteral("Me"))
    {
        m_signIn = std::make_shared<RecordingTransport>();
        open(m_signIn, userName);
        QVERIFY(!runTask(m_session->signIn(QStringLiteral("me@x.org"), QStringLiteral("pw"))).error);
        m_signIn->clear();
        if (accountReply.isNull())
            m_signIn->enqueueTransportFailure(QStringLiteral("offline"));
        else
            m_signIn->enqueue(200, accountReply);
        m_screen = new AccountScreen(*m_session);
        m_nav->open(m_screen);
    }
    ui::SwitchRow *row(const QString &key) { return m_screen->findChild<ui::SwitchRow *>(QStringLiteral("pref_") + key); }
    QString snack() { return m_nav->snackBars()->currentText(); }
    QPushButton *button(const char *name) { return m_screen->findChild<QPushButton *>(QLatin1String(name)); }
    QString label(const char *name) { return m_screen->findChild<QLabel *>(QLatin1String(name))->text(); }

private Q_SLOTS:
    void cleanup()
    {
        // Qt Test runs this after every test function and data row. The navigator goes first
        // because its screen was built with a reference to the session.
        m_nav.reset();
        m_session.reset();
    }

    // The rows fix the rule: false and a number equal to zero turn a switch off, while a missing
    // key, a string or a container of the wrong kind leaves it on.
    void preferenceReading_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected"); // one letter per key in table order: 1 on, 0 off
        // Read against kKeys: expenses is third and false, flight_changes is sixth and 0, so those
        // two digits are 0. The string "no" leaves share_toggles on, which gives 110110.
        QTest::newRow("mixed-kinds") << QByteArray(R"({"notification_preferences":{"expenses":false,"flight_changes":0,
            "group_invites":1,"share_toggles":"no","unknown":false}})") << QStringLiteral("110110");
        QTest::newRow("zero-point-zero-is-off") << QByteArray(R"({"notification_preferences":{"trip_date_changes":0.0}})")
                                                << QStringLiteral("111101");
        QTest::newRow("camel-case-when-snake-missing") << QByteArray(R"({"notificationPreferences":{"group_invites":false}})")
                                                       << QStringLiteral("011111");
        QTest::newRow("camel-case-when-snake-null") << QByteArray(R"({"notification_preferences":null,
            "notificationPreferences":{"shared_content_changes":false}})") << QStringLiteral("101111");
        QTest::newRow("under-user") << QByteArray(R"({"user":{"notification_preferences":{"flight_changes":false}}})")
                                    << QStringLiteral("111110");
        QTest::newRow("not-a-map") << QByteArray(R"({"notification_preferences":[false]})") << QStringLiteral("111111");
        QTest::newRow("load-fails") << QByteArray() << QStringLiteral("111111");
    }
    void preferenceReading()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        openWith(reply);
        // The profile card becoming visible marks the end of loading, after a failure too, so the
        // switches are read only then.
        QTRY_VERIFY(m_screen->findChild<QWidget *>(QStringLiteral("profileCard"))->isVisible());
        for (int i = 0; i < kKeys.size(); ++i)
            QCOMPARE(row(kKeys[i])->isChecked(), expected[i] == QLatin1Char('1'));
        QVERIFY(snack().isEmpty());
    }

    // Three openings show the order of sources: a non-empty value from the account reply, then the
    // one from sign-in, then, for the title, a fixed text.
    void profileFallsBack()
    {
        openWith(R"({"user":{"display_name":"","email":"srv@x.org"}})", QString());
        QTRY_COMPARE(label("profileSubtitle"), QStringLiteral("srv@x.org"));
        QCOMPARE(label("profileTitle"), QStringLiteral("My profile"));
        // Called by hand because open replaces m_session before m_nav; the old screen would
        // otherwise outlive the session it was given.
        cleanup();
        openWith(R"({"displayName":"Server Name"})");
        QTRY_COMPARE(label("profileTitle"), QStringLiteral("Server Name"));
        QCOMPARE(label("profileSubtitle"), QStringLiteral("me@x.org"));
        cleanup();
        openWith(QByteArray());
        QTRY_COMPARE(label("profileTitle"), QStringLiteral("Me"));
        QCOMPARE(label("profileSubtitle"), QStringLiteral("me@x.org"));
    }

    void refusedSwitchFlipsBack()
    {
        openWith(R"({"notification_preferences":{"expenses":false}})");
        // Rows start on, so seeing expenses off proves that the load is over. Only then may the
        // 500 be queued, or the load could take it as its own reply.
        QTRY_VERIFY(!row(QStringLiteral("expenses"))->isChecked());
        m_signIn->clear();
        m_signIn->enqueue(500, R"({"error":"Could not save"})");
        row(QStringLiteral("trip_date_changes"))->switchButton()->click();
        QTRY_COMPARE(snack(), QStringLiteral("Could not save"));
        // Only the refused switch returns to its earlier state; expenses stays off as the server
        // gave it, so the rest of the map is not reset.
        QVERIFY(row(QStringLiteral("trip_date_changes"))->isChecked());
        QVERIFY(!row(QStringLiteral("expenses"))->isChecked());
        for (const QString &key : {QStringLiteral("group_invites"), QStringLiteral("shared_content_changes"),
                                   QStringLiteral("share_toggles"), QStringLiteral("flight_changes")})
            QVERIFY(row(key)->isChecked());
        // The whole map went out, in table order, with the change applied.
        QCOMPARE(m_signIn->requests().size(), 1);
        const auto &put = m_signIn->lastRequest();
        QCOMPARE(put.method, QByteArray("PUT"));
        QVERIFY(put.url.path().endsWith(QLatin1String("/account/notification-preferences")));
        // Compared as bytes and not as parsed JSON, so that the order of the keys counts.
        QCOMPARE(put.body, QByteArray(R"({"group_invites":true,"shared_content_changes":true,"expenses":false,)"
                                      R"("share_toggles":true,"trip_date_changes":false,"flight_changes":true})"));
    }

    void acceptedSwitchStays()
    {
        openWith(R"({})");
        m_signIn->clear();
        row(QStringLiteral("group_invites"))->switchButton()->click();
        QVERIFY(!row(QStringLiteral("group_invites"))->isChecked());
        QTRY_COMPARE(m_signIn->requests().size(), 1);
        // Gives a late flip back the chance to happen, which the next check would then catch.
        QCoreApplication::processEvents();
        QVERIFY(!row(QStringLiteral("group_invites"))->isChecked());
        QVERIFY(snack().isEmpty());
    }

    // An empty new password is refused with the mismatch text even though both fields agree. An
    // empty current password does not stop the request.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("sent");
        QTest::newRow("both-empty") << QStringLiteral("old") << QString() << QString() << false;
        QTest::newRow("mismatch") << QStringLiteral("old") << QStringLiteral("abc") << QStringLiteral("abd") << false;
        QTest::newRow("empty-current-is-sent") << QString() << QStringLiteral("x") << QStringLiteral("x") << true;
    }
    void passwordChange()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(bool, sent);
        openWith(R"({})");
        m_signIn->clear();
        m_screen->findChild<ui::TextField *>(QStringLiteral("currentPasswordField"))->setText(current);
        m_screen->findChild<ui::TextField *>(QStringLiteral("newPasswordField"))->setText(next);
        m_screen->findChild<ui::TextField *>(QStringLiteral("confirmPasswordField"))->setText(confirm);
        button("changePasswordButton")->click();
        if (!sent) {
            QCOMPARE(snack(), QStringLiteral("New password and confirmation do not match."));
            QVERIFY(m_signIn->requests().isEmpty());
            return;
        }
        QTRY_COMPARE(snack(), QStringLiteral("Password changed. Your other sessions were signed out."));
        QCOMPARE(Json::parse(m_signIn->lastRequest().body.toStdString()),
                 Json::parse(R"({"current_password":"","new_password":"x"})"));
        QVERIFY(m_screen->findChild<ui::TextField *>(QStringLiteral("newPasswordField"))->text().isEmpty());
        // The other sessions end, but this one keeps its token.
        QVERIFY(m_session->api().hasToken());
    }

    void registerDevice()
    {
        openWith(R"({})");
        m_signIn->clear();
        auto *reg = button("registerButton");
        QCOMPARE(reg->text(), QStringLiteral("Register this device (stub)"));
        reg->click();
        QTRY_COMPARE(reg->text(), QStringLiteral("Placeholder registered"));
        QVERIFY(!reg->isEnabled());
        QCOMPARE(snack(), QStringLiteral("Placeholder device registered. Real push arrives with the APNs gate — "
                                         "nothing will actually be pushed to this token."));
        const Json body = Json::parse(m_signIn->lastRequest().body.toStdString());
        QCOMPARE(body["device_label"], "This Mac (stub)");
        // No device token was set on the ApiClient, so the body carries the same default that
        // deviceTokenSetting returns for an absent key.
        QCOMPARE(body["token"], "MOCK-DUMMY-DEVICE-ID-FOR-LOCAL-DEV-ONLY-ZZZZ");
    }

    void deviceTokenComesFromTheSetting()
    {
        QSettings settings(QDir(m_dir.path()).filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        QCOMPARE(ApiClient::deviceTokenSetting(&settings), QStringLiteral("MOCK-DUMMY-DEVICE-ID-FOR-LOCAL-DEV-ONLY-ZZZZ"));
        settings.setValue(QStringLiteral("api/device_token"), QStringLiteral("  dev-42 "));
        QCOMPARE(ApiClient::deviceTokenSetting(&settings), QStringLiteral("dev-42"));

        openWith(R"({})");
        // Set after the screen is open, which shows that the token is taken when the button is
        // pressed, not when the screen is built.
        m_session->api().setDeviceToken(ApiClient::deviceTokenSetting(&settings));
        m_signIn->clear();
        button("registerButton")->click();
        QTRY_COMPARE(m_signIn->requests().size(), 1);
        QCOMPARE(Json::parse(m_signIn->lastRequest().body.toStdString())["token"], "dev-42");
    }

    void signOutPopsToTheFirstRoute()
    {
        openWith(R"({})");
        // Depth goes from 2 to 3 here and back to 2 with the pop, so signing out has one route
        // left to remove.
        m_nav->open(new ui::Page);
        // A QPointer turns null if the screen is deleted, so isMounted is not handed a dangling
        // pointer, as m_screen could be.
        QPointer<AccountScreen> screen = m_screen;
        // The account screen is second from the top: open another above it, then come back down.
        m_nav->pop();
        m_signIn->clear();
        button("signOutButton")->click();
        QTRY_COMPARE(m_nav->depth(), 1);
        QVERIFY(!m_session->api().hasToken());
        // Signing out drops the token without sending a request.
        QVERIFY(m_signIn->requests().isEmpty());
        QVERIFY(!ui::Navigator::isMounted(screen));
    }

private:
    QTemporaryDir m_dir;
    // Declared before m_session, so it is destroyed after it. It is not reset between tests, so
    // whatever a session stores there carries over.
    platform::MemoryPreferenceStore m_prefs;
    std::shared_ptr<RecordingTransport> m_signIn;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<ui::Navigator> m_nav;
    // Not owned by the test; after cleanup it is stale until the next openWith.
    AccountScreen *m_screen = nullptr;
};

QTEST_MAIN(AccountScreenTest)
#include "tst_accountscreen.moc"
