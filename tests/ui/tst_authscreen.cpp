// The sign-in screen: its modes and views, the validation texts, what each flow sends, and the
// busy state while a request runs.

#include "app/core/testing/recordingtransport.h"
#include "app/screens/auth/authscreen.h"
#include "app/session.h"
#include "fakes.h"
#include "platform/services/memorypreferencestore.h"
#include "platform/ui/busybutton.h"
#include "platform/ui/navigator.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/textfield.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Works a real AuthScreen through its widgets, with a Session whose transport the test supplies.
// build puts the screen up as the only page; the test then picks a mode, fills fields and submits
// by click or Enter. A RecordingTransport serves where the content of a request or its absence
// matters, a GatedTransport where the state between request and reply does.
class AuthScreenTest : public QObject
{
    Q_OBJECT

private:
    // Signs nobody in, so a later hasToken shows that the flow under test set the token. The
    // navigator must be shown, since isVisible is false for a child of a hidden window.
    void build(std::shared_ptr<HttpTransport> transport)
    {
        m_session = std::make_unique<Session>(
            std::make_unique<ApiClient>(std::move(transport), QStringLiteral("api.test")),
            std::make_shared<FakeSecureStore>(), &m_prefs);
        m_nav = std::make_unique<ui::Navigator>();
        m_nav->resize(480, 900);
        m_screen = new AuthScreen(*m_session);
        m_nav->setHome(m_screen);
        m_nav->show();
    }
    // Finds hidden fields too, so a test can fill a field that the current mode does not show.
    ui::TextField *field(const char *name) { return m_screen->findChild<ui::TextField *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return m_screen->findChild<QPushButton *>(QLatin1String(name)); }
    void type(const char *name, const QString &text) { field(name)->setText(text); }
    QString subtitle() { return m_screen->findChild<QLabel *>(QStringLiteral("subtitle"))->text(); }
    QString snack() { return m_nav->snackBars()->currentText(); }
    // Segment 0 is sign-in, 1 is claim and 2 is sign-up; the mode columns of the data tables use
    // the same numbers.
    void chooseMode(int index) { m_screen->findChild<ui::SegmentedControl *>()->segment(index)->click(); }

private Q_SLOTS:
    void cleanup()
    {
        // The screen was built with a reference to the session, so it has to go before the session
        // does.
        m_nav.reset();
        m_session.reset();
    }

    // One screen is walked through step by step, and each block starts from the state the one
    // before it left, so the blocks can't be reordered freely.
    void modesAndViews()
    {
        build(std::make_shared<RecordingTransport>());
        QCOMPARE(m_screen->mode(), AuthMode::signIn);
        QCOMPARE(subtitle(), QStringLiteral("Welcome back"));
        QVERIFY(!field("nameField")->isVisible());
        QVERIFY(button("forgotButton")->isVisible());
        QCOMPARE(button("switchModeButton")->text(), QStringLiteral("First time? Claim your account"));
        QCOMPARE(button("submitButton")->text(), QStringLiteral("Sign in"));

        // Typed once and checked after the change of mode and again after the recovery view: the
        // email must survive both.
        type("emailField", QStringLiteral("kept@x.org"));
        chooseMode(2);
        QCOMPARE(m_screen->mode(), AuthMode::signUp);
        QCOMPARE(subtitle(), QStringLiteral("Create your account"));
        QCOMPARE(button("submitButton")->text(), QStringLiteral("Sign up"));
        QVERIFY(field("nameField")->isVisible());
        QVERIFY(!button("forgotButton")->isVisible());
        QVERIFY(!m_screen->findChild<QWidget *>(QStringLiteral("claimCard"))->isVisible());
        QCOMPARE(field("emailField")->text(), QStringLiteral("kept@x.org"));

        // From sign-up the text button goes to claim, and from claim back to sign-in.
        QCOMPARE(button("switchModeButton")->text(), QStringLiteral("First time? Claim your account"));
        button("switchModeButton")->click();
        QCOMPARE(m_screen->mode(), AuthMode::claim);
        QCOMPARE(subtitle(), QStringLiteral("Claim your account"));
        QCOMPARE(button("submitButton")->text(), QStringLiteral("Claim account"));
        QVERIFY(m_screen->findChild<QWidget *>(QStringLiteral("claimCard"))->isVisible());
        // The text button must move the segmented control as well, or the two would show different
        // modes.
        QVERIFY(m_screen->findChild<ui::SegmentedControl *>()->segment(1)->isChecked());
        QCOMPARE(button("switchModeButton")->text(), QStringLiteral("Already claimed? Sign in"));
        button("switchModeButton")->click();
        QCOMPARE(m_screen->mode(), AuthMode::signIn);

        // Recovery view and back; the new password typed there is the sign-in password.
        button("forgotButton")->click();
        QVERIFY(m_screen->isRecovery());
        QCOMPARE(subtitle(), QStringLiteral("Reset your password"));
        QVERIFY(!field("passwordField")->isVisible());
        QVERIFY(field("emailField")->isVisible());
        // The token field stays hidden until the user says that they have a token.
        QVERIFY(!field("resetTokenField")->isVisible());
        button("haveTokenButton")->click();
        QVERIFY(field("resetTokenField")->isVisible());
        type("newPasswordField", QStringLiteral("n3w-secret"));
        button("backToSignInButton")->click();
        QVERIFY(!m_screen->isRecovery());
        QCOMPARE(m_screen->mode(), AuthMode::signIn);
        QCOMPARE(field("passwordField")->text(), QStringLiteral("n3w-secret"));
        QCOMPARE(field("emailField")->text(), QStringLiteral("kept@x.org"));
    }

    // The email is trimmed before it is tested for empty, the password is not: three blanks are no
    // email, yet two blanks are a password and are sent. A blank name stops claim and sign-up but
    // not sign-in.
    void submitValidation_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: the request goes out
        QTest::newRow("blank-email") << 0 << QStringLiteral("   ") << QString() << QStringLiteral("pw")
                                     << QStringLiteral("Enter your email and a password.");
        QTest::newRow("empty-password") << 0 << QStringLiteral("a@x.org") << QString() << QString()
                                        << QStringLiteral("Enter your email and a password.");
        QTest::newRow("blank-password-is-sent") << 0 << QStringLiteral("a@x.org") << QString() << QStringLiteral("  ")
                                                << QString();
        QTest::newRow("sign-up-blank-name") << 2 << QStringLiteral("a@x.org") << QStringLiteral("  ")
                                            << QStringLiteral("pw") << QStringLiteral("Enter your name.");
        QTest::newRow("claim-blank-name") << 1 << QStringLiteral("a@x.org") << QString() << QStringLiteral("pw")
                                          << QStringLiteral("Enter your name.");
        QTest::newRow("sign-in-ignores-name") << 0 << QStringLiteral("a@x.org") << QString() << QStringLiteral("pw")
                                              << QString();
    }
    void submitValidation()
    {
        QFETCH(int, mode);
        QFETCH(QString, email);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        auto transport = std::make_shared<RecordingTransport>();
        // Queued for every row, though only rows with an empty message use it. Its error text in
        // the snack bar then proves that the reply was handled.
        transport->enqueue(401, R"({"error":"Wrong email or password"})");
        build(transport);
        chooseMode(mode);
        type("emailField", email);
        type("nameField", name);
        type("passwordField", password);
        button("submitButton")->click();
        if (message.isEmpty()) {
            // Checked without waiting: the request leaves within the click, and only the reply
            // needs QTRY.
            QCOMPARE(transport->requests().size(), 1);
            QTRY_COMPARE(snack(), QStringLiteral("Wrong email or password"));
        } else {
            QCOMPARE(snack(), message);
            QVERIFY(transport->requests().isEmpty());
        }
    }

    void flowsSendTrimmedEmailAndPasswordAsTyped_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // The name is typed in this mode too, but it must not appear in the body.
        QTest::newRow("sign-in") << 0 << QStringLiteral("/auth/signin")
                                 << QByteArray(R"({"email":"a@x.org","password":" pw "})");
        QTest::newRow("claim") << 1 << QStringLiteral("/auth/claim")
                               << QByteArray(R"({"email":"a@x.org","display_name":"Ann","password":" pw "})");
        QTest::newRow("sign-up") << 2 << QStringLiteral("/auth/signup")
                                 << QByteArray(R"({"email":"a@x.org","display_name":"Ann","password":" pw "})");
    }
    void flowsSendTrimmedEmailAndPasswordAsTyped()
    {
        QFETCH(int, mode);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        auto transport = std::make_shared<RecordingTransport>();
        transport->enqueue(200, R"({"token":"t","user":{"id":1,"email":"a@x.org"}})");
        build(transport);
        chooseMode(mode);
        // Blanks around all three values show the difference: email and name lose them, so " Ann "
        // becomes "Ann", but the password goes out as " pw ".
        type("emailField", QStringLiteral("  a@x.org "));
        type("nameField", QStringLiteral(" Ann "));
        type("passwordField", QStringLiteral(" pw "));
        // Enter in the password field must submit just as the button does.
        QTest::keyClick(field("passwordField")->lineEdit(), Qt::Key_Return);
        QCOMPARE(transport->requests().size(), 1);
        QVERIFY(transport->lastRequest().url.path().endsWith(path));
        QCOMPARE(Json::parse(transport->lastRequest().body.toStdString()), Json::parse(body.toStdString()));
        QTRY_VERIFY(m_session->api().hasToken());
    }

    void busyWhileARequestRuns()
    {
        // GatedTransport suspends send until answer is called, so the checks below see the state
        // between request and reply.
        auto transport = std::make_shared<GatedTransport>();
        build(transport);
        type("emailField", QStringLiteral("a@x.org"));
        type("passwordField", QStringLiteral("pw"));
        auto *submit = qobject_cast<ui::BusyButton *>(button("submitButton"));
        submit->click();
        QVERIFY(m_screen->isBusy());
        QVERIFY(!submit->isEnabled());
        QVERIFY(submit->isShowingSpinner());
        // These two belong to the recovery view, which is not open now; being busy still covers
        // them.
        QVERIFY(!button("sendResetButton")->isEnabled());
        QVERIFY(!button("resetPasswordButton")->isEnabled());
        // Neither a click nor Enter starts a second request.
        submit->click();
        // A disabled button ignores click, but a key press in the field is a separate way in, so
        // both are tried.
        QTest::keyClick(field("passwordField")->lineEdit(), Qt::Key_Return);
        // Answered requests stay in pending, so its size counts all that were ever sent, not just
        // the open ones.
        QCOMPARE(transport->pending.size(), 1);

        transport->answer(500, R"({"error":"Server is down"})");
        QTRY_VERIFY(!m_screen->isBusy());
        QVERIFY(submit->isEnabled());
        QCOMPARE(submit->text(), QStringLiteral("Sign in"));
        QCOMPARE(snack(), QStringLiteral("Server is down"));
        // After a failure the inputs stay, so the user can try again without retyping them.
        QCOMPARE(field("emailField")->text(), QStringLiteral("a@x.org"));
        QCOMPARE(field("passwordField")->text(), QStringLiteral("pw"));
    }

    void resetLinkMessage()
    {
        auto transport = std::make_shared<GatedTransport>();
        build(transport);
        button("forgotButton")->click();
        button("sendResetButton")->click();
        QCOMPARE(snack(), QStringLiteral("Enter your account email."));
        QVERIFY(transport->pending.isEmpty());

        type("emailField", QStringLiteral(" a@x.org "));
        button("sendResetButton")->click();
        QVERIFY(qobject_cast<ui::BusyButton *>(button("sendResetButton"))->isShowingSpinner());
        // A 200 with an empty body is still a success; the screen then shows its own text, which
        // does not say whether the account exists.
        transport->answer(200, QByteArray());
        auto *message = m_screen->findChild<QLabel *>(QStringLiteral("resetMessage"));
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->text(), QStringLiteral("If an account has that email, a reset link is on its way"));
        // Entries are not removed when answered, so first() is still the request from above. The
        // email went out without its blanks.
        QCOMPARE(Json::parse(transport->pending.first().first.body.toStdString())["email"], "a@x.org");

        // A second request clears the message while it runs.
        button("sendResetButton")->click();
        QVERIFY(!message->isVisible());
        // The first entry is done, so answer picks the second. Its body has a message, which takes
        // the place of the screen's own text.
        transport->answer(200, R"({"message":"Sent again"})");
        QTRY_COMPARE(message->text(), QStringLiteral("Sent again"));
        QVERIFY(message->isVisible());

        button("backToSignInButton")->click();
        button("forgotButton")->click();
        // Leaving the recovery view drops the message, so an old result is not shown on return.
        QVERIFY(!message->isVisible());
    }

    // Seven characters are refused and eight accepted. The two passwords are compared as typed, so
    // one trailing blank makes them differ, whereas the token is trimmed: " t " goes out as "t",
    // and blanks alone count as no token.
    void resetValidation_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message"); // empty: the request goes out
        QTest::newRow("blank-token") << QStringLiteral("  ") << QStringLiteral("12345678") << QStringLiteral("12345678")
                                     << QStringLiteral("Paste the reset token from your email link.");
        QTest::newRow("seven-characters") << QStringLiteral("t") << QStringLiteral("1234567") << QStringLiteral("1234567")
                                          << QStringLiteral("New password must be at least 8 characters.");
        QTest::newRow("trailing-blank-differs") << QStringLiteral("t") << QStringLiteral("12345678")
                                                << QStringLiteral("12345678 ")
                                                << QStringLiteral("The new passwords do not match.");
        QTest::newRow("eight-characters") << QStringLiteral(" t ") << QStringLiteral("12345678")
                                          << QStringLiteral("12345678") << QString();
    }
    void resetValidation()
    {
        QFETCH(QString, token);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        auto transport = std::make_shared<RecordingTransport>();
        // The reply holds a token and no user, and that must be enough for the session to have a
        // token afterwards.
        transport->enqueue(200, R"({"token":"signed-in"})");
        build(transport);
        button("forgotButton")->click();
        button("haveTokenButton")->click();
        type("resetTokenField", token);
        type("newPasswordField", password);
        type("confirmPasswordField", confirm);
        // Enter in the last field submits the reset, with no click on resetPasswordButton.
        QTest::keyClick(field("confirmPasswordField")->lineEdit(), Qt::Key_Return);
        if (message.isEmpty()) {
            QCOMPARE(transport->requests().size(), 1);
            QCOMPARE(Json::parse(transport->lastRequest().body.toStdString()),
                     Json::parse(R"({"token":"t","new_password":"12345678"})"));
            QTRY_VERIFY(m_session->api().hasToken());
        } else {
            QCOMPARE(snack(), message);
            QVERIFY(transport->requests().isEmpty());
        }
    }

private:
    // The session gets the address of this store, so it is declared first: members are destroyed
    // in reverse order, navigator, then session, then store.
    platform::MemoryPreferenceStore m_prefs;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<ui::Navigator> m_nav;
    // Not owned by the test; after cleanup it is stale until build runs again.
    AuthScreen *m_screen = nullptr;
};

// The include that follows is needed because a class with Q_OBJECT is defined in a .cpp file, so
// the code moc generates for it has to be compiled here.
QTEST_MAIN(AuthScreenTest)
#include "tst_authscreen.moc"
