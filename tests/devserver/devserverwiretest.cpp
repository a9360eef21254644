// The development server on the wire: TLS handshakes that never finish, HTTP/1.1 framing, the
// bearer scheme and oversized bodies, spoken with hand-written bytes over raw sockets.
#include "rawconnection.h"

#include "devserver/apiserver.h"
#include "devserver/certificate.h"
#include "devserver/requestparser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QSignalSpy>
#include <QSslKey>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using devserver::ApiServer;
using devserver::Json;

namespace {

const QByteArray prefix = "/travel/api/v1";

QByteArray signInRequest(const QByteArray &email, const QByteArray &password)
{
    // The values are pasted in without JSON escaping, so they must not contain quotes or
    // backslashes.
    const QByteArray body = R"({"email":")" + email + R"(","password":")" + password + R"("})";
    return "POST " + prefix + "/auth/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray getRequest(const QByteArray &path, const QByteArray &token, const QByteArray &extra = {})
{
    // extra must consist of whole header lines, each with its own CRLF, because the last CRLF here
    // is the empty line that ends the head.
    return "GET " + prefix + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n" + extra + "\r\n";
}

QString errorOf(const QByteArray &body)
{
    // The last argument turns parse exceptions off: malformed text gives a discarded value, which
    // is not an object, so the result is an empty string and the caller's check fails instead of
    // the test throwing.
    const Json j = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return j.is_object() && j.contains("error") && j["error"].is_string() ? QString::fromStdString(j["error"].get<std::string>())
                                                                          : QString();
}

} // namespace

// The tests share one server, one account and one bearer token, all set up by initTestCase. A test
// that needs other options starts a server of its own through startServer.
class DevServerWireTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Serves both sides: the server presents it and the clients trust it as their only authority.
    QSslCertificate m_cert;
    QSslKey m_key;
    // Declared after m_dir and so destroyed before it, which keeps the directory in place for as
    // long as the server lives.
    std::unique_ptr<ApiServer> m_server;
    quint16 m_port = 0;
    QByteArray m_token;

    std::unique_ptr<ApiServer> startServer(ApiServer::Options options, quint16 *port)
    {
        // These two settings are overwritten whatever the caller put in options; the rest passes
        // through.
        options.outboxDir = m_dir.filePath(QStringLiteral("outbox"));
        options.passwordIterations = 1000;
        auto server = std::make_unique<ApiServer>(options);
        server->sslSetup(m_cert, m_key);
        *port = server->listen(QHostAddress::LocalHost, 0);
        return server;
    }

    // Returns the connection even when the handshake fails, with only a warning. The test then
    // fails at its own check of the answer, so callers must not skip that check.
    std::unique_ptr<RawConnection> connection()
    {
        auto c = std::make_unique<RawConnection>(m_port, m_cert);
        if (!c->open())
            qWarning("handshake failed: %s", qPrintable(c->socket().errorString()));
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths lookups to test locations, away from the user's real directories.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        devserver::Certificate cert;
        QString error;
        QVERIFY2(cert.ensure(m_dir.filePath(QStringLiteral("tls")), &error), qPrintable(error));
        QFile c(cert.certPath), k(cert.keyPath);
        QVERIFY(c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly));
        m_cert = QSslCertificate(&c, QSsl::Pem);
        // The key is read as RSA; one of another kind would come out null.
        m_key = QSslKey(&k, QSsl::Rsa, QSsl::Pem);
        ApiServer::Options options;
        // The oversized-body tests depend on this limit, both for the sizes they send and for the
        // "1 MB" in the error text.
        options.maxUploadBytes = 1024 * 1024;
        m_server = startServer(options, &m_port);
        QVERIFY(m_port);
        m_server->createUser(QStringLiteral("wire@example.test"), QStringLiteral("Wire"), QStringLiteral("wire password"));
        // The token is fetched with a real sign-in over TLS, so a break in signing in fails the
        // setup and with it the whole run.
        auto conn = connection();
        conn->send(signInRequest("wire@example.test", "wire password"));
        const auto in = conn->read();
        QVERIFY(in && in->status == 200);
        const Json j = Json::parse(in->body.toStdString());
        m_token = QByteArray::fromStdString(j["token"].get<std::string>());
    }

    // Connections that close before their ClientHello, and connections that never say anything,
    // do not keep the next client waiting.
    void abortedAndSilentConnectionsDoNotBlockSignIn()
    {
        QList<QTcpSocket *> silent;
        // A failing QVERIFY returns from the function, so the sockets are freed by a guard rather
        // than at the end. It holds the list by reference and therefore covers those appended
        // later.
        auto cleanup = qScopeGuard([&silent] { qDeleteAll(silent); });
        for (int i = 0; i < 200; ++i) {
            QTcpSocket dropped;
            QSignalSpy connected(&dropped, &QTcpSocket::connected);
            dropped.connectToHost(QHostAddress::LocalHost, m_port);
            // wait only notices a signal emitted while it runs, so the count is looked at first in
            // case the local connection was made at once.
            QVERIFY(connected.count() > 0 || connected.wait(5000));
            dropped.abort();
        }
        // These stay open and send no TLS bytes while the real client signs in. The last check
        // allows 50 handshakes in progress, so the 200 dropped connections must no longer be
        // counted by then.
        for (int i = 0; i < 50; ++i) {
            auto *s = new QTcpSocket;
            silent.append(s);
            QSignalSpy connected(s, &QTcpSocket::connected);
            s->connectToHost(QHostAddress::LocalHost, m_port);
            QVERIFY(connected.count() > 0 || connected.wait(5000));
        }

        QElapsedTimer clock;
        // One clock covers handshake and sign-in together. Each step may wait up to 1000 ms, but
        // 600 ms for each would still fail the total.
        clock.start();
        RawConnection conn(m_port, m_cert);
        QVERIFY(conn.open(1000));
        conn.send(signInRequest("wire@example.test", "wire password"));
        const auto in = conn.read(false, 1000);
        const qint64 ms = clock.elapsed();
        QVERIFY(in);
        QCOMPARE(in->status, 200);
        QVERIFY2(ms < 1000, qPrintable(QStringLiteral("sign-in took %1 ms").arg(ms)));
        // The silent ones are still waiting for their handshake, not holding anything up.
        QVERIFY(m_server->listener().handshakesInProgress() <= 50);
    }

    void stalledHandshakesAreDropped()
    {
        ApiServer::Options options;
        // The short timeout applies to a separate server, so slow handshakes in the other tests
        // are not cut off by it.
        options.handshakeTimeoutMs = 200;
        quint16 port = 0;
        auto server = startServer(options, &port);
        QTcpSocket silent;
        QSignalSpy connected(&silent, &QTcpSocket::connected);
        QSignalSpy closed(&silent, &QTcpSocket::disconnected);
        silent.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(connected.wait(5000));
        QVERIFY(closed.wait(5000));
        // The client has seen its socket close, so the server must already have taken it off its
        // count.
        QCOMPARE(server->listener().handshakesInProgress(), 0);
        // A handshake that fails (plain HTTP on the TLS port) ends that socket and no other.
        QTcpSocket plain;
        QSignalSpy plainClosed(&plain, &QTcpSocket::disconnected);
        plain.connectToHost(QHostAddress::LocalHost, port);
        // Written before the connection is up; the socket queues the bytes and sends them once
        // connected.
        plain.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(plainClosed.wait(5000));
        RawConnection ok(port, m_cert);
        QVERIFY(ok.open(1000));
    }

    // In each row, closes says whether the server must end the connection after its answer.
    // "{token}" is filled in by framing; it stands only in request heads, so the replacement can't
    // upset a Content-Length.
    void framing_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("head");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("closes");
        const QByteArray host = "Host: 127.0.0.1\r\n";
        // A complete, valid request placed behind a broken one. A server that misjudged where the
        // broken request ends could answer this one too, and the extra answer would show up as
        // unread bytes.
        const QByteArray smuggled = getRequest("/account", "{token}");
        QTest::newRow("head-answers-headers-only") << "HEAD " + prefix + "/account HTTP/1.1\r\n" + host + "Authorization: Bearer {token}\r\n\r\n"
                                                   << true << 200 << false;
        // The two headers disagree about the end of the body: by length it is 4 bytes, "0\r\n\r",
        // while the chunked reading takes all 5. Neither may be preferred, so the request is
        // refused.
        QTest::newRow("length-and-chunked") << "POST " + prefix + "/auth/signin HTTP/1.1\r\n" + host
                                                   + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled
                                            << false << 400 << true;
        // The leading digit must not be accepted as a length of 4.
        QTest::newRow("length-not-a-number") << "POST " + prefix + "/auth/signin HTTP/1.1\r\n" + host + "Content-Length: 4x\r\n\r\n" + smuggled
                                             << false << 400 << true;
        QTest::newRow("length-negative") << "POST " + prefix + "/auth/signin HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n" + smuggled
                                         << false << 400 << true;
        // The body "{}" fits the length 2; a length of 3 would swallow the "G" of the GET that
        // follows.
        QTest::newRow("two-lengths") << "POST " + prefix + "/auth/signin HTTP/1.1\r\n" + host
                                            + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" + smuggled
                                     << false << 400 << true;
        // Without knowing the coding the server can't find the end of the body, so the connection
        // can't be used again.
        QTest::newRow("unknown-coding") << "POST " + prefix + "/auth/signin HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n" + smuggled
                                        << false << 501 << true;
        QTest::newRow("space-before-colon") << "GET " + prefix + "/account HTTP/1.1\r\n" + host + "Authorization : Bearer {token}\r\n\r\n"
                                            << false << 400 << true;
        // The token stands on a continuation line that starts with a space. Such folding is
        // refused, not joined to the line before.
        QTest::newRow("folded-header") << "GET " + prefix + "/account HTTP/1.1\r\n" + host + "Authorization: Bearer\r\n {token}\r\n\r\n"
                                       << false << 400 << true;
        QTest::newRow("bare-line-feeds") << "GET " + prefix + "/account HTTP/1.1\nHost: x\n\n" + smuggled << false << 400 << true;
        // A well-formed but unsupported version gets 505; the garbled protocol name further down
        // is a syntax error and gets 400.
        QTest::newRow("http-2") << "GET " + prefix + "/account HTTP/2.0\r\n" + host + "\r\n" << false << 505 << true;
        QTest::newRow("http-1.2") << "GET " + prefix + "/account HTTP/1.2\r\n" + host + "\r\n" << false << 505 << true;
        QTest::newRow("garbled-version") << "GET " + prefix + "/account HTTQ/1.1\r\n" + host + "\r\n" << false << 400 << true;
        QTest::newRow("absolute-target") << "GET https://127.0.0.1" + prefix + "/account HTTP/1.1\r\n" + host + "\r\n" << false << 400 << true;
        // HTTP/1.0 closes by default, without a Connection header, and is accepted without a Host.
        // The HTTP/1.1 rows stay open unless the request asks for a close or is refused for its
        // framing.
        QTest::newRow("http-1.0-closes") << "GET " + prefix + "/account HTTP/1.0\r\nAuthorization: Bearer {token}\r\n\r\n" << false << 200 << true;
        QTest::newRow("connection-close") << getRequest("/account", "{token}", "Connection: close\r\n") << false << 200 << true;
        QTest::newRow("connection-keep-alive") << getRequest("/account", "{token}", "Connection: keep-alive\r\n") << false << 200 << false;
        // The request itself is well framed, so a 405 leaves the connection usable.
        QTest::newRow("method-not-allowed") << "DELETE " + prefix + "/trips HTTP/1.1\r\n" + host + "Authorization: Bearer {token}\r\n\r\n"
                                            << false << 405 << false;
        QTest::newRow("unknown-method") << "PATCH " + prefix + "/account HTTP/1.1\r\n" + host + "Authorization: Bearer {token}\r\n\r\n"
                                        << false << 405 << false;
        QTest::newRow("head-too-large") << "GET " + prefix + "/account HTTP/1.1\r\n" + host + "X-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n"
                                        << false << 431 << true;
        // Chunk sizes are hexadecimal: 5, 1b and 18 are 5, 27 and 24 bytes, which join to a JSON
        // body of 56. The cuts fall inside the key names, and the chunk extension and the trailer
        // must not end up in the body.
        QTest::newRow("chunked-body") << "POST " + prefix + "/auth/signin HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n"
                                             "5\r\n{\"ema\r\n1b;ext=1\r\nil\":\"wire@example.test\",\"pa\r\n18\r\nssword\":\"wire password\"}\r\n0\r\nX-Trailer: 1\r\n\r\n"
                                      << false << 200 << false;
        // Both requests leave in one write; framing reads the second answer separately.
        QTest::newRow("pipelined-pair") << getRequest("/account", "{token}") + getRequest("/trips", "{token}") << false << 200 << false;
    }
    void framing()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, head);
        QFETCH(int, status);
        QFETCH(bool, closes);
        auto conn = connection();
        // Replaces in place, so the later count of request lines looks at the bytes really sent.
        conn->send(request.replace("{token}", m_token));
        const auto answer = conn->read(head);
        QVERIFY(answer);
        QCOMPARE(answer->status, status);
        // Every answer is dated.
        const QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(answer->header("Date")),
                                                       QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        // The C locale keeps day and month names English on every machine, as the header needs.
        QVERIFY2(date.isValid(), answer->header("Date").constData());
        if (status == 405) {
            QVERIFY(!answer->header("Allow").isEmpty());
            QVERIFY(!answer->header("Allow").contains(QByteArrayLiteral("PATCH")));
        }
        if (status >= 400)
            QVERIFY(!errorOf(answer->body).isEmpty());
        if (head) {
            // A HEAD answer announces the length of the body it leaves out. Body bytes sent all
            // the same would stay in the buffer and spoil the next read.
            QVERIFY(answer->header("Content-Length").toInt() > 0);
            QVERIFY(answer->body.isEmpty());
        }
        if (closes) {
            QCOMPARE(answer->header("Connection").toLower(), QByteArray("close"));
            // Has to come before unread, because it also collects what arrived up to the close.
            QVERIFY(conn->waitClosed());
            // Nothing after the refused request was taken for a request of its own.
            QCOMPARE(conn->unread(), QByteArray());
            return;
        }
        // The connection goes on: the next request gets its own, complete answer.
        if (request.count("HTTP/1.1\r\n") == 2) {
            // Only the pipelined pair gets here with two request lines; the rows with a smuggled
            // request have returned above.
            const auto second = conn->read();
            QVERIFY(second && second->status == 200);
        }
        // A further request on the same connection shows that both sides still agree where
        // messages begin. The address in the body ties the answer to /account.
        conn->send(getRequest("/account", m_token));
        const auto next = conn->read();
        QVERIFY(next);
        QCOMPARE(next->status, 200);
        QVERIFY(next->body.contains("wire@example.test"));
        QCOMPARE(conn->unread(), QByteArray());
    }

    void headMatchesGetAndChangesNothing()
    {
        auto conn = connection();
        conn->send(getRequest("/account", m_token));
        const auto get = conn->read();
        conn->send("HEAD " + prefix + "/account HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_token + "\r\n\r\n");
        const auto head = conn->read(true);
        QVERIFY(get && head);
        // HEAD must announce exactly the number of bytes that GET delivered just before on the
        // same connection.
        QCOMPARE(head->header("Content-Length").toLongLong(), get->body.size());
        QCOMPARE(head->header("Content-Type"), get->header("Content-Type"));
    }

    // The scheme matches in any case and with several spaces after it, while the token has to
    // match exactly.
    void bearerScheme_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("Bearer") << QByteArray("Bearer {token}") << 200;
        QTest::newRow("bearer") << QByteArray("bearer {token}") << 200;
        QTest::newRow("BEARER") << QByteArray("BEARER {token}") << 200;
        QTest::newRow("mixed-case-and-spaces") << QByteArray("bEaReR   {token}") << 200;
        QTest::newRow("other-scheme") << QByteArray("Basic {token}") << 401;
        QTest::newRow("scheme-only") << QByteArray("Bearer") << 401;
        QTest::newRow("token-case-changed") << QByteArray("Bearer {upper}") << 401;
        QTest::newRow("glued") << QByteArray("Bearer{token}") << 401;
    }
    void bearerScheme()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        // The upper-case variant differs from the real token only if that contains a lower-case
        // letter.
        authorization.replace("{token}", m_token).replace("{upper}", m_token.toUpper());
        auto conn = connection();
        // The header name is in lower case here, unlike in getRequest, so its lookup must ignore
        // case as well.
        conn->send("GET " + prefix + "/account HTTP/1.1\r\nHost: x\r\nauthorization: " + authorization + "\r\n\r\n");
        const auto answer = conn->read();
        QVERIFY(answer);
        QCOMPARE(answer->status, status);
    }

    // A body announced past the limit is refused before any of it is sent.
    void announcedOversizedBodyIsRefusedUnread()
    {
        auto conn = connection();
        // Announces 200 * 1024 * 1024 bytes and sends none, so the answer can only come from the
        // head.
        conn->send("POST " + prefix + "/trips HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_token
                   + "\r\nContent-Length: 209715200\r\n\r\n");
        const auto answer = conn->read();
        QVERIFY(answer);
        QCOMPARE(answer->status, 413);
        QCOMPARE(errorOf(answer->body), QStringLiteral("The upload is too large (limit 1 MB)."));
        QVERIFY(conn->waitClosed());
    }

    void expectContinue_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("status");
        QTest::newRow("within-limit") << qint64(2) << 100;
        // The refusal has to be the first answer: a 100 before it would invite the client to send
        // 100 MB.
        QTest::newRow("past-limit") << qint64(100 * 1024 * 1024) << 413;
    }
    void expectContinue()
    {
        QFETCH(qint64, length);
        QFETCH(int, status);
        auto conn = connection();
        conn->send("POST " + prefix + "/auth/signin HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
                   + QByteArray::number(length) + "\r\n\r\n");
        // read takes no body for status 100, so the final answer is left for the second call.
        const auto first = conn->read();
        QVERIFY(first);
        QCOMPARE(first->status, status);
        if (status == 100) {
            conn->send("{}");
            const auto answer = conn->read();
            QVERIFY(answer);
            // An empty object carries no credentials, so the 401 shows that the body was received
            // and handled as a failed sign-in.
            QCOMPARE(answer->status, 401);
        }
    }

    // A chunked body is read only up to the limit.
    void chunkedBodyStopsAtTheLimit()
    {
        auto conn = connection();
        conn->send("POST " + prefix + "/trips HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_token
                   + "\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The size line is "10000", hexadecimal for 65536. With its framing each chunk is 5 + 2 +
        // 65536 + 2 = 65545 bytes.
        const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, 'a') + "\r\n";
        qint64 sent = 0;
        std::optional<RawConnection::Answer> answer;
        // The limit of the body is 1 MB of upload in base64 plus 1 MB: about 2.4 MB.
        while (sent < 64 * 1024 * 1024 && conn->socket().state() == QAbstractSocket::ConnectedState) {
            conn->send(chunk);
            sent += chunk.size();
            QSignalSpy written(&conn->socket(), &QSslSocket::encryptedBytesWritten);
            // Runs the event loop so that the chunk leaves and an answer can come in; without it
            // the loop would only pile up data in the socket's buffer.
            written.wait(1000);
            if (conn->socket().bytesAvailable() > 0) {
                answer = conn->read();
                break;
            }
        }
        // The loop can also end because the connection dropped; an answer that arrived before that
        // is still picked up here.
        if (!answer)
            answer = conn->read();
        QVERIFY(answer);
        QCOMPARE(answer->status, 413);
        // Leaves room above the limit for data already on its way when the server refuses: 63
        // chunks pass, 64 make 4194880 bytes and fail.
        QVERIFY2(sent < 4 * 1024 * 1024, qPrintable(QString::number(sent)));
        QVERIFY(conn->waitClosed());
    }

    // Feeding a request a byte at a time gives the same request as feeding it at once.
    void parserTakesAnySplit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("fixed") << QByteArray("POST /a?b=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello");
        QTest::newRow("chunked") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n3;x=y\r\nllo\r\n0\r\n\r\n");
    }
    void parserTakesAnySplit()
    {
        QFETCH(QByteArray, bytes);
        devserver::RequestParser whole({});
        QByteArray all = bytes + bytes;
        // feed takes the bytes it uses out of all and stops after one request, so the second copy
        // remains for the next call. takeRequest comes in between, before the parser starts on
        // that copy.
        QCOMPARE(whole.feed(all), devserver::RequestParser::State::Complete);
        const devserver::HttpRequest expected = whole.takeRequest();
        QCOMPARE(expected.body, QByteArray("hello"));
        QCOMPARE(whole.feed(all), devserver::RequestParser::State::Complete);
        QVERIFY(all.isEmpty());

        devserver::RequestParser parser({});
        QByteArray buffer;
        int complete = 0;
        const QByteArray twice = bytes + bytes;
        for (char c : twice) {
            // Bytes are only ever appended here; removing the used ones is left to feed, so the
            // buffer carries over from one request to the next.
            buffer.append(c);
            const auto state = parser.feed(buffer);
            // A request cut off at any byte is unfinished, not wrong.
            QVERIFY(state != devserver::RequestParser::State::Failed);
            if (state == devserver::RequestParser::State::Complete) {
                const auto r = parser.takeRequest();
                QCOMPARE(r.method, expected.method);
                QCOMPARE(r.target, expected.target);
                QCOMPARE(r.body, expected.body);
                ++complete;
            }
        }
        // Fewer would mean a lost request, more a request reported twice.
        QCOMPARE(complete, 2);
    }
};

QTEST_GUILESS_MAIN(DevServerWireTest)
#include "devserverwiretest.moc"
