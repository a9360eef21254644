/*
 * Runs the development API server in this process and talks to it over TLS on the local machine,
 * checking replies by status code and JSON content. Each test starts its own server through
 * start(), signs up accounts, creates a trip and then sends requests as different users by passing
 * their tokens. Mail is not sent anywhere: the server writes it as files to an outbox folder,
 * where the tests pick up reset tokens and confirmation links. The certificate and key made in
 * initTestCase() are shared by all servers, so that step has to come first.
 */
#include "testclient.h"

#include "devserver/apiserver.h"
#include "devserver/certificate.h"
#include "devserver/seeder.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using devserver::ApiServer;
using Json = devserver::Json;

namespace {

// A 1x1 PNG: photos must be pictures.
const char pixelPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// Gives empty text when the key is absent, null or not a string, so a comparison fails with a
// readable message where a direct conversion would throw.
QString str(const Json &j, const char *key)
{
    return j.is_object() && j.contains(key) && j[key].is_string() ? QString::fromStdString(j[key].get<std::string>()) : QString();
}

// Gives -1 when the key is absent or not a whole number. A fraction such as 1.0 also counts as not
// whole, so amounts and ids must arrive as JSON integers.
qint64 num(const Json &j, const char *key)
{
    return j.is_object() && j.contains(key) && j[key].is_number_integer() ? j[key].get<qint64>() : -1;
}

} // namespace

// Holds what all tests share, the temporary folder and the TLS pair, plus helpers for the steps
// that most scenarios begin with. Accounts, trips and servers belong to the single test that made
// them.
class DevServerApiTest : public QObject
{
    Q_OBJECT

    struct Running
    {
        // Declared before the client, so on destruction the client goes first and its server is
        // still there while it closes.
        std::unique_ptr<ApiServer> server;
        std::unique_ptr<TestClient> client;
        // Lets a test write s->get(...) for requests, while s.server still reaches the server
        // object directly for its outbox and store.
        TestClient *operator->() { return client.get(); }
    };

    // What a test needs to act as a user: the session token for requests and the id to compare
    // with author, owner and payer fields.
    struct Account
    {
        QString token;
        qint64 id = 0;
    };

    // Holds the TLS files, the outboxes and the restart database, and is deleted with its contents
    // when the test object goes.
    QTemporaryDir m_dir;
    QSslCertificate m_cert;
    QSslKey m_key;

    // Starts a server with the given options and a client connected to its port. The options are
    // taken by value, so filling in the outbox folder leaves the caller's copy unchanged and the
    // same options can start a second server.
    Running start(ApiServer::Options options = {})
    {
        // Each server gets a numbered folder, outbox-1, outbox-2 and so on, so a test that counts
        // mails does not see those of another server.
        if (options.outboxDir.isEmpty())
            options.outboxDir = m_dir.filePath(QStringLiteral("outbox-%1").arg(++m_serial));
        Running r;
        r.server = std::make_unique<ApiServer>(options);
        // The QVERIFY macros leave with a bare return, which a function that returns a value
        // cannot do. A server that won't start ends the whole run instead.
        if (!r.server->isReady())
            qFatal("server not ready: %s", qPrintable(r.server->errorText()));
        // Comes before listen(), so the first connection already meets the certificate.
        r.server->sslSetup(m_cert, m_key);
        // Port 0 lets the system choose a free port, which avoids clashes between servers. The
        // chosen one is returned, and 0 there means that listening failed.
        const quint16 port = r.server->listen(QHostAddress::LocalHost, 0);
        if (!port)
            qFatal("cannot listen");
        r.client = std::make_unique<TestClient>(port, m_cert);
        return r;
    }

    // Signs up with one fixed password, which tests repeat when they sign in again. Tests that
    // need another password or a refused sign-up post the request themselves.
    Account signUp(Running &s, const QString &email, const QString &name = QStringLiteral("Traveller"))
    {
        const auto r = s->post(QStringLiteral("/auth/signup"),
                               Json{{"email", email.toStdString()}, {"display_name", name.toStdString()},
                                    {"password", "correct horse"}});
        if (r.status != 201)
            qWarning() << "signup failed" << r.status << r.body;
        return {str(r.json, "token"), num(r.json["user"], "id")};
    }

    // Creates a trip that starts and ends on the same day and returns its id, or -1 when the reply
    // holds none.
    qint64 newTrip(Running &s, const Account &a, const char *name = "Trip")
    {
        const auto r = s->post(QStringLiteral("/trips"), Json{{"name", name}, {"start_date", "2027-05-01"}, {"end_date", "2027-05-01"}}, a.token);
        return num(r.json, "id");
    }

    // Full paths of the mails this server wrote, sorted by name. confirmationLink() depends on
    // that order when it looks for the newest.
    QStringList outboxFiles(const Running &s)
    {
        QDir dir(s.server->outbox().directory());
        QStringList out;
        for (const QString &f : dir.entryList(QDir::Files, QDir::Name))
            out.append(dir.filePath(f));
        return out;
    }

    // The newest mail to that address that carries a confirmation link; the link itself.
    QString confirmationLink(const Running &s, const QString &to)
    {
        const QStringList files = outboxFiles(s);
        // Walks from the last file to the first, so when an address got several links the latest
        // one is returned.
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            QFile f(*it);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString mail = QString::fromUtf8(f.readAll());
            // The link runs up to the next white space, so the token is captured whole whatever
            // characters it uses.
            const auto m = QRegularExpression(QStringLiteral("(https://\\S+/auth/confirm-claim\\?token=\\S+)")).match(mail);
            // The recipient has to be the first line, and the line break is part of the
            // comparison, so an address that merely begins with the wanted one does not match.
            if (mail.startsWith(QStringLiteral("To: ") + to + QLatin1Char('\n')) && m.hasMatch())
                return m.captured(1);
        }
        return {};
    }

    // Follows the link as a mail reader would, without a session. Only the part from /auth/ on is
    // used, because the client already knows the host and port. Without a mail the result is false
    // and no request is sent.
    bool openConfirmationLink(Running &s, const QString &to)
    {
        const QString link = confirmationLink(s, to);
        const QString path = link.mid(link.indexOf(QStringLiteral("/auth/")));
        return !link.isEmpty() && s->get(path, QString()).status == 200;
    }

    // Adds someone who already has an account. For such an address the invitation counts as
    // accepted at once, so accepted_at must be filled and no claim is needed. A failed check here
    // returns only from this helper: the failure is recorded, but the calling test goes on.
    void makeMember(Running &s, qint64 trip, const Account &owner, const QString &email, const char *role)
    {
        const auto r = s->post(QStringLiteral("/trips/%1/invites").arg(trip), Json{{"email", email.toStdString()}, {"role", role}}, owner.token);
        QCOMPARE(r.status, 201);
        QVERIFY(!str(r.json["invite"], "accepted_at").isEmpty());
    }

    // Number of servers started so far, used to name their outbox folders.
    int m_serial = 0;

private Q_SLOTS:
    // Runs once before all tests and makes the certificate that each start() uses. If it fails, Qt
    // Test skips the test functions.
    void initTestCase()
    {
        // Sends the standard locations to test folders, so nothing here touches the user's real
        // application data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        devserver::Certificate cert;
        QString error;
        QVERIFY2(cert.ensure(m_dir.filePath(QStringLiteral("tls")), &error), qPrintable(error));
        // The mask contains both the bits that must be off and the one that must be on: group and
        // others may not read the private key, while its owner can.
        QCOMPARE(QFile::permissions(cert.keyPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ReadUser),
                 QFileDevice::Permissions(QFileDevice::ReadUser));
        QFile c(cert.certPath), k(cert.keyPath);
        QVERIFY(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
        m_cert = QSslCertificate(&c, QSsl::Pem);
        // QSslKey has to be told the algorithm. A key of another kind would load as null and be
        // caught by the check below.
        m_key = QSslKey(&k, QSsl::Rsa, QSsl::Pem);
        QVERIFY(!m_cert.isNull() && !m_key.isNull());
    }

    void signUpSignInAndAccount()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("ana@example.test"), QStringLiteral("Ana"));
        QVERIFY(!a.token.isEmpty());
        QVERIFY(a.id > 0);

        // The same address in capitals is the same account, so this is a conflict and not a second
        // user.
        auto again = s->post(QStringLiteral("/auth/signup"), Json{{"email", "ANA@example.test"}, {"display_name", "X"}, {"password", "another one"}});
        QCOMPARE(again.status, 409);
        QVERIFY(!again.error().isEmpty());
        // The address is new, so the refusal comes from the five-letter password.
        auto weak = s->post(QStringLiteral("/auth/signup"), Json{{"email", "b@example.test"}, {"password", "short"}});
        QCOMPARE(weak.status, 400);

        auto wrong = s->post(QStringLiteral("/auth/signin"), Json{{"email", "ana@example.test"}, {"password", "wrong password"}});
        QCOMPARE(wrong.status, 401);
        QVERIFY(!wrong.error().isEmpty());
        auto in = s->post(QStringLiteral("/auth/signin"), Json{{"email", "ana@example.test"}, {"password", "correct horse"}});
        QCOMPARE(in.status, 200);
        const QString token = str(in.json, "token");
        // Each sign-in opens a session of its own, separate from the one that sign-up returned.
        QVERIFY(token != a.token);
        QCOMPARE(str(in.json["user"], "display_name"), QStringLiteral("Ana"));

        auto account = s->get(QStringLiteral("/account"), token);
        QCOMPARE(account.status, 200);
        QCOMPARE(str(account.json["user"], "email"), QStringLiteral("ana@example.test"));
        // All preferences are listed for a new account, although nothing has been set yet.
        QCOMPARE(account.json["notification_preferences"].size(), size_t(6));

        // Sends one preference only. The others must keep their value, which the check on
        // flight_changes below confirms.
        QCOMPARE(s->put(QStringLiteral("/account/notification-preferences"), Json{{"expenses", false}}, token).status, 200);
        account = s->get(QStringLiteral("/account"), token);
        QVERIFY(account.json["notification_preferences"]["expenses"] == Json(false));
        QVERIFY(account.json["notification_preferences"]["flight_changes"] == Json(true));

        // Tokens are kept only as digests.
        QCOMPARE(s.server->store().tokenUser(token.toLatin1(), QStringLiteral("session"), QDateTime::currentDateTimeUtc()), std::nullopt);
    }

    // Covers a missing token and a made-up one, for reading and for creating, and includes the
    // place lookup, which touches no trip.
    void requestsWithoutValidTokenAre401_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token");
        QTest::newRow("no-token-trips") << QByteArray("GET") << QStringLiteral("/trips") << QString();
        QTest::newRow("no-token-account") << QByteArray("GET") << QStringLiteral("/account") << QString();
        QTest::newRow("bogus-token") << QByteArray("GET") << QStringLiteral("/trips") << QStringLiteral("not-a-token");
        QTest::newRow("no-token-create") << QByteArray("POST") << QStringLiteral("/trips") << QString();
        QTest::newRow("no-token-places") << QByteArray("GET") << QStringLiteral("/places/details?name=X&lat=1.0&lng=2.0") << QString();
    }
    void requestsWithoutValidTokenAre401()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QString, token);
        auto s = start();
        // The body and the query values are well formed, so the 401 can only come from the token.
        const auto r = s->send(verb, path, verb == "POST" ? QByteArray(R"({"name":"x"})") : QByteArray(), token);
        QCOMPARE(r.status, 401);
        QVERIFY(!r.error().isEmpty());
    }

    void expiredTokenIs401()
    {
        QDateTime clock = QDateTime::currentDateTimeUtc();
        ApiServer::Options o;
        o.tokenLifetimeSecs = 3600;
        // The server reads the test's variable through this reference, so changing it moves the
        // server's time. The variable is declared before the server and therefore outlives it.
        o.clock = [&clock] { return clock; };
        auto s = start(o);
        const Account a = signUp(s, QStringLiteral("t@example.test"));
        QCOMPARE(s->get(QStringLiteral("/trips"), a.token).status, 200);
        // One second past the lifetime of 3600, so the same token that worked a moment ago is
        // refused without any real waiting.
        clock = clock.addSecs(3601);
        QCOMPARE(s->get(QStringLiteral("/trips"), a.token).status, 401);
    }

    void forgotAndResetPasswordThroughOutbox()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("reset@example.test"));
        // An unknown address gets the same status and the same message as a known one, so the
        // reply does not tell who has an account. Only the outbox shows the difference.
        auto unknown = s->post(QStringLiteral("/auth/forgot-password"), Json{{"email", "nobody@example.test"}});
        QCOMPARE(unknown.status, 200);
        QVERIFY(outboxFiles(s).isEmpty());

        auto forgot = s->post(QStringLiteral("/auth/forgot-password"), Json{{"email", "reset@example.test"}});
        QCOMPARE(forgot.status, 200);
        QCOMPARE(str(forgot.json, "message"), str(unknown.json, "message"));
        const QStringList files = outboxFiles(s);
        QCOMPARE(files.size(), 1);
        // The mail contains a working reset token, so group and others must not be able to read
        // the file.
        QCOMPARE(QFile::permissions(files.first()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QFile mail(files.first());
        QVERIFY(mail.open(QIODevice::ReadOnly));
        const auto m = QRegularExpression(QStringLiteral("Reset token \\(valid for one hour\\): (\\S+)")).match(QString::fromUtf8(mail.readAll()));
        QVERIFY(m.hasMatch());
        const QString resetToken = m.captured(1);

        auto reset = s->post(QStringLiteral("/auth/reset-password"), Json{{"token", resetToken.toStdString()}, {"new_password", "brand new pass"}});
        QCOMPARE(reset.status, 200);
        // A reset also signs the user in: the reply carries a new session token, which is needed
        // because the old sessions end.
        QVERIFY(!str(reset.json, "token").isEmpty());
        QCOMPARE(num(reset.json["user"], "id"), a.id);
        // The old session ends, the reset token works once, and the new password signs in.
        QCOMPARE(s->get(QStringLiteral("/account"), a.token).status, 401);
        // The new password is acceptable, so the 400 is about the token that has already been
        // used.
        QCOMPARE(s->post(QStringLiteral("/auth/reset-password"), Json{{"token", resetToken.toStdString()}, {"new_password", "third password"}}).status, 400);
        QCOMPARE(s->post(QStringLiteral("/auth/signin"), Json{{"email", "reset@example.test"}, {"password", "brand new pass"}}).status, 200);
        QCOMPARE(s->post(QStringLiteral("/auth/signin"), Json{{"email", "reset@example.test"}, {"password", "correct horse"}}).status, 401);
    }

    void changePasswordEndsOtherSessions()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("cp@example.test"));
        // A second session for the same account, standing for another device.
        const QString other = str(s->post(QStringLiteral("/auth/signin"), Json{{"email", "cp@example.test"}, {"password", "correct horse"}}).json, "token");
        // A wrong current password is a 400 and not a 401, because the session itself is valid. It
        // also leaves both sessions as they were.
        QCOMPARE(s->post(QStringLiteral("/auth/change-password"), Json{{"current_password", "nope nope"}, {"new_password", "next password"}}, a.token).status, 400);
        QCOMPARE(s->post(QStringLiteral("/auth/change-password"), Json{{"current_password", "correct horse"}, {"new_password", "next password"}}, a.token).status, 200);
        // The session that made the change goes on, while the other one has to sign in again with
        // the new password.
        QCOMPARE(s->get(QStringLiteral("/account"), a.token).status, 200);
        QCOMPARE(s->get(QStringLiteral("/account"), other).status, 401);
    }

    // Follows an invitation to an address without an account: invite, claim, confirm by mail, sign
    // in. Membership appears only after the confirmation step, and the owner's list then shows the
    // invitation as accepted.
    void inviteThenClaimJoinsTheTrip()
    {
        auto s = start();
        const Account owner = signUp(s, QStringLiteral("owner@example.test"), QStringLiteral("Olive"));
        const qint64 trip = newTrip(s, owner);
        auto inv = s->post(QStringLiteral("/trips/%1/invites").arg(trip), Json{{"email", "new@example.test"}, {"role", "viewer"}}, owner.token);
        QCOMPARE(inv.status, 201);
        const Json invite = inv.json["invite"];
        QCOMPARE(str(invite, "delivery_status"), QStringLiteral("sent"));
        QVERIFY(str(invite, "code").size() >= 8);
        // Null until the claim is confirmed, in contrast to makeMember(), where the address
        // already has an account.
        QVERIFY(invite["accepted_at"].is_null());
        QCOMPARE(outboxFiles(s).size(), 1);
        // Ownership is not a role that an invitation can hand out.
        QCOMPARE(s->post(QStringLiteral("/trips/%1/invites").arg(trip), Json{{"email", "x@example.test"}, {"role", "owner"}}, owner.token).status, 400);

        // Claiming works only for an invited address. Anyone else gets 404 and has to use the
        // ordinary sign-up.
        QCOMPARE(s->post(QStringLiteral("/auth/claim"), Json{{"email", "nobody@example.test"}, {"display_name", "N"}, {"password", "claim password"}}).status, 404);
        auto claim = s->post(QStringLiteral("/auth/claim"), Json{{"email", "new@example.test"}, {"display_name", "Nia"}, {"password", "claim password"}});
        // Knowing the invited address is not enough. The 403 says that a confirmation mail was
        // sent, and the account cannot be used until its link is opened.
        QCOMPARE(claim.status, 403);
        QVERIFY(claim.error().contains(QStringLiteral("confirmation mail")));
        QVERIFY(openConfirmationLink(s, QStringLiteral("new@example.test")));
        // The password given with the claim was kept and works now, so the claim does not have to
        // be sent a second time.
        const QString token = str(s->post(QStringLiteral("/auth/signin"), Json{{"email", "new@example.test"}, {"password", "claim password"}}).json, "token");
        QVERIFY(!token.isEmpty());
        // The account exists by now, so repeating the claim is a conflict and cannot replace its
        // name or password.
        QCOMPARE(s->post(QStringLiteral("/auth/claim"), Json{{"email", "new@example.test"}, {"display_name", "Nia"}, {"password", "claim password"}}).status, 409);

        auto graph = s->get(QStringLiteral("/trips/%1").arg(trip), token);
        QCOMPARE(graph.status, 200);
        QCOMPARE(graph.json["members"].size(), size_t(2));
        // The owner comes first in the list and the new member second, with the role named in the
        // invitation.
        QCOMPARE(str(graph.json["members"][1], "role"), QStringLiteral("viewer"));
        auto invites = s->get(QStringLiteral("/trips/%1/invites").arg(trip), owner.token);
        QVERIFY(!str(invites.json["invites"][0], "accepted_at").isEmpty());
    }

    // Fills a trip with one entry of each kind and a document, then reads everything back through
    // the single trip reply, called the graph below, that holds all sections.
    void tripsAndGraph()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("g@example.test"), QStringLiteral("Gus"));
        auto created = s->post(QStringLiteral("/trips"), Json{{"name", "Alps"}, {"start_date", "2027-02-01"}, {"end_date", "2027-02-01"}}, a.token);
        QCOMPARE(created.status, 201);
        const qint64 trip = num(created.json, "id");
        QCOMPARE(num(created.json, "owner_id"), a.id);
        // A name made only of spaces counts as missing.
        QCOMPARE(s->post(QStringLiteral("/trips"), Json{{"name", "  "}}, a.token).status, 400);
        auto trips = s->get(QStringLiteral("/trips"), a.token);
        QCOMPARE(trips.json["trips"].size(), size_t(1));

        for (const char *kind : {"activities", "ideas", "legs", "stays", "expenses"}) {
            // An explicit null for share_override must be accepted like an absent field. It leaves
            // the entry without a sharing choice of its own.
            auto r = s->post(QStringLiteral("/trips/%1/items/%2").arg(trip).arg(QLatin1String(kind)),
                             Json{{"name", kind}, {"share_override", nullptr}}, a.token);
            QCOMPARE(r.status, 201);
            QCOMPARE(num(r.json, "created_by_user_id"), a.id);
        }
        // The kind is part of the path, so an unknown one is a missing resource, 404, and not a
        // bad request.
        QCOMPARE(s->post(QStringLiteral("/trips/%1/items/bogus").arg(trip), Json{{"name", "x"}}, a.token).status, 404);
        const qint64 stay = num(s->get(QStringLiteral("/trips/%1").arg(trip), a.token).json["stays"][0], "id");
        auto doc = s->post(QStringLiteral("/trips/%1/items/stays/%2/documents").arg(trip).arg(stay),
                           Json{{"name", "booking.pdf"}, {"data_base64", QByteArray("hello").toBase64().toStdString()}}, a.token);
        QCOMPARE(doc.status, 201);
        auto bytes = s->get(QStringLiteral("/trips/%1/items/stays/%2/documents/%3").arg(trip).arg(stay).arg(num(doc.json, "id")), a.token);
        // Download gives the raw bytes, not the base64 text that was uploaded.
        QCOMPARE(bytes.body, QByteArray("hello"));

        auto g = s->get(QStringLiteral("/trips/%1").arg(trip), a.token);
        QCOMPARE(g.status, 200);
        // Each section has to be present even when the trip has nothing in it, as with shopping
        // and albums here.
        for (const char *key : {"trip", "locations", "legs", "stays", "activities", "ideas", "expenses", "shopping", "connections",
                                "members", "albums", "timelines", "address_book", "attachments", "my_sharing_preferences"})
            QVERIFY2(g.json.contains(key), key);
        // The size is that of the decoded content: "hello" has 5 bytes, while its base64 form has
        // 8 characters.
        QCOMPARE(num(g.json["stays"][0]["documents"][0], "size_bytes"), qint64(5));
        QCOMPARE(g.json["my_sharing_preferences"].size(), size_t(9));
        // The main timeline comes with the trip. Nothing in this test creates one.
        QVERIFY(g.json["timelines"][0]["is_main"] == Json(true));
        // The expense was posted without a payer, so the person who entered it is taken as the
        // payer.
        QCOMPARE(str(g.json["expenses"][0], "payer_name"), QStringLiteral("Gus"));

        // Replacing an entry drops the fields the editor left out but keeps the author.
        QCOMPARE(s->put(QStringLiteral("/trips/%1/items/stays/%2").arg(trip).arg(stay), Json{{"name", "Hotel"}, {"share_override", nullptr}}, a.token).status, 200);
        QCOMPARE(s->del(QStringLiteral("/trips/%1/items/stays/999999").arg(trip), a.token).status, 404);
        g = s->get(QStringLiteral("/trips/%1").arg(trip), a.token);
        QCOMPARE(str(g.json["stays"][0], "name"), QStringLiteral("Hotel"));
        // The replacement body did not mention the author, so this value must have been carried
        // over by the server.
        QCOMPARE(num(g.json["stays"][0], "created_by_user_id"), a.id);
        QCOMPARE(s->del(QStringLiteral("/trips/%1/items/stays/%2").arg(trip).arg(stay), a.token).status, 200);
        QCOMPARE(s->get(QStringLiteral("/trips/%1").arg(trip), a.token).json["stays"].size(), size_t(0));
    }

    // One row for each kind of request on a trip. The names in braces are filled in by the test
    // with ids that really exist, since the records are only created once the server runs.
    void outsidersSeeNothing_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // The base64 text stands for the two letters "hi", which the last check of the test looks
        // for in the reply.
        const QByteArray doc = R"({"name":"a.txt","data_base64":"aGk="})";
        QTest::newRow("graph") << QByteArray("GET") << QStringLiteral("/trips/{t}") << QByteArray();
        QTest::newRow("members") << QByteArray("GET") << QStringLiteral("/trips/{t}/members") << QByteArray();
        QTest::newRow("create-item") << QByteArray("POST") << QStringLiteral("/trips/{t}/items/expenses") << QByteArray(R"({"name":"x"})");
        QTest::newRow("update-item") << QByteArray("PUT") << QStringLiteral("/trips/{t}/items/expenses/{e}") << QByteArray(R"({"name":"x"})");
        QTest::newRow("delete-item") << QByteArray("DELETE") << QStringLiteral("/trips/{t}/items/expenses/{e}") << QByteArray();
        QTest::newRow("entry-file") << QByteArray("GET") << QStringLiteral("/trips/{t}/items/expenses/{e}/documents/{d}") << QByteArray();
        QTest::newRow("trip-file") << QByteArray("GET") << QStringLiteral("/trips/{t}/documents/{d}") << QByteArray();
        QTest::newRow("trip-upload") << QByteArray("POST") << QStringLiteral("/trips/{t}/documents") << doc;
        QTest::newRow("photo") << QByteArray("GET") << QStringLiteral("/trips/{t}/albums/{a}/photos/{p}") << QByteArray();
        QTest::newRow("posts") << QByteArray("GET") << QStringLiteral("/trips/{t}/timelines/{tl}/posts") << QByteArray();
        QTest::newRow("csv") << QByteArray("GET") << QStringLiteral("/trips/{t}/budget/export.csv") << QByteArray();
        QTest::newRow("statement") << QByteArray("GET") << QStringLiteral("/trips/{t}/budget/export-statement") << QByteArray();
        QTest::newRow("sheet") << QByteArray("GET") << QStringLiteral("/trips/{t}/members/{u}/emergency-sheet") << QByteArray();
        QTest::newRow("packing") << QByteArray("GET") << QStringLiteral("/packing?trip_id={t}") << QByteArray();
        QTest::newRow("address-book") << QByteArray("GET") << QStringLiteral("/trips/{t}/address-book") << QByteArray();
        QTest::newRow("invites") << QByteArray("GET") << QStringLiteral("/trips/{t}/invites") << QByteArray();
        QTest::newRow("shopping") << QByteArray("POST") << QStringLiteral("/trips/{t}/shopping") << QByteArray(R"({"name":"x"})");
    }
    // Sends each request twice, first as the owner and then as someone outside the trip. The
    // owner's success proves that path and body are right, so the second refusal is about access.
    void outsidersSeeNothing()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        auto s = start();
        const Account owner = signUp(s, QStringLiteral("o@example.test"));
        const Account outsider = signUp(s, QStringLiteral("x@example.test"));
        const qint64 trip = newTrip(s, owner);
        // From here to the timeline id, the owner creates one record for each placeholder that a
        // row may use.
        const qint64 e = num(s->post(QStringLiteral("/trips/%1/items/expenses").arg(trip), Json{{"name", "Taxi"}, {"amount_cents", 900}}, owner.token).json, "id");
        const qint64 d = num(s->post(QStringLiteral("/trips/%1/items/expenses/%2/documents").arg(trip).arg(e), Json{{"name", "r.txt"}, {"data_base64", "aGk="}}, owner.token).json, "id");
        const qint64 td = num(s->post(QStringLiteral("/trips/%1/documents").arg(trip), Json{{"name", "t.txt"}, {"data_base64", "aGk="}}, owner.token).json, "id");
        const qint64 a = num(s->post(QStringLiteral("/trips/%1/albums").arg(trip), Json{{"name", "A"}}, owner.token).json, "id");
        // The extra braces matter: the outer pair makes a JSON array, the inner one a single photo
        // object inside it.
        const auto photos = s->post(QStringLiteral("/trips/%1/albums/%2/photos").arg(trip).arg(a),
                                    Json{{"photos", {{{"name", "p.png"}, {"media_kind", "photo"}, {"storage_backend", "server"}, {"data_base64", pixelPng}}}}}, owner.token);
        const qint64 tl = num(s->get(QStringLiteral("/trips/%1/timelines").arg(trip), owner.token).json["timelines"][0], "id");
        // The closing brace is part of each pattern, so {t} does not match the start of {tl}. The
        // {d} at the end depends on the path: entry paths get the document of the expense, the
        // others the document of the trip.
        path.replace(QStringLiteral("{t}"), QString::number(trip)).replace(QStringLiteral("{e}"), QString::number(e))
            .replace(QStringLiteral("{a}"), QString::number(a)).replace(QStringLiteral("{p}"), QString::number(num(photos.json["photos"][0], "id")))
            .replace(QStringLiteral("{tl}"), QString::number(tl)).replace(QStringLiteral("{u}"), QString::number(owner.id))
            .replace(QStringLiteral("{d}"), QString::number(path.contains(QStringLiteral("/items/")) ? d : td));

        // The owner reaches it ...
        QVERIFY(s->send(verb, path, body, owner.token).status < 300);
        // ... someone outside the trip learns nothing.
        const auto r = s->send(verb, path, body, outsider.token);
        // Either code will do, as long as the refusal comes with an error text and without
        // content.
        QVERIFY2(r.status == 404 || r.status == 403, qPrintable(QString::number(r.status)));
        QVERIFY(!r.error().isEmpty());
        // Looks for the content of the uploaded files. An error text may contain the letters "hi"
        // by chance, so replies with an error field are let through.
        QVERIFY(!r.body.contains("hi") || r.body.contains("error"));
    }

    // Walks through the three roles on one trip. The role decides who may invite and who may
    // write, while deleting a photo or a post depends on who made it, even against the owner.
    void rolesAndAuthorRules()
    {
        auto s = start();
        const Account owner = signUp(s, QStringLiteral("own@example.test"), QStringLiteral("Owner"));
        const Account contributor = signUp(s, QStringLiteral("con@example.test"), QStringLiteral("Con"));
        const Account viewer = signUp(s, QStringLiteral("view@example.test"), QStringLiteral("Vi"));
        const qint64 trip = newTrip(s, owner);
        makeMember(s, trip, owner, QStringLiteral("con@example.test"), "contributor");
        makeMember(s, trip, owner, QStringLiteral("view@example.test"), "viewer");
        const QString base = QStringLiteral("/trips/%1").arg(trip);

        // Invitations are the owner's alone.
        QCOMPARE(s->get(base + QStringLiteral("/invites"), contributor.token).status, 403);
        QCOMPARE(s->post(base + QStringLiteral("/invites"), Json{{"email", "z@example.test"}, {"role", "viewer"}}, contributor.token).status, 403);
        // The contributor's attempt to revoke it comes first, and the owner's success after that
        // shows the invitation was still there.
        const qint64 inv = num(s->post(base + QStringLiteral("/invites"), Json{{"email", "z@example.test"}, {"role", "viewer"}}, owner.token).json["invite"], "id");
        QCOMPARE(s->del(base + QStringLiteral("/invites/%1").arg(inv), contributor.token).status, 403);
        QCOMPARE(s->del(base + QStringLiteral("/invites/%1").arg(inv), owner.token).status, 200);
        // Revoking keeps the invitation in the list and marks it with a time. The newest entry is
        // last, after the two that makeMember() created.
        QVERIFY(!str(s->get(base + QStringLiteral("/invites"), owner.token).json["invites"].back(), "revoked_at").isEmpty());

        // Viewers read but do not write trip content; their own sharing settings are theirs.
        QCOMPARE(s->get(base, viewer.token).status, 200);
        QCOMPARE(s->post(base + QStringLiteral("/items/activities"), Json{{"name", "x"}}, viewer.token).status, 403);
        QCOMPARE(s->post(base + QStringLiteral("/sharing"), Json{{"section", "photos"}, {"shared", false}}, viewer.token).status, 200);

        // Only the uploader deletes a photo; only the author deletes a post.
        const qint64 album = num(s->post(base + QStringLiteral("/albums"), Json{{"name", "Pics"}}, contributor.token).json, "id");
        // The contributor uploads this photo, so the owner's request further down comes from
        // somebody else.
        const auto added = s->post(base + QStringLiteral("/albums/%1/photos").arg(album),
                                   Json{{"photos", {{{"name", "a.png"}, {"media_kind", "photo"}, {"storage_backend", "server"}, {"data_base64", pixelPng}}}}},
                                   contributor.token);
        QCOMPARE(added.status, 201);
        const QString photo = base + QStringLiteral("/albums/%1/photos/%2").arg(album).arg(num(added.json["photos"][0], "id"));
        // The owner can view the photo, so refusing the deletion with 403 reveals nothing new.
        QCOMPARE(s->get(photo, owner.token).body, QByteArray::fromBase64(pixelPng));
        QCOMPARE(s->del(photo, owner.token).status, 403);
        QCOMPARE(s->del(photo, contributor.token).status, 200);

        const qint64 tl = num(s->get(base + QStringLiteral("/timelines"), owner.token).json["timelines"][0], "id");
        const auto post = s->post(base + QStringLiteral("/timelines/%1/posts").arg(tl), Json{{"body", "hello"}}, contributor.token);
        QCOMPARE(post.status, 201);
        QCOMPARE(num(post.json["post"], "author_user_id"), contributor.id);
        // The owner has not read it yet.
        QVERIFY(s->get(base + QStringLiteral("/timelines"), owner.token).json["timelines"][0]["unread"] == Json(true));
        const QString postPath = base + QStringLiteral("/timelines/%1/posts/%2").arg(tl).arg(num(post.json["post"], "id"));
        QCOMPARE(s->del(postPath, owner.token).status, 403);
        // Reading the posts is what marks the timeline as read for the owner. The unread check on
        // the next line depends on this request coming first.
        QCOMPARE(s->get(base + QStringLiteral("/timelines/%1/posts").arg(tl), owner.token).json["posts"].size(), size_t(1));
        QVERIFY(s->get(base + QStringLiteral("/timelines"), owner.token).json["timelines"][0]["unread"] == Json(false));
        QCOMPARE(s->del(postPath, contributor.token).status, 200);
    }

    // Covers both ways of hiding: a single entry through share_override, and a whole section
    // through the sharing setting. The other member has write access, so the role is not what
    // keeps the entries away.
    void privateEntriesStayPrivate()
    {
        auto s = start();
        const Account owner = signUp(s, QStringLiteral("p1@example.test"));
        const Account other = signUp(s, QStringLiteral("p2@example.test"));
        const qint64 trip = newTrip(s, owner);
        makeMember(s, trip, owner, QStringLiteral("p2@example.test"), "contributor");
        const qint64 hidden = num(s->post(QStringLiteral("/trips/%1/items/activities").arg(trip), Json{{"name", "Spa"}, {"share_override", "dont_share"}}, owner.token).json, "id");
        // Set before the idea is created, and the idea itself carries no share_override, so only
        // the section setting can hide it.
        QCOMPARE(s->post(QStringLiteral("/trips/%1/sharing").arg(trip), Json{{"section", "ideas"}, {"shared", false}}, owner.token).status, 200);
        s->post(QStringLiteral("/trips/%1/items/ideas").arg(trip), Json{{"name", "Secret idea"}}, owner.token);
        auto g = s->get(QStringLiteral("/trips/%1").arg(trip), other.token);
        QCOMPARE(g.json["activities"].size(), size_t(0));
        QCOMPARE(g.json["ideas"].size(), size_t(0));
        // The answer is 404 although a contributor may edit entries. A 403 would confirm that
        // something with this id exists.
        QCOMPARE(s->put(QStringLiteral("/trips/%1/items/activities/%2").arg(trip).arg(hidden), Json{{"name", "x"}}, other.token).status, 404);
        g = s->get(QStringLiteral("/trips/%1").arg(trip), owner.token);
        // Hiding affects the others only: the author still gets both entries.
        QCOMPARE(g.json["activities"].size(), size_t(1));
        QCOMPARE(g.json["ideas"].size(), size_t(1));
    }

    // Viewers may change their own contact card's photo, not the photos of other people's contacts.
    void viewersSetOnlyTheirOwnContactPhotos()
    {
        auto s = start();
        const Account owner = signUp(s, QStringLiteral("ab1@example.test"));
        const Account viewer = signUp(s, QStringLiteral("ab2@example.test"));
        const qint64 trip = newTrip(s, owner);
        makeMember(s, trip, owner, QStringLiteral("ab2@example.test"), "viewer");
        const QString base = QStringLiteral("/trips/%1/address-book").arg(trip);
        // Three entries with different standing for the viewer: a contact the owner added, the
        // owner's own card, and the viewer's own card made through share.
        const qint64 met = num(s->post(base + QStringLiteral("/entries"), Json{{"name", "Guide"}}, owner.token).json["entry"], "id");
        const qint64 ownerCard = num(s->post(base + QStringLiteral("/share"), Json{{"name", "Owner"}}, owner.token).json["entry"], "id");
        const qint64 myCard = num(s->post(base + QStringLiteral("/share"), Json{{"name", "Viewer"}}, viewer.token).json["entry"], "id");
        const Json photo{{"name", "me.png"}, {"data_base64", pixelPng}};

        for (qint64 other : {met, ownerCard}) {
            const auto r = s->post(base + QStringLiteral("/entries/%1/photo").arg(other), photo, viewer.token);
            // Here it is 403 and not 404.
            QCOMPARE(r.status, 403);
            QVERIFY(!r.error().isEmpty());
        }
        // The vCard of a contact with a picture has a PHOTO line, so its absence shows that the
        // refused upload stored nothing.
        QVERIFY(!s->get(base + QStringLiteral("/entries/%1/vcard").arg(met), owner.token).body.contains("PHOTO"));
        QCOMPARE(s->post(base + QStringLiteral("/entries/%1/photo").arg(myCard), photo, viewer.token).status, 200);
        // The entry and the picture are the same as in the refused request, so the difference lies
        // in who sends it.
        QCOMPARE(s->post(base + QStringLiteral("/entries/%1/photo").arg(met), photo, owner.token).status, 200);
    }

    // A document hidden from the other members stays hidden when they ask for it by id.
    void hiddenDocumentsStayHiddenById()
    {
        auto s = start();
        const Account owner = signUp(s, QStringLiteral("hd1@example.test"));
        const Account other = signUp(s, QStringLiteral("hd2@example.test"));
        const qint64 trip = newTrip(s, owner);
        makeMember(s, trip, owner, QStringLiteral("hd2@example.test"), "contributor");
        const QString base = QStringLiteral("/trips/%1").arg(trip);
        // Hides the owner's documents as a section. The document is uploaded afterwards and falls
        // under this setting.
        QCOMPARE(s->post(base + QStringLiteral("/sharing"), Json{{"section", "documents_attachments"}, {"shared", false}}, owner.token).status, 200);
        const qint64 doc = num(s->post(base + QStringLiteral("/documents"), Json{{"name", "passport.pdf"}, {"data_base64", "aGk="}}, owner.token).json, "id");
        // Belongs to the other member, so the move below has a valid target and can only fail
        // because of the document.
        const qint64 stay = num(s->post(base + QStringLiteral("/items/stays"), Json{{"name", "Inn"}}, other.token).json, "id");
        QCOMPARE(s->get(base + QStringLiteral("/documents"), other.token).json["documents"].size(), size_t(0));

        const auto fetched = s->get(base + QStringLiteral("/documents/%1").arg(doc), other.token);
        // The list already leaves the document out, and the direct address has to agree with it,
        // with the answer for an id that does not exist.
        QCOMPARE(fetched.status, 404);
        QVERIFY(!fetched.body.contains("hi") || fetched.body.contains("error"));
        // Moving it into an entry the other member sees would show it too.
        QCOMPARE(s->post(base + QStringLiteral("/documents/%1/move").arg(doc), Json{{"scope_kind", "stay"}, {"scope_id", stay}}, other.token).status, 404);
        QCOMPARE(s->del(base + QStringLiteral("/documents/%1").arg(doc), other.token).status, 404);
        // Confirms that the refused move did not attach the document to the stay after all.
        QCOMPARE(s->get(base, other.token).json["stays"][0]["documents"].size(), size_t(0));

        // Its owner still reaches it.
        QCOMPARE(s->get(base + QStringLiteral("/documents/%1").arg(doc), owner.token).body, QByteArray("hi"));
        // The document is still in the trip's own list, so neither the move nor the deletion had
        // an effect.
        QCOMPARE(s->get(base + QStringLiteral("/documents"), owner.token).json["documents"].size(), size_t(1));
    }

    // The rows go wrong at different depths: text that is not JSON, JSON that is not an object, a
    // field of the wrong type or missing, and file content that is not base64.
    void malformedBodyIs400AndChangesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not-json") << QStringLiteral("/items/expenses") << QByteArray("{\"name\": ");
        QTest::newRow("array") << QStringLiteral("/items/expenses") << QByteArray("[1,2]");
        QTest::newRow("amount-as-text") << QStringLiteral("/items/expenses") << QByteArray(R"({"name":"x","amount_cents":"12"})");
        QTest::newRow("bad-base64") << QStringLiteral("/documents") << QByteArray(R"({"name":"a","data_base64":"***"})");
        QTest::newRow("shopping-no-name") << QStringLiteral("/shopping") << QByteArray(R"({"quantity":1})");
        QTest::newRow("pickup-text-amount") << QStringLiteral("/shopping/{s}/pickup") << QByteArray(R"({"picked_up_by_name":"A","amount_cents":"5"})");
        QTest::newRow("photos-not-list") << QStringLiteral("/albums/{a}/photos") << QByteArray(R"({"photos":{}})");
        // The text of the post is fine and only its attachment is broken. The whole post must be
        // refused, without keeping the text.
        QTest::newRow("post-bad-media") << QStringLiteral("/timelines/{tl}/posts") << QByteArray(R"({"body":"x","media":[{"name":"a","data_base64":"!!"}]})");
    }
    // Compares the whole trip before and after the bad request, so a partly stored record would be
    // noticed wherever it appears.
    void malformedBodyIs400AndChangesNothing()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        auto s = start();
        const Account a = signUp(s, QStringLiteral("m@example.test"));
        const qint64 trip = newTrip(s, a);
        const QString base = QStringLiteral("/trips/%1").arg(trip);
        const qint64 item = num(s->post(base + QStringLiteral("/shopping"), Json{{"name", "Rope"}}, a.token).json, "id");
        const qint64 album = num(s->post(base + QStringLiteral("/albums"), Json{{"name", "A"}}, a.token).json, "id");
        const qint64 tl = num(s->get(base + QStringLiteral("/timelines"), a.token).json["timelines"][0], "id");
        path.replace(QStringLiteral("{s}"), QString::number(item)).replace(QStringLiteral("{a}"), QString::number(album))
            .replace(QStringLiteral("{tl}"), QString::number(tl));
        // Taken after the album and the shopping item exist, so from here on only the bad request
        // could change the reply.
        const QByteArray before = s->get(base, a.token).body;
        // Sent as raw bytes, because the JSON type could not produce the broken text of the first
        // row.
        const auto r = s->send("POST", base + path, body, a.token);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.error().isEmpty());
        QCOMPARE(s->get(base, a.token).body, before);
    }

    void oversizedUploadIs413()
    {
        ApiServer::Options o;
        // A limit of 1 KiB keeps the test quick.
        o.maxUploadBytes = 1024;
        auto s = start(o);
        const Account a = signUp(s, QStringLiteral("big@example.test"));
        const qint64 trip = newTrip(s, a);
        // The content is 2000 bytes, above the limit of 1024, and becomes 2668 characters of
        // base64. The request is only slightly too large, so this checks the limit for the file.
        const std::string big = QByteArray(2000, 'x').toBase64().toStdString();
        auto r = s->post(QStringLiteral("/trips/%1/documents").arg(trip), Json{{"name", "big.bin"}, {"data_base64", big}}, a.token);
        QCOMPARE(r.status, 413);
        QVERIFY(!r.error().isEmpty());
        // A body far past the limit is refused before it is parsed.
        r = s->post(QStringLiteral("/trips/%1/documents").arg(trip), Json{{"name", "huge.bin"}, {"data_base64", std::string(3 * 1024 * 1024, 'A')}}, a.token);
        // The same status as for the smaller file, although the body is 3 MiB this time and never
        // reaches the JSON parser.
        QCOMPARE(r.status, 413);
        QCOMPARE(s->get(QStringLiteral("/trips/%1/documents").arg(trip), a.token).json["documents"].size(), size_t(0));
        // A two-byte file is still accepted, so the refusals have not left the server unusable.
        QCOMPARE(s->post(QStringLiteral("/trips/%1/documents").arg(trip), Json{{"name", "ok.bin"}, {"data_base64", "aGk="}}, a.token).status, 201);
    }

    // Starts two servers one after the other on the same database file. The second has to find the
    // trip, its files, the account and even the open session.
    void recordsSurviveARestart()
    {
        ApiServer::Options o;
        // A fixed path inside the temporary folder. The other tests leave this option at its
        // default.
        o.databasePath = m_dir.filePath(QStringLiteral("restart.sqlite"));
        QString token;
        qint64 trip = 0;
        {
            // The block ends the first server's life, so its database is closed before the second
            // one opens the file.
            auto s = start(o);
            const Account a = signUp(s, QStringLiteral("d@example.test"));
            token = a.token;
            trip = newTrip(s, a, "Durable");
            QCOMPARE(s->post(QStringLiteral("/trips/%1/items/expenses").arg(trip), Json{{"name", "Ferry"}, {"amount_cents", 1500}}, a.token).status, 201);
            QCOMPARE(s->post(QStringLiteral("/trips/%1/documents").arg(trip), Json{{"name", "f.txt"}, {"data_base64", "aGk="}}, a.token).status, 201);
        }
        auto s = start(o);
        // Uses the token from before the restart, so sessions are stored in the database and not
        // just in memory.
        auto g = s->get(QStringLiteral("/trips/%1").arg(trip), token);
        QCOMPARE(g.status, 200);
        QCOMPARE(str(g.json["trip"], "name"), QStringLiteral("Durable"));
        QCOMPARE(str(g.json["expenses"][0], "name"), QStringLiteral("Ferry"));
        // The file content is fetched through the new server as well, not only its name and size.
        QCOMPARE(s->get(QStringLiteral("/trips/%1/documents/%2").arg(trip).arg(num(g.json["attachments"][0], "id")), token).body, QByteArray("hi"));
        QCOMPARE(s->post(QStringLiteral("/auth/signin"), Json{{"email", "d@example.test"}, {"password", "correct horse"}}).status, 200);
    }

    // Picking up a shopping item with a price creates an expense, and the item keeps its id. The
    // test follows that link through creation, a changed price and removal.
    void pickupWithCostMakesLinkedExpense()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("shop@example.test"), QStringLiteral("Pat"));
        const qint64 trip = newTrip(s, a);
        const QString base = QStringLiteral("/trips/%1").arg(trip);
        const qint64 item = num(s->post(base + QStringLiteral("/shopping"), Json{{"name", "Snacks"}, {"quantity", 2}}, a.token).json, "id");
        QCOMPARE(s->post(base + QStringLiteral("/shopping/%1/pickup").arg(item), Json{{"picked_up_by_name", "Pat"}, {"amount_cents", 1250}, {"date", "2027-04-30"}}, a.token).status, 200);
        auto g = s->get(base, a.token);
        QVERIFY(g.json["shopping"][0]["picked_up"] == Json(true));
        QCOMPARE(g.json["expenses"].size(), size_t(1));
        QCOMPARE(num(g.json["expenses"][0], "amount_cents"), qint64(1250));
        // The link is stored on the shopping item and points to the expense.
        QCOMPARE(num(g.json["shopping"][0], "expense_id"), num(g.json["expenses"][0], "id"));
        // A second pick-up changes the same expense; an un-pick removes it.
        s->post(base + QStringLiteral("/shopping/%1/pickup").arg(item), Json{{"picked_up_by_name", "Pat"}, {"amount_cents", 900}, {"date", "2027-04-30"}}, a.token);
        g = s->get(base, a.token);
        QCOMPARE(g.json["expenses"].size(), size_t(1));
        // Still one expense, now with 900 in place of 1250. Adding a second one would have counted
        // the purchase twice.
        QCOMPARE(num(g.json["expenses"][0], "amount_cents"), qint64(900));
        QCOMPARE(s->post(base + QStringLiteral("/shopping/%1/unpick").arg(item), Json::object(), a.token).status, 200);
        g = s->get(base, a.token);
        QCOMPARE(g.json["expenses"].size(), size_t(0));
        // The link is cleared together with the expense, so the item does not point to a record
        // that is gone.
        QVERIFY(g.json["shopping"][0]["expense_id"].is_null());
    }

    // Checks the arithmetic of the statement with two people and three expenses, one of them left
    // out of the total, and then the same data as CSV.
    void statementAndCsvComeFromExpenses()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("s1@example.test"), QStringLiteral("Ann"));
        const Account b = signUp(s, QStringLiteral("s2@example.test"), QStringLiteral("Ben"));
        const qint64 trip = newTrip(s, a);
        makeMember(s, trip, a, QStringLiteral("s2@example.test"), "contributor");
        const QString base = QStringLiteral("/trips/%1").arg(trip);
        s->post(base + QStringLiteral("/items/expenses"), Json{{"name", "Hotel, 2 nights"}, {"amount_cents", 10000}, {"category", "Lodging"}, {"split", 1}}, a.token);
        s->post(base + QStringLiteral("/items/expenses"), Json{{"name", "Lunch"}, {"amount_cents", 2000}, {"category", "Food"}, {"split", 1}}, b.token);
        // Much larger than the other two, so it would stand out in the total if the exclusion were
        // missed.
        s->post(base + QStringLiteral("/items/expenses"), Json{{"name", "Ignored"}, {"amount_cents", 99999}, {"exclude_from_total", true}}, a.token);
        auto st = s->get(base + QStringLiteral("/budget/export-statement"), a.token);
        QCOMPARE(st.status, 200);
        const Json &stats = st.json["statement"]["stats"];
        // 10000 and 2000 make 12000, shared by two people at 6000 each.
        QCOMPARE(num(stats, "total_cents"), qint64(12000));
        QCOMPARE(num(stats, "per_person_share_cents"), qint64(6000));
        QCOMPARE(stats["by_payer"].size(), size_t(2));
        QCOMPARE(stats["settle_up"].size(), size_t(1));
        QCOMPARE(str(stats["settle_up"][0], "from"), QStringLiteral("Ben"));
        QCOMPARE(str(stats["settle_up"][0], "to"), QStringLiteral("Ann"));
        // Ben has paid 2000 of his 6000 share and owes 4000. Ann has paid 10000, which is 4000
        // more than hers, so one transfer settles everything.
        QCOMPARE(num(stats["settle_up"][0], "amount_cents"), qint64(4000));
        QCOMPARE(str(st.json["statement"]["trip"], "start_date"), QStringLiteral("2027-05-01"));
        auto csv = s->get(base + QStringLiteral("/budget/export.csv"), a.token);
        QCOMPARE(csv.status, 200);
        const QList<QByteArray> lines = csv.body.trimmed().split('\n');
        // A heading and two expenses. The excluded expense does not appear in the export.
        QCOMPARE(lines.size(), 3);
        // The name contains a comma and has to be quoted, or it would split into two columns.
        // 10000 cents are printed as 100.00, and the half share as 50.00.
        QVERIFY(lines[1].contains("\"Hotel, 2 nights\",100.00,50.00"));
    }

    // Amounts at the ends of the 64-bit range are written as they are, and a number too large for
    // an id is refused like any other bad id.
    void extremeNumbersAreHandled()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("big@example.test"), QStringLiteral("Big"));
        const qint64 trip = newTrip(s, a);
        const QString base = QStringLiteral("/trips/%1").arg(trip);
        // The most negative amount could not be added to anything: refused. The largest amount a
        // trip can hold still prints exactly.
        const auto refused = s->post(base + QStringLiteral("/items/expenses"),
                                     Json{{"name", "Debt"}, {"amount_cents", std::numeric_limits<qint64>::min()}, {"split", false}}, a.token);
        // The smallest 64-bit value has no positive counterpart, so even changing its sign would
        // overflow.
        QCOMPARE(refused.status, 400);
        QVERIFY(!refused.error().isEmpty());
        // Half of the largest 64-bit value, negated: -4611686018427387903 cents.
        QCOMPARE(s->post(base + QStringLiteral("/items/expenses"),
                         Json{{"name", "Debt"}, {"amount_cents", -(std::numeric_limits<qint64>::max() / 2)}, {"split", false}}, a.token).status, 201);
        const auto csv = s->get(base + QStringLiteral("/budget/export.csv"), a.token);
        QCOMPARE(csv.status, 200);
        // All digits have to survive. A double keeps about 16 significant digits and would already
        // have rounded the last ones.
        QVERIFY2(csv.body.contains(",-46116860184273879.03,"), csv.body.constData());

        const qint64 doc = num(s->post(base + QStringLiteral("/documents"), Json{{"name", "m.txt"}, {"data_base64", "aGk="}}, a.token).json, "id");
        const auto moved = s->post(base + QStringLiteral("/documents/%1/move").arg(doc), Json{{"scope_kind", "stay"}, {"scope_id", 1e300}}, a.token);
        // 1e300 does not fit a 64-bit id, so the request is malformed: 400. An id that fits but
        // belongs to no entry gives 404, as documentsMoveBetweenScopes() shows.
        QCOMPARE(moved.status, 400);
        QVERIFY(!moved.error().isEmpty());
    }

    // Moves one document from the trip to a stay and back. It keeps its id all the way and appears
    // in one place at a time.
    void documentsMoveBetweenScopes()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("mv@example.test"));
        const qint64 trip = newTrip(s, a);
        const QString base = QStringLiteral("/trips/%1").arg(trip);
        const qint64 stay = num(s->post(base + QStringLiteral("/items/stays"), Json{{"name", "Inn"}}, a.token).json, "id");
        const qint64 doc = num(s->post(base + QStringLiteral("/documents"), Json{{"name", "m.txt"}, {"data_base64", "aGk="}}, a.token).json, "id");
        QCOMPARE(s->post(base + QStringLiteral("/documents/%1/move").arg(doc), Json{{"scope_kind", "stay"}, {"scope_id", stay}}, a.token).status, 200);
        auto g = s->get(base, a.token);
        QCOMPARE(g.json["attachments"].size(), size_t(0));
        QCOMPARE(num(g.json["stays"][0]["documents"][0], "id"), doc);
        // After the move, the document is reached through the path of the stay.
        QCOMPARE(s->get(base + QStringLiteral("/items/stays/%1/documents/%2").arg(stay).arg(doc), a.token).body, QByteArray("hi"));
        // An unknown target is refused, and the document stays where it was, which the next move
        // relies on.
        QCOMPARE(s->post(base + QStringLiteral("/documents/%1/move").arg(doc), Json{{"scope_kind", "stay"}, {"scope_id", 424242}}, a.token).status, 404);
        // The trip is already named in the path, so this scope needs no scope_id.
        QCOMPARE(s->post(base + QStringLiteral("/documents/%1/move").arg(doc), Json{{"scope_kind", "trip"}}, a.token).status, 200);
        QCOMPARE(s->get(base, a.token).json["attachments"].size(), size_t(1));
    }

    // Checks that the demo data fills every section the start page of a trip shows, with numbers
    // worked out here from the lists in the same reply.
    void seededTripFeedsEveryTile()
    {
        auto s = start();
        // Works on the server object directly and not through requests. Everything after the two
        // seed calls is read back as the demo user.
        const auto seeded = devserver::Seeder::seed(*s.server, QStringLiteral("demo password"));
        QVERIFY(seeded.created);
        // Seeding again does nothing and says so. The empty password given here is not applied,
        // since the sign-in below still uses the first one.
        QCOMPARE(devserver::Seeder::seed(*s.server, QString()).created, false);
        auto in = s->post(QStringLiteral("/auth/signin"), Json{{"email", devserver::Seeder::demoEmail}, {"password", "demo password"}});
        QCOMPARE(in.status, 200);
        const QString token = str(in.json, "token");
        const auto trips = s->get(QStringLiteral("/trips"), token).json["trips"];
        QCOMPARE(trips.size(), size_t(1));
        QVERIFY(num(trips[0], "location_count") > 0);
        const Json g = s->get(QStringLiteral("/trips/%1").arg(num(trips[0], "id")), token).json;
        for (const char *key : {"locations", "activities", "ideas", "members", "stays", "legs", "expenses", "shopping", "albums", "timelines", "address_book"})
            QVERIFY2(g[key].is_array() && !g[key].empty(), key);
        // The number in the trip list and the length of the full list come from different requests
        // and have to agree.
        QCOMPARE(num(trips[0], "location_count"), qint64(g["locations"].size()));
        // The hub's derived counts: documents, photos and unread timelines.
        int docs = 0;
        // Each true condition adds 1. An attachment counts when it belongs to the trip itself,
        // either by its scope_kind or because it has none.
        for (const Json &a : g["attachments"])
            docs += str(a, "scope_kind") == QLatin1String("trip") || !a.contains("scope_kind");
        // Documents of entries sit inside their entry and are added here. An entry without such a
        // list adds nothing.
        for (const char *key : {"stays", "legs", "shopping", "expenses"})
            for (const Json &r : g[key])
                docs += r.contains("documents") ? int(r["documents"].size()) : 0;
        QVERIFY(docs >= 3);
        int photos = 0;
        // A missing photo_count would give -1 and lower the sum.
        for (const Json &a : g["albums"])
            photos += int(num(a, "photo_count"));
        QVERIFY(photos > 0);
        int unread = 0;
        for (const Json &t : g["timelines"])
            unread += t["unread"] == Json(true);
        QVERIFY(unread > 0);
        QVERIFY(num(g["trip"], "owner_id") > 0);
        // The seeded pick-up carries its linked expense.
        bool linked = false;
        // One linked item is enough. Items that were not picked up have no expense, and num()
        // gives -1 for them.
        for (const Json &item : g["shopping"])
            linked = linked || num(item, "expense_id") > 0;
        QVERIFY(linked);
        const auto packing = s->get(QStringLiteral("/packing?trip_id=%1").arg(num(trips[0], "id")), token);
        QVERIFY(!packing.json["my_lists"].empty());
        QVERIFY(!packing.json["my_lists"][0]["items"].empty());
        QVERIFY(!s->get(QStringLiteral("/packing/master"), token).json["items"].empty());
    }

    // Covers the two kinds of packing data: lists that belong to a trip and can be shared with it,
    // and the master inventory, which stays with its user.
    void packingListsAndMasterInventory()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("pk1@example.test"), QStringLiteral("Ada"));
        const Account b = signUp(s, QStringLiteral("pk2@example.test"), QStringLiteral("Bo"));
        const qint64 trip = newTrip(s, a);
        makeMember(s, trip, a, QStringLiteral("pk2@example.test"), "contributor");
        // Nobody created a list: asking for the packing page of a trip is enough to get one.
        const qint64 list = num(s->get(QStringLiteral("/packing?trip_id=%1").arg(trip), a.token).json["my_lists"][0]["list"], "id");
        QVERIFY(list > 0);
        s->post(QStringLiteral("/packing/lists/%1/items").arg(list), Json{{"name", "Tent"}, {"quantity", 1}, {"is_private", false}}, a.token);
        // Private with nobody named as a viewer, so sharing the list later must not show this item
        // to the other member.
        s->post(QStringLiteral("/packing/lists/%1/items").arg(list), Json{{"name", "Diary"}, {"is_private", true}, {"viewer_user_ids", Json::array()}}, a.token);
        // Until the list is shared, the other member gets 404, as if it did not exist.
        QCOMPARE(s->post(QStringLiteral("/packing/lists/%1/items").arg(list), Json{{"name", "x"}}, b.token).status, 404);
        QCOMPARE(s->get(QStringLiteral("/packing?trip_id=%1").arg(trip), b.token).json["shared_lists"].size(), size_t(0));
        QCOMPARE(s->put(QStringLiteral("/packing/lists/%1").arg(list), Json{{"shared_to_trip", true}}, a.token).status, 200);
        const Json shared = s->get(QStringLiteral("/packing?trip_id=%1").arg(trip), b.token).json["shared_lists"];
        QCOMPARE(shared.size(), size_t(1));
        QCOMPARE(str(shared[0], "owner_display_name"), QStringLiteral("Ada"));
        QCOMPARE(shared[0]["items"].size(), size_t(1)); // the private diary stays hidden

        const qint64 m1 = num(s->post(QStringLiteral("/packing/master/items"), Json{{"name", "Stove"}}, a.token).json, "id");
        const qint64 m2 = num(s->post(QStringLiteral("/packing/master/items"), Json{{"name", "Pot"}}, a.token).json, "id");
        // The other user's inventory is empty although both are on the same trip.
        QCOMPARE(s->get(QStringLiteral("/packing/master"), b.token).json["items"].size(), size_t(0));
        // Sends the complete new order with the newer item first, so Pot has to lead the list
        // afterwards.
        QCOMPARE(s->post(QStringLiteral("/packing/master/reorder"), Json{{"item_ids", {m2, m1}}}, a.token).status, 200);
        QCOMPARE(str(s->get(QStringLiteral("/packing/master"), a.token).json["items"][0], "name"), QStringLiteral("Pot"));
        auto imported = s->post(QStringLiteral("/packing/lists/%1/import-master").arg(list), Json{{"master_item_ids", {m1}}}, a.token);
        QCOMPARE(imported.status, 200);
        QCOMPARE(str(imported.json["items"][0], "name"), QStringLiteral("Stove"));
        // The list is shared by now, but that lets the others only read it. Adding to it is still
        // refused with 404.
        QCOMPARE(s->post(QStringLiteral("/packing/lists/%1/import-master").arg(list), Json{{"master_item_ids", {m1}}}, b.token).status, 404);
    }
    void fixtureLookupsAndPlaceDetails()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("fx@example.test"));
        // Small letters and a space on purpose: the flight number is matched in spite of both.
        auto flight = s->post(QStringLiteral("/flights/lookup"), Json{{"flight_number", "tp 202"}, {"date", "2027-06-04"}}, a.token);
        QVERIFY(flight.json["available"] == Json(true) && flight.json["found"] == Json(true));
        QCOMPARE(str(flight.json["flight"], "depart_at"), QStringLiteral("2027-06-04T22:05"));
        // The flight leaves at 22:05 and lands the next morning, so the arrival has to carry the
        // following date.
        QCOMPARE(str(flight.json["flight"], "arrive_at"), QStringLiteral("2027-06-05T10:15"));
        auto unknown = s->post(QStringLiteral("/flights/lookup"), Json{{"flight_number", "ZZ1"}, {"date", "2027-06-04"}}, a.token);
        // An unknown flight is reported inside the reply with a message to show, and available is
        // false.
        QVERIFY(unknown.json["available"] == Json(false));
        QVERIFY(!str(unknown.json, "message").isEmpty());

        const qint64 trip = newTrip(s, a);
        const QString stay = QStringLiteral("/trips/%1/items/stays/%2").arg(trip)
            .arg(num(s->post(QStringLiteral("/trips/%1/items/stays").arg(trip), Json{{"name", "Casa"}, {"door_code", "1111"}}, a.token).json, "id"));
        // Only a web address is accepted as a link. A script address would run when somebody opens
        // it.
        QCOMPARE(s->post(stay + QStringLiteral("/email-links"), Json{{"label", "x"}, {"url", "javascript:alert(1)"}}, a.token).status, 400);
        const qint64 link = num(s->post(stay + QStringLiteral("/email-links"), Json{{"label", "Portal"}, {"url", "https://portal.example.com/guest/casa-do-largo"}}, a.token).json, "id");
        auto imported = s->post(stay + QStringLiteral("/email-links/%1/import").arg(link), Json::object(), a.token);
        QCOMPARE(imported.status, 200);
        // Lists the names of the fields that the import filled in.
        const Json applied = imported.json["import"]["applied"];
        QVERIFY(std::find(applied.begin(), applied.end(), Json("address")) != applied.end());
        // A field the traveller already filled is left alone.
        QVERIFY(std::find(applied.begin(), applied.end(), Json("door_code")) == applied.end());
        QCOMPARE(str(imported.json["item"], "door_code"), QStringLiteral("1111"));
        // The link remembers when it was imported.
        QVERIFY(!str(s->get(stay + QStringLiteral("/email-links"), a.token).json["email_links"][0], "imported_at").isEmpty());

        auto place = s->get(QStringLiteral("/places/details?name=Caf%C3%A9+A&lat=48.5&lng=2.25"), a.token);
        QCOMPARE(place.status, 200);
        // The query has the é as two percent-encoded bytes and the space as a plus sign. Both have
        // to be decoded before the name is used.
        QCOMPARE(str(place.json["place"], "name"), QStringLiteral("Café A"));
        // Missing reviews do not fail the request. The place is returned with status 200, and the
        // source of the reviews is marked as unavailable.
        QCOMPARE(str(place.json["reviews"]["google"], "status"), QStringLiteral("unavailable"));
        QCOMPARE(s->get(QStringLiteral("/places/details?name=A&lat=north&lng=2"), a.token).status, 400);
    }

    // The sample place search speaks the public geocoder's jsonv2 form and needs no session.
    void placeSearchAnswersLikeNominatim_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("names"); // in any order
        // The box is given as two corners, each with longitude before latitude. With bounded=1,
        // places outside it are left out.
        const QString lisbon = QStringLiteral("&viewbox=-9.25,38.80,-9.05,38.66&bounded=1");
        const QString avon = QStringLiteral("&viewbox=-106.6,39.7,-106.4,39.55&bounded=1");
        QTest::newRow("things to do in the box only") << QStringLiteral("q=things+to+do&limit=25") + lisbon << 200
            << QStringList{QStringLiteral("Jerónimos Monastery"), QStringLiteral("Belém Tower"), QStringLiteral("São Jorge Castle"),
                           QStringLiteral("Oceanário de Lisboa"), QStringLiteral("National Tile Museum")};
        // The word is a kind of place and not part of a name: two of the three expected names do
        // not contain it in any form.
        QTest::newRow("a category in the plural") << QStringLiteral("q=restaurants") + lisbon << 200
            << QStringList{QStringLiteral("Time Out Market Lisboa"), QStringLiteral("Cervejaria Ramiro"),
                           QStringLiteral("Taberna da Rua das Flores")};
        QTest::newRow("coffee near a ZIP") << QStringLiteral("q=coffee") + avon << 200 << QStringList{QStringLiteral("Loaded Joe's")};
        // Spaces are written as %20 here and as plus signs in the first row, and both must work.
        // The limit cuts the result to one place.
        QTest::newRow("limit") << QStringLiteral("q=things%20to%20do&limit=1") + avon << 200
            << QStringList{QStringLiteral("Nottingham Park")};
        // The box is the one far away in the other region, but with bounded=0 it does not exclude
        // anything, so the place in Lisbon is found. The search text has no accent where the name
        // has one.
        QTest::newRow("a name without its accents, outside an unbounded box")
            << QStringLiteral("q=pasteis&viewbox=-106.6,39.7,-106.4,39.55&bounded=0") << 200 << QStringList{QStringLiteral("Pastéis de Belém")};
        // Finding nothing is a normal answer: status 200 with an empty list.
        QTest::newRow("nothing of that kind there") << QStringLiteral("q=parking") + avon << 200 << QStringList{};
        // The plus sign decodes to a space, so the query is present but blank and is refused like
        // a missing one.
        QTest::newRow("no query") << QStringLiteral("q=+&format=jsonv2") << 400 << QStringList{};
        QTest::newRow("a viewbox that is not four numbers") << QStringLiteral("q=bar&format=jsonv2&viewbox=1,2,3") << 400 << QStringList{};
        QTest::newRow("another format") << QStringLiteral("q=bar&format=xml") << 400 << QStringList{};
    }
    void placeSearchAnswersLikeNominatim()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QStringList, names);
        auto s = start();
        // The empty token means that no session is sent, and the search has to answer all the
        // same.
        const auto r = s->get(QStringLiteral("/places/search?") + query, QString());
        QCOMPARE(r.status, status);
        // A refused query has no list of places to compare.
        if (status != 200)
            return;
        QVERIFY(r.json.is_array());
        QStringList found;
        for (const Json &place : r.json)
            found.append(str(place, "name"));
        // Both lists are sorted because the table gives the names in any order. The comparison
        // still notices missing and extra places.
        found.sort();
        names.sort();
        QCOMPARE(found, names);
    }
    void placeSearchItemsCarryAddressAndTags()
    {
        auto s = start();
        const auto r = s->get(QStringLiteral("/places/search?q=Jer%C3%B3nimos&format=jsonv2"), QString());
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.size(), std::size_t(1));
        const Json &place = r.json[0];
        // Coordinates are sent as text with seven decimals, as the public geocoder does, so a
        // client that expects numbers here would fail.
        QCOMPARE(str(place, "lat"), QStringLiteral("38.6979000"));
        QCOMPARE(str(place, "lon"), QStringLiteral("-9.2068000"));
        QCOMPARE(str(place, "category") + QLatin1Char('/') + str(place, "type"), QStringLiteral("tourism/attraction"));
        QCOMPARE(str(place["address"], "city"), QStringLiteral("Lisbon"));
        QCOMPARE(str(place["address"], "postcode"), QStringLiteral("1400-206"));
        QCOMPARE(str(place["extratags"], "website"), QStringLiteral("https://www.mosteirojeronimos.gov.pt"));
        // The name comes first, followed by parts of the address from the street to the country.
        QCOMPARE(str(place, "display_name"),
                 QStringLiteral("Jerónimos Monastery, Praça do Império, Lisbon, 1400-206, Portugal"));
    }

    // The first half checks what others on the trip see of a member's health data. The second
    // follows an event timeline, where a post can carry an expense that also has to reach the
    // trip's budget.
    void emergencySheetsAndTimelineExpenses()
    {
        auto s = start();
        const Account a = signUp(s, QStringLiteral("h1@example.test"), QStringLiteral("Hana"));
        const Account b = signUp(s, QStringLiteral("h2@example.test"), QStringLiteral("Hugo"));
        const qint64 trip = newTrip(s, a);
        makeMember(s, trip, a, QStringLiteral("h2@example.test"), "contributor");
        QCOMPARE(s->put(QStringLiteral("/health/profile"), Json{{"allergies", "Nuts"}}, a.token).status, 200);
        s->post(QStringLiteral("/health/medications"), Json{{"name", "Open med"}, {"is_private", false}}, a.token);
        s->post(QStringLiteral("/health/medications"), Json{{"name", "Private med"}, {"is_private", true}}, a.token);
        const QString sheet = QStringLiteral("/trips/%1/members/%2/emergency-sheet").arg(trip).arg(a.id);
        // The member sees both medications on their own sheet, while the other traveller below
        // gets only the one that is not private.
        QCOMPARE(s->get(sheet, a.token).json["sheet"]["medications"].size(), size_t(2));
        auto seen = s->get(sheet, b.token);
        QCOMPARE(seen.json["sheet"]["medications"].size(), size_t(1));
        QCOMPARE(str(seen.json["sheet"]["profile"], "allergies"), QStringLiteral("Nuts"));
        const QString card = str(s->get(sheet + QStringLiteral("/card"), b.token).json, "card_text");
        QVERIFY(card.contains(QStringLiteral("Nuts")));
        // The card is a second way to the same data, so the private medication must be left out of
        // its text too.
        QVERIFY(!card.contains(QStringLiteral("Private med")));
        // No insurance card was uploaded in this test, so there is nothing to return.
        QCOMPARE(s->get(sheet + QStringLiteral("/insurance-card"), b.token).status, 404);

        const QString base = QStringLiteral("/trips/%1").arg(trip);
        auto event = s->post(base + QStringLiteral("/timelines"), Json{{"title", "Dinner"}, {"is_event", true}, {"place_name", "Tasca"}}, a.token);
        QCOMPARE(event.status, 201);
        const qint64 tl = num(event.json["timeline"], "id");
        QVERIFY(s->post(base + QStringLiteral("/timelines/%1/join").arg(tl), Json::object(), b.token).json["timeline"]["joined_by_me"] == Json(true));
        QCOMPARE(s->post(base + QStringLiteral("/timelines/%1/rides").arg(tl), Json{{"mode", "rideshare"}, {"cost_cents", -500}}, b.token).status, 201);
        // An expense of zero is refused, and so is the post that carries it. The count of one
        // expense further down depends on that.
        QCOMPARE(s->post(base + QStringLiteral("/timelines/%1/posts").arg(tl), Json{{"expense", {{"amount_cents", 0}}}}, b.token).status, 400);
        auto post = s->post(base + QStringLiteral("/timelines/%1/posts").arg(tl),
                            Json{{"expense", {{"amount_cents", 3000}, {"name", "Wine"}, {"receipt", {{"name", "r.jpg"}, {"data_base64", "aGk="}}}}}}, b.token);
        QCOMPARE(post.status, 201);
        // No payer was sent, so the author of the post is taken.
        QCOMPARE(str(post.json["post"]["expense"], "payer_name"), QStringLiteral("Hugo"));
        auto detail = s->get(base + QStringLiteral("/timelines/%1/event").arg(tl), a.token);
        QCOMPARE(detail.json["rides"].size(), size_t(1));
        QCOMPARE(detail.json["expenses"].size(), size_t(1));
        const Json g = s->get(base, a.token).json;
        // Only the wine is in the budget: the ride is listed under the event and adds no expense
        // to the trip.
        QCOMPARE(g["expenses"].size(), size_t(1));
        // The expense names the event it came from, so the budget can show where it belongs.
        QCOMPARE(str(g["expenses"][0], "timeline_title"), QStringLiteral("Dinner"));
        // The receipt sent with the post has become a document of the expense.
        QCOMPARE(g["expenses"][0]["documents"].size(), size_t(1));
    }
};

// The server and client need an event loop but no window, so a core application is enough and the
// tests can run without a display.
QTEST_GUILESS_MAIN(DevServerApiTest)
#include "devserverapitest.moc"
