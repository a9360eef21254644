// End to end against the development server: sign up, open the account screen and sign out,
// a refused and an accepted sign-in, claiming a prepared account through its confirmation mail,
// a password reset with the token from the mailed link, and a restart that restores the stored
// sign-in.

#include "app/core/apiclient.h"
#include "app/core/networktransport.h"
#include "app/screens/account/accountscreen.h"
#include "app/session.h"
#include "app/wayvaultapp.h"
#include "fakes.h"
#include "platform/services/memorypreferencestore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/textfield.h"
#include "tests/support/devserverprocess.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QtTest>

namespace {
// Handed to the server as its seed password; the sign-ins in wholeFlow() use passwords chosen
// during the flow instead.
const QString kDemoPassword = QStringLiteral("demo-pass-123");
}

class SignInFlowTest : public QObject
{
    Q_OBJECT

private:
    // Builds a new window, session and API client on each call but gives them the same m_secure
    // and m_prefs, which is what makes a second call act as a restart. initTestCase() must have
    // filled m_host and m_certPath before.
    std::unique_ptr<WayvaultApp> startApp()
    {
        auto api = std::make_unique<ApiClient>(std::make_shared<NetworkTransport>(m_certPath), m_host);
        auto app = std::make_unique<WayvaultApp>(std::make_unique<Session>(std::move(api), m_secure, &m_prefs));
        app->resize(480, 1400);
        app->show();
        return app;
    }

    // The name is the widget's object name, searched at any depth. A missing name gives null,
    // which the callers dereference at once, so the names used here must match those the screens
    // set.
    ui::TextField *field(QWidget *root, const char *name)
    {
        return root->findChild<ui::TextField *>(QLatin1String(name));
    }
    QPushButton *button(QWidget *root, const char *name)
    {
        return root->findChild<QPushButton *>(QLatin1String(name));
    }
    // Needs the sign-in screen as the home. `mode` is the segment's index: the flow uses 0 to sign
    // in, 1 to claim and 2 to sign up. The last click merely starts the request, so callers wait
    // for its outcome with a QTRY macro.
    void fill(WayvaultApp &app, int mode, const QString &email, const QString &name, const QString &password)
    {
        QWidget *screen = app.navigator()->home();
        screen->findChild<ui::SegmentedControl *>()->segment(mode)->click();
        field(screen, "emailField")->setText(email);
        field(screen, "nameField")->setText(name);
        field(screen, "passwordField")->setText(password);
        button(screen, "submitButton")->click();
    }
    // The first capture of the pattern in the newest mail of the outbox.
    QString fromLatestMail(const QString &pattern)
    {
        QDir outbox(QDir(m_server.dataDir()).filePath(QStringLiteral("outbox")));
        // Sorted by name, so the last entry is the newest mail as long as the server's file names
        // rise with time. An empty outbox, an unreadable file or a pattern that does not match
        // gives an empty string, which the callers check for.
        const auto files = outbox.entryList(QDir::Files, QDir::Name);
        if (files.isEmpty())
            return {};
        QFile mail(outbox.filePath(files.last()));
        if (!mail.open(QIODevice::ReadOnly))
            return {};
        const auto match = QRegularExpression(pattern).match(QString::fromUtf8(mail.readAll()));
        return match.hasMatch() ? match.captured(1) : QString();
    }
    QString latestResetToken()
    {
        // `\S+` stops at the first white space, so the capture is the bare token.
        return fromLatestMail(QStringLiteral("Reset token \\(valid for one hour\\): (\\S+)"));
    }
    // Opens a mailed link the way a browser would; the answer's status.
    int openLink(const QString &link)
    {
        QFile certFile(m_certPath);
        if (!certFile.open(QIODevice::ReadOnly))
            return 0;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The server's certificate becomes the one authority this request accepts, in place of the
        // default set.
        tls.setCaCertificates({QSslCertificate(&certFile, QSsl::Pem)});
        QNetworkRequest request{QUrl(link)};
        request.setSslConfiguration(tls);
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // wait() looks for an emission from now on, so a reply that had already finished would
        // hold it for the full 60 s.
        if (!reply->isFinished())
            finished.wait(60000);
        // Without an HTTP answer the attribute is an invalid QVariant and toInt() gives 0, the
        // same value as for an unreadable certificate file.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }

private Q_SLOTS:
    // Qt Test runs this once before wholeFlow(); if the server does not start, the failed check
    // keeps the flow from running at all.
    void initTestCase()
    {
        QString failure;
        QVERIFY2(m_server.start({.seed = true, .seedPassword = kDemoPassword}, &failure), qPrintable(failure));
        m_host = m_server.host;
        m_certPath = m_server.certificate;
        QVERIFY(QFile::exists(m_certPath));
        m_secure = std::make_shared<FakeSecureStore>();
    }

    void cleanupTestCase()
    {
        m_server.stop();
    }

    // One long function because the steps build on each other: the account signed up first is
    // later refused, accepted, given a new password and restored. Requests finish in the event
    // loop, so their outcomes are awaited, with a limit of 10 s.
    void wholeFlow()
    {
        auto app = startApp();
        QTRY_COMPARE_WITH_TIMEOUT(app->home(), WayvaultApp::Home::SignIn, 10000);

        // Sign up.
        fill(*app, 2, QStringLiteral(" new@roamwell.test "), QStringLiteral("New Person"), QStringLiteral("first-pass-1"));
        QTRY_COMPARE_WITH_TIMEOUT(app->home(), WayvaultApp::Home::Trips, 10000);
        QVERIFY(!m_secure->entries.value(QStringLiteral("session_token")).isEmpty());
        // The address was typed with a space at both ends; the stored one has them trimmed.
        QCOMPARE(m_prefs.string(QStringLiteral("user_email")).value_or(QString()), QStringLiteral("new@roamwell.test"));

        // The account screen reads the account; "Sign out" closes it and shows the sign-in screen.
        app->navigator()->home()->findChild<QAction *>(QStringLiteral("accountAction"))->trigger();
        auto *account = qobject_cast<AccountScreen *>(app->navigator()->currentPage());
        QVERIFY(account);
        auto *title = account->findChild<QLabel *>(QStringLiteral("profileTitle"));
        // Waited for because the account is read from the server; the name is compared once the
        // label shows.
        QTRY_VERIFY_WITH_TIMEOUT(title->isVisible(), 10000);
        QCOMPARE(title->text(), QStringLiteral("New Person"));
        button(account, "signOutButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(app->home(), WayvaultApp::Home::SignIn, 10000);
        // A depth of 1 means that just the home is left: the account screen has been closed, not
        // merely covered.
        QCOMPARE(app->navigator()->depth(), 1);
        QVERIFY(m_secure->entries.isEmpty());
        QVERIFY(m_prefs.values().isEmpty());

        // A refused sign-in shows the server's text; the right password gets in.
        fill(*app, 0, QStringLiteral("new@roamwell.test"), QString(), QStringLiteral("wrong-pass"));
        QTRY_VERIFY_WITH_TIMEOUT(!app->navigator()->snackBars()->currentText().isEmpty(), 10000);
        QCOMPARE(app->home(), WayvaultApp::Home::SignIn);
        fill(*app, 0, QStringLiteral("new@roamwell.test"), QString(), QStringLiteral("first-pass-1"));
        QTRY_COMPARE_WITH_TIMEOUT(app->home(), WayvaultApp::Home::Trips, 10000);
        // The next fill() looks up the sign-in screen without waiting, so the home must have
        // switched back by the time this await returns.
        QCoro::waitFor(app->session().signOut());

        // Claim the prepared account: the server asks for the mailed confirmation first, and the
        // chosen password works once its link has been opened.
        fill(*app, 1, QStringLiteral("sam@roamwell.test"), QStringLiteral("Sam"), QStringLiteral("sam-pass-123"));
        QTRY_VERIFY_WITH_TIMEOUT(app->navigator()->snackBars()->currentText().contains(QStringLiteral("confirmation mail")), 10000);
        QCOMPARE(app->home(), WayvaultApp::Home::SignIn);
        fill(*app, 0, QStringLiteral("sam@roamwell.test"), QString(), QStringLiteral("sam-pass-123"));
        // Snack bars queue, so this text may have to wait until the claim's message has run out.
        // Looking for its own words keeps the older message from satisfying the check.
        QTRY_VERIFY_WITH_TIMEOUT(app->navigator()->snackBars()->currentText().contains(QStringLiteral("not confirmed yet")), 10000);
        QCOMPARE(app->home(), WayvaultApp::Home::SignIn);
        const QString link = fromLatestMail(QStringLiteral("(https://\\S+/auth/confirm-claim\\?token=\\S+)"));
        QVERIFY(!link.isEmpty());
        // This request is what confirms the claim: the same email and password are refused just
        // before it and accepted just after.
        QCOMPARE(openLink(link), 200);
        fill(*app, 0, QStringLiteral("sam@roamwell.test"), QString(), QStringLiteral("sam-pass-123"));
        QTRY_COMPARE_WITH_TIMEOUT(app->home(), WayvaultApp::Home::Trips, 10000);
        QCOMPARE(app->session().user()->email, QStringLiteral("sam@roamwell.test"));
        QCOMPARE(app->session().user()->displayName, QStringLiteral("Sam"));
        QCoro::waitFor(app->session().signOut());

        // Reset the password with the token from the mailed link.
        QWidget *screen = app->navigator()->home();
        screen->findChild<ui::SegmentedControl *>()->segment(0)->click();
        button(screen, "forgotButton")->click();
        field(screen, "emailField")->setText(QStringLiteral("new@roamwell.test"));
        button(screen, "sendResetButton")->click();
        auto *message = screen->findChild<QLabel *>(QStringLiteral("resetMessage"));
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 10000);
        QCOMPARE(message->text(), QStringLiteral("If an account has that email, a reset link is on its way"));
        // Read after the message has appeared, when the server has answered and the reset mail is
        // the newest in the outbox.
        const QString token = latestResetToken();
        QVERIFY(!token.isEmpty());
        button(screen, "haveTokenButton")->click();
        // The added spaces stand for an untidy paste; the token must be accepted in spite of them.
        field(screen, "resetTokenField")->setText(QLatin1Char(' ') + token + QLatin1Char(' '));
        field(screen, "newPasswordField")->setText(QStringLiteral("second-pass-2"));
        field(screen, "confirmPasswordField")->setText(QStringLiteral("second-pass-2"));
        button(screen, "resetPasswordButton")->click();
        // A successful reset also signs in: the new password is not typed again on the sign-in
        // form.
        QTRY_COMPARE_WITH_TIMEOUT(app->home(), WayvaultApp::Home::Trips, 10000);

        // A restart restores the stored sign-in and checks it with the server.
        app.reset();
        auto again = startApp();
        // Compared without waiting: the spinner is what the new window shows until the stored
        // sign-in has been checked.
        QCOMPARE(again->home(), WayvaultApp::Home::Spinner);
        QTRY_COMPARE_WITH_TIMEOUT(again->home(), WayvaultApp::Home::Trips, 10000);
        QVERIFY(again->session().user()->id.has_value());
        // The account restored is the one that reset its password, not Sam's, which was signed out
        // earlier.
        QCOMPARE(again->session().user()->displayName, QStringLiteral("New Person"));
    }

private:
    DevServerProcess m_server;
    QString m_host;
    QString m_certPath;
    // Shared with the session of each window, so the entries survive app.reset().
    std::shared_ptr<FakeSecureStore> m_secure;
    // Sessions get its address, so it must outlive the windows; those are local to wholeFlow().
    platform::MemoryPreferenceStore m_prefs;
};

QTEST_MAIN(SignInFlowTest)
#include "tst_signinflow.moc"
