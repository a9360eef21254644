// The session: restoring a stored sign-in at start-up, taking a sign-in reply, the reset-link
// request and signing out, against a recording transport and in-memory stores.

#include "app/core/apifailure.h"
#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "app/session.h"
#include "fakes.h"
#include "platform/services/memorypreferencestore.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Everything one test needs, built fresh each time so no token, preference or queued reply leaks
// between rows. The test shares ownership of the transport and the secure store with the session,
// so it can queue replies and plant entries beforehand and inspect both afterwards.
struct Env
{
    Env()
    {
        transport = std::make_shared<RecordingTransport>();
        secure = std::make_shared<FakeSecureStore>();
        session = std::make_unique<Session>(std::make_unique<ApiClient>(transport, QStringLiteral("api.test")),
                                            secure, &prefs);
    }
    std::shared_ptr<RecordingTransport> transport;
    std::shared_ptr<FakeSecureStore> secure;
    // The session gets a plain pointer to this member, so it must stay declared before session:
    // members are destroyed in reverse order, and the session then goes first.
    platform::MemoryPreferenceStore prefs;
    std::unique_ptr<Session> session;
};

// Returns the whole header value, scheme included, so callers compare against "Bearer " followed
// by the token.
QByteArray bearer(const HttpRequest &request)
{
    return request.header("Authorization");
}

} // namespace

// Qt Test finds the tests through the meta-object, so each must stay a private slot. A slot named
// with the suffix _data fills the table for the slot without it, which then runs once per row,
// fetching columns by name and type.
class SessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row sets what is stored before start-up and how the server answers, then the session
    // state expected afterwards. A null token means nothing is stored in that place.
    void restore_data()
    {
        QTest::addColumn<QString>("secureToken");
        QTest::addColumn<QString>("legacyToken");
        QTest::addColumn<int>("status"); // 0: no connection; -1: no request expected
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("id"); // -1: none
        QTest::addColumn<int>("notifications");

        // Here the user is nested under "user" and the name is spelled display_name. The
        // account-reply-is-the-user row covers the other accepted shape, a bare object with
        // displayName.
        const QByteArray user = R"({"user":{"id":7,"email":"ann@x.org","display_name":"Ann"}})";
        // Even with nothing to restore, one notification is expected, because the end of restoring
        // is itself a change that listeners must hear about.
        QTest::newRow("no-token") << QString() << QString() << -1 << QByteArray() << false << QString()
                                  << QString() << qint64(-1) << 1;
        QTest::newRow("empty-token") << QStringLiteral("") << QString() << -1 << QByteArray() << false
                                     << QString() << QString() << qint64(-1) << 1;
        QTest::newRow("stored-token-checked") << QStringLiteral("tok") << QString() << 200 << user << true
                                              << QStringLiteral("ann@x.org") << QStringLiteral("Ann") << qint64(7) << 1;
        QTest::newRow("legacy-preference-migrated") << QString() << QStringLiteral("old-tok") << 200 << user << true
                                                    << QStringLiteral("ann@x.org") << QStringLiteral("Ann")
                                                    << qint64(7) << 1;
        QTest::newRow("account-reply-is-the-user") << QStringLiteral("tok") << QString() << 200
                                                   << QByteArray(R"({"id":9,"email":"b@x.org","displayName":"Bo"})")
                                                   << true << QStringLiteral("b@x.org") << QStringLiteral("Bo")
                                                   << qint64(9) << 1;
        // Among these rows, 401 is the one answer that drops a stored sign-in, and the one that
        // expects two notifications instead of one.
        QTest::newRow("401-signs-out") << QStringLiteral("tok") << QString() << 401
                                       << QByteArray(R"({"error":"expired"})") << false << QString() << QString()
                                       << qint64(-1) << 2;
        // A server error says nothing about the token, so the session stays signed in with the
        // email and name from the preferences. The id is absent because only the email and name
        // were stored.
        QTest::newRow("500-keeps-provisional") << QStringLiteral("tok") << QString() << 500 << QByteArray() << true
                                               << QStringLiteral("stored@x.org") << QStringLiteral("Stored")
                                               << qint64(-1) << 1;
        QTest::newRow("no-connection-keeps-provisional") << QStringLiteral("tok") << QString() << 0 << QByteArray()
                                                         << true << QStringLiteral("stored@x.org")
                                                         << QStringLiteral("Stored") << qint64(-1) << 1;
        // The body is valid JSON with status 200 but an array, so no user can be read from it and
        // the stored one stays in place.
        QTest::newRow("reply-not-a-map-keeps-provisional") << QStringLiteral("tok") << QString() << 200
                                                           << QByteArray("[1,2]") << true
                                                           << QStringLiteral("stored@x.org")
                                                           << QStringLiteral("Stored") << qint64(-1) << 1;
    }
    void restore()
    {
        QFETCH(QString, secureToken);
        QFETCH(QString, legacyToken);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, signedIn);
        QFETCH(QString, email);
        QFETCH(QString, name);
        QFETCH(qint64, id);
        QFETCH(int, notifications);

        Env env;
        // The test is for null, not for empty, so a row can store an empty token as a case
        // distinct from storing none.
        if (!secureToken.isNull())
            env.secure->entries.insert(QStringLiteral("session_token"), secureToken);
        if (!legacyToken.isNull())
            env.prefs.setString(QStringLiteral("session_token"), legacyToken);
        // Email and name are stored for every row, including those without a token. The signed-out
        // rows thereby show that these two values alone do not produce a user.
        env.prefs.setString(QStringLiteral("user_email"), QStringLiteral("stored@x.org"));
        env.prefs.setString(QStringLiteral("user_name"), QStringLiteral("Stored"));
        // Status 0 queues a failed connection and a positive status queues a reply. For -1 nothing
        // is queued, as no request should go out.
        if (status == 0)
            env.transport->enqueueTransportFailure(QStringLiteral("Connection refused"));
        else if (status > 0)
            env.transport->enqueue(status, reply);

        QSignalSpy changed(env.session.get(), &Session::changed);
        // The session counts as restoring from construction on, before restore() is even called,
        // so early readers do not mistake it for signed out.
        QVERIFY(env.session->restoring());
        const auto result = runTask(env.session->restore());
        QVERIFY(!result.error);
        QVERIFY(!env.session->restoring());
        QCOMPARE(changed.count(), notifications);

        if (status < 0) {
            QVERIFY(env.transport->requests().isEmpty());
        } else {
            QCOMPARE(env.transport->requests().size(), 1);
            const auto &request = env.transport->requests().first();
            QCOMPARE(request.method, QByteArray("GET"));
            QVERIFY(request.url.path().endsWith(QLatin1String("/account")));
            // No row sets both tokens, so this picks whichever one was stored.
            const QString expected = legacyToken.isNull() ? secureToken : legacyToken;
            QCOMPARE(bearer(request), QByteArray("Bearer ") + expected.toUtf8());
        }
        // Migration is a move: the old token must arrive in the secure store and vanish from the
        // preferences.
        if (!legacyToken.isNull()) {
            QCOMPARE(env.secure->entries.value(QStringLiteral("session_token")), legacyToken);
            QVERIFY(!env.prefs.string(QStringLiteral("session_token")));
        }

        QCOMPARE(env.session->api().hasToken(), signedIn);
        QCOMPARE(env.session->user().has_value(), signedIn);
        if (signedIn) {
            QCOMPARE(env.session->user()->email, email);
            QCOMPARE(env.session->user()->displayName, name);
            // An absent id becomes -1, the table's mark for none.
            QCOMPARE(env.session->user()->id.value_or(-1), id);
        }
        // Rejection wipes the stored token and both provisional values, so the next start does not
        // bring the account back.
        if (status == 401) {
            QVERIFY(!env.secure->entries.contains(QStringLiteral("session_token")));
            QVERIFY(!env.prefs.string(QStringLiteral("user_email")));
            QVERIFY(!env.prefs.string(QStringLiteral("user_name")));
        }
    }

    // The error reaches the caller, yet restoring still ends and is announced once. Otherwise
    // anything waiting for restoring() to turn false would wait forever.
    void restoreEndsEvenWhenTheStoreFails()
    {
        Env env;
        env.secure->failReads = true;
        QSignalSpy changed(env.session.get(), &Session::changed);
        const auto result = runTask(env.session->restore());
        QVERIFY(result.error);
        QVERIFY(!env.session->restoring());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!env.session->api().hasToken());
    }

    void acceptTakesTheReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("hasUser");
        QTest::newRow("token-and-user") << QByteArray(R"({"token":"abc","user":{"id":3,"email":"c@x.org","name":"Cy"}})")
                                        << QStringLiteral("abc") << true;
        // A numeric token is accepted and kept as its text, so 12345 becomes "12345".
        QTest::newRow("token-as-number") << QByteArray(R"({"token":12345,"user":{"id":3,"email":"c@x.org","name":"Cy"}})")
                                         << QStringLiteral("12345") << true;
        // A token alone is enough to sign in. The user then stays unset, and no email or name is
        // written to the preferences.
        QTest::newRow("token-without-user") << QByteArray(R"({"token":"abc"})") << QStringLiteral("abc") << false;
    }
    void acceptTakesTheReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, token);
        QFETCH(bool, hasUser);
        Env env;
        env.transport->enqueue(200, reply);
        QSignalSpy changed(env.session.get(), &Session::changed);
        // The password is three spaces so that any trimming on the way would show in the request
        // body checked at the end.
        const auto result = runTask(env.session->signIn(QStringLiteral("c@x.org"), QStringLiteral("   ")));
        QVERIFY(!result.error);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(env.session->api().token().value_or(QString()), token);
        QCOMPARE(env.secure->entries.value(QStringLiteral("session_token")), token);
        QCOMPARE(env.session->user().has_value(), hasUser);
        QCOMPARE(env.prefs.string(QStringLiteral("user_email")).has_value(), hasUser);
        QCOMPARE(env.prefs.string(QStringLiteral("user_name")).has_value(), hasUser);
        if (hasUser) {
            QCOMPARE(*env.prefs.string(QStringLiteral("user_email")), QStringLiteral("c@x.org"));
            QCOMPARE(*env.prefs.string(QStringLiteral("user_name")), QStringLiteral("Cy"));
            QCOMPARE(env.session->user()->id.value_or(-1), 3);
        }
        // The password goes out exactly as typed.
        const Json body = Json::parse(env.transport->lastRequest().body.toStdString());
        QCOMPARE(QString::fromStdString(body["password"].get<std::string>()), QStringLiteral("   "));
    }

    // An absent, null or empty token all count as no token, even though the reply has status 200.
    void replyWithoutTokenChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no-token") << QByteArray(R"({"user":{"id":1}})");
        QTest::newRow("null-token") << QByteArray(R"({"token":null})");
        QTest::newRow("empty-token") << QByteArray(R"({"token":""})");
    }
    void replyWithoutTokenChangesNothing()
    {
        QFETCH(QByteArray, reply);
        Env env;
        env.transport->enqueue(200, reply);
        QSignalSpy changed(env.session.get(), &Session::changed);
        const auto result = runTask(env.session->signUp(QStringLiteral("a@x.org"), QStringLiteral("A"),
                                                        QStringLiteral("pw")));
        const auto *failure = result.failure<ApiException>();
        // QVERIFY leaves the test function when the check fails, so the pointer is not null in the
        // lines below.
        QVERIFY(failure);
        // The failure carries 0 and not the reply's 200, since the HTTP exchange itself succeeded.
        QCOMPARE(failure->statusCode(), 0);
        QCOMPARE(failure->message(), QStringLiteral("Server did not return a session token."));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!env.session->api().hasToken());
        QVERIFY(!env.session->user());
        QVERIFY(env.secure->entries.isEmpty());
    }

    void forgotPasswordText_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        // The wording is conditional, so it does not reveal whether the account exists.
        const QString fallback = QStringLiteral("If an account has that email, a reset link is on its way");
        QTest::newRow("empty-body") << QByteArray() << fallback;
        QTest::newRow("no-message") << QByteArray(R"({"ok":true})") << fallback;
        // A JSON null is treated like a missing message, while the number in the next row is shown
        // as text.
        QTest::newRow("null-message") << QByteArray(R"({"message":null})") << fallback;
        QTest::newRow("number-message") << QByteArray(R"({"message":5})") << QStringLiteral("5");
        QTest::newRow("server-message") << QByteArray(R"({"message":"Check your inbox"})")
                                        << QStringLiteral("Check your inbox");
    }
    void forgotPasswordText()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        Env env;
        env.transport->enqueue(200, reply);
        QSignalSpy changed(env.session.get(), &Session::changed);
        const auto result = runTask(env.session->forgotPassword(QStringLiteral("a@x.org")));
        QVERIFY(!result.error);
        QCOMPARE(*result.value, text);
        // Asking for a reset link leaves the sign-in state alone, so listeners hear nothing.
        QCOMPARE(changed.count(), 0);
    }

    void signOutForgetsAllThreeValues()
    {
        Env env;
        env.transport->enqueue(200, R"({"token":"abc","user":{"id":3,"email":"c@x.org","name":"Cy"}})");
        QVERIFY(!runTask(env.session->signIn(QStringLiteral("c@x.org"), QStringLiteral("pw"))).error);
        // Plants a token in the old place after signing in. If signing out left it there, a later
        // restore() would find it, migrate it and sign the user back in.
        env.prefs.setString(QStringLiteral("session_token"), QStringLiteral("stale"));
        // Drops the recorded sign-in request, so the emptiness check at the end speaks for
        // signOut() alone: it works locally and contacts no server.
        env.transport->clear();
        QSignalSpy changed(env.session.get(), &Session::changed);
        QVERIFY(!runTask(env.session->signOut()).error);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!env.session->api().hasToken());
        QVERIFY(!env.session->user());
        QVERIFY(env.secure->entries.isEmpty());
        // Covers the planted token as well as the email and name that signing in wrote.
        QVERIFY(env.prefs.values().isEmpty());
        QVERIFY(env.transport->requests().isEmpty());
    }

    // Without a keyring, sign-in still succeeds and the token lives in memory only. Two sign-ins
    // on the same session must raise the notice once, not once per sign-in.
    void noKeyringIsToldOnce()
    {
        Env env;
        env.secure->noKeyring = true;
        QSignalSpy told(env.session.get(), &Session::tokenKeptForThisRunOnly);
        for (int i = 0; i < 2; ++i) {
            env.transport->enqueue(200, R"({"token":"abc"})");
            QVERIFY(!runTask(env.session->signIn(QStringLiteral("c@x.org"), QStringLiteral("pw"))).error);
        }
        QCOMPARE(told.count(), 1);
        QVERIFY(env.session->api().hasToken());
        // Nothing of the token reaches the preferences.
        for (const auto &value : env.prefs.values())
            QVERIFY(!value.contains(QLatin1String("abc")));
    }
};

// The session needs an event loop but no windows, so the guiless main suffices. The moc include
// below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
