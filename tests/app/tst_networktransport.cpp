/*
 * Drives ApiClient and NetworkTransport against small HTTPS servers running in the same process
 * and event loop. The first step creates a certificate and key with the openssl tool, and before
 * each test the certificate path is put in the environment and a new transport is made. A test
 * sets a server's respond function, runs a client call to its end with runTask, then checks both
 * the result and the requests the server recorded. Those records show what was really sent,
 * including whether the token left its origin.
 */
#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/core/networktransport.h"

#include "app/core/testing/taskresult.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// One request as it came over the wire. Headers keep their order and any repeats, and the lookups
// ignore case as HTTP requires.
struct SeenRequest
{
    QByteArray method;
    QByteArray target;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Returns the first match. An absent header and an empty one both give an empty array, so use
    // hasHeader to prove that a header was not sent.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};

// Tests fill this by position, so the order of the fields matters. Passing {} for contentType
// replaces the JSON default with an empty value, and serve then leaves the header out.
struct CannedReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QByteArray location; // sets a Location header when not empty
    qsizetype announcedLength = -1; // a Content-Length other than the body's, when not negative
};

// A one-request-per-connection HTTPS/1.1 server on loopback that records what it is sent.
class TlsServer : public QObject
{
public:
    TlsServer(const QSslCertificate &cert, const QSslKey &key)
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(cert);
        conf.setPrivateKey(key);
        conf.setPeerVerifyMode(QSslSocket::VerifyNone); // clients send no certificate
        m_server.setSslConfiguration(conf);
        // One signal may stand for several waiting connections, so the loop takes them until the
        // queue returns null.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
                serve(socket);
        });
        connect(&m_server, &QSslServer::errorOccurred, this, [this](QSslSocket *, QAbstractSocket::SocketError) {
            ++handshakeFailures;
        });
        // Port 0 lets the system pick a free port, so two servers can run side by side. The real
        // number is known only after this call.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    QString host() const { return u"127.0.0.1:"_qs + QString::number(port()); }

    // Called once for each complete request, after it has been recorded. Set it before the client
    // call starts; the default answers 200 with an empty body.
    std::function<CannedReply(const SeenRequest &)> respond = [](const SeenRequest &) { return CannedReply{}; };
    QList<SeenRequest> requests;
    int handshakeFailures = 0;

private:
    void serve(QSslSocket *socket)
    {
        // A request may arrive in several pieces, so the bytes must outlive one readyRead call.
        // The lambda shares ownership of the buffer, which is freed when the connection goes away.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const auto end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            SeenRequest r;
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // removes. value() gives an empty array for a missing part, so a malformed request
            // line does not index out of range.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.target = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const auto colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                r.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            // Waits until the body is complete. The 4 is the length of the blank-line marker: with
            // the headers ending at offset 100 and a body of 9 bytes, 113 bytes are needed. Each
            // new piece parses the headers again from the start.
            if (buffer->size() < end + 4 + length)
                return;
            r.body = buffer->mid(end + 4, length);
            buffer->clear();
            requests.append(r);

            const CannedReply reply = respond(r);
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
            if (!reply.contentType.isEmpty())
                out += "Content-Type: " + reply.contentType + "\r\n";
            if (!reply.location.isEmpty())
                out += "Location: " + reply.location + "\r\n";
            // A larger announced length makes the client expect bytes that never come. A length of
            // 0 is also a valid choice, which is why the unset value is negative.
            const qsizetype announced = reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size();
            out += "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n";
            out += reply.body;
            socket->write(out);
            // Qt sends the bytes still waiting before it closes, so the reply is not lost. The
            // close also ends the exchange, as the Connection header announced.
            socket->disconnectFromHost();
        });
    }

    QSslServer m_server;
};

} // namespace

// The Qt transport end to end over real TLS on loopback, with a throw-away self-signed
// certificate trusted through ROAMWELL_CA_CERT.
class TestNetworkTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void roundTripOverTls();
    void untrustedCertificateIsRefused();
    void unreadableCaFileFailsClearly();
    void crossOriginRedirectNeverCarriesToken();
    void sameOriginRedirectIsFollowed();
    void cutOffReplyIsATransportFailure();

private:
    QTemporaryDir m_dir;
    QString m_certPath;
    QSslCertificate m_cert;
    QSslKey m_key;
    std::shared_ptr<NetworkTransport> m_transport;
};

// Runs once before the tests. If a check fails here, Qt Test does not run them, so a missing
// openssl tool shows up as one clear failure.
void TestNetworkTransport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_certPath = m_dir.filePath(u"cert.pem"_qs);
    const QString keyPath = m_dir.filePath(u"key.pem"_qs);
    QProcess openssl;
    // The key is an elliptic-curve one, which must agree with QSsl::Ec where it is loaded below.
    // It has no passphrase, so nothing prompts. The alternative names cover the address the
    // clients connect to.
    openssl.start(u"openssl"_qs,
                  {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"ec"_qs, u"-pkeyopt"_qs, u"ec_paramgen_curve:prime256v1"_qs,
                   u"-nodes"_qs, u"-keyout"_qs, keyPath, u"-out"_qs, m_certPath, u"-days"_qs, u"1"_qs,
                   u"-subj"_qs, u"/CN=localhost"_qs, u"-addext"_qs, u"subjectAltName=DNS:localhost,IP:127.0.0.1"_qs});
    QVERIFY2(openssl.waitForFinished(60000), "openssl did not finish");
    QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());

    const auto certs = QSslCertificate::fromPath(m_certPath);
    QCOMPARE(certs.size(), 1);
    m_cert = certs.first();
    QFile keyFile(keyPath);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    m_key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    QVERIFY(!m_key.isNull());
}

// Runs before every test and sets the variable again, because one test removes it. The variable is
// set before the transport is built.
void TestNetworkTransport::init()
{
    qputenv("ROAMWELL_CA_CERT", m_certPath.toLocal8Bit());
    m_transport = std::make_shared<NetworkTransport>();
}

void TestNetworkTransport::roundTripOverTls()
{
    TlsServer server(m_cert, m_key);
    server.respond = [](const SeenRequest &r) {
        if (r.method == "GET")
            return CannedReply{200, "application/json", "{\"name\":\"Zo\xC3\xAB\",\"n\":2.0}", {}};
        if (r.method == "DELETE")
            return CannedReply{404, "application/json", R"({"error":"No such trip"})", {}};
        return CannedReply{201, "application/json", R"({"id":9})", {}};
    };
    ApiClient api(m_transport, server.host());
    api.setToken(u"secret-token"_qs);

    QueryParams query;
    query.append({u"name"_qs, u"Café de Flore"_qs});
    query.append({u"lat"_qs, u"48.5"_qs});
    const auto got = runTask(api.get(u"/places/details"_qs, query));
    QVERIFY(got.value);
    // The number comes back as 2.0 and not 2, and the two-byte letter survives, so decoding and
    // printing lose nothing.
    QCOMPARE(QString::fromStdString(got.value->dump()), u"{\"name\":\"Zoë\",\"n\":2.0}"_qs);

    // The keys are added in reverse alphabetical order to show that the body is sent in the order
    // of insertion. A sorted map would put alpha first and fail the comparison below.
    Json body = Json::object();
    body["zeta"] = "Zoë";
    body["alpha"] = 1;
    const auto created = runTask(api.post(u"/trips/12/items/ideas"_qs, body));
    QVERIFY(created.value);
    QCOMPARE(created.value->dump(), std::string(R"({"id":9})"));

    const auto refused = runTask(api.del(u"/trips/99"_qs));
    // The pointer is null when the call succeeded or failed in another way, so it is checked
    // before use. A 404 reply is an API error carrying the server's own text, not a transport
    // failure.
    const auto *e = refused.failure<ApiException>();
    QVERIFY(e);
    QCOMPARE(e->statusCode(), 404);
    QCOMPARE(e->message(), u"No such trip"_qs);

    // Checked first because the lines below index into the list.
    QCOMPARE(server.requests.size(), 3);
    const SeenRequest &get = server.requests[0];
    QCOMPARE(get.method, QByteArray("GET"));
    // The client adds the base path. In the query a space becomes a plus sign and é becomes its
    // two UTF-8 bytes in percent form.
    QCOMPARE(get.target, QByteArray("/travel/api/v1/places/details?name=Caf%C3%A9+de+Flore&lat=48.5"));
    QCOMPARE(get.header("Authorization"), QByteArray("Bearer secret-token"));
    QCOMPARE(get.header("Content-Type"), QByteArray("application/json"));
    const SeenRequest &post = server.requests[1];
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.target, QByteArray("/travel/api/v1/trips/12/items/ideas"));
    QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(post.body, QByteArray("{\"zeta\":\"Zo\xC3\xAB\",\"alpha\":1}"));
    const SeenRequest &del = server.requests[2];
    QCOMPARE(del.method, QByteArray("DELETE"));
    // The content type is sent even though a DELETE has no body, as it is for GET.
    QCOMPARE(del.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(del.body.isEmpty());
}

void TestNetworkTransport::untrustedCertificateIsRefused()
{
    // The shared transport was made while the variable was set, so this test removes it and builds
    // its own.
    qunsetenv("ROAMWELL_CA_CERT");
    TlsServer server(m_cert, m_key);
    ApiClient api(std::make_shared<NetworkTransport>(), server.host());
    api.setToken(u"secret-token"_qs);
    const auto result = runTask(api.get(u"/trips"_qs));
    const auto *e = result.failure<TransportError>();
    QVERIFY(e);
    QVERIFY(!e->message().isEmpty());
    // The handshake fails before any HTTP is sent, so neither the request nor its token reaches
    // the server.
    QVERIFY(server.requests.isEmpty());
}

void TestNetworkTransport::unreadableCaFileFailsClearly()
{
    TlsServer server(m_cert, m_key);
    // init has set the variable to a good certificate, so a failure here shows that the path given
    // to the constructor is the one used. The message must still name the variable, to tell a user
    // what to correct.
    ApiClient api(std::make_shared<NetworkTransport>(m_dir.filePath(u"missing.pem"_qs)), server.host());
    const auto result = runTask(api.get(u"/trips"_qs));
    const auto *e = result.failure<TransportError>();
    QVERIFY(e);
    QVERIFY2(e->message().contains(u"ROAMWELL_CA_CERT"), qPrintable(e->message()));
    QVERIFY(server.requests.isEmpty());
}

void TestNetworkTransport::crossOriginRedirectNeverCarriesToken()
{
    // Both servers share one certificate, so TLS alone would not stop the client from following.
    // Only the port differs, and that is enough to make it another origin.
    TlsServer other(m_cert, m_key);
    TlsServer server(m_cert, m_key);
    const QByteArray elsewhere = "https://127.0.0.1:" + QByteArray::number(other.port()) + "/collect";
    server.respond = [elsewhere](const SeenRequest &) { return CannedReply{302, {}, {}, elsewhere}; };

    ApiClient api(m_transport, server.host());
    api.setToken(u"secret-token"_qs);
    const auto result = runTask(api.get(u"/trips"_qs));

    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests[0].header("Authorization"), QByteArray("Bearer secret-token"));
    QVERIFY(result.error);
    QVERIFY(result.failure<TransportError>());
    // Comes before the stricter check below so that a leaked token is reported in its own words.
    // The redirect must not be followed at all, even without the token.
    for (const SeenRequest &r : std::as_const(other.requests))
        QVERIFY2(!r.hasHeader("Authorization"), "the token reached another origin");
    QVERIFY(other.requests.isEmpty());
}

void TestNetworkTransport::sameOriginRedirectIsFollowed()
{
    TlsServer server(m_cert, m_key);
    server.respond = [](const SeenRequest &r) {
        // The Location is only a path, so the client has to resolve it against the address it
        // asked for. Each hop uses a new connection, since the server closes after every reply.
        if (r.target.endsWith("/old"))
            return CannedReply{301, {}, {}, "/travel/api/v1/new"};
        return CannedReply{200, "application/json", "[1]", {}};
    };
    ApiClient api(m_transport, server.host());
    api.setToken(u"secret-token"_qs);
    const auto result = runTask(api.get(u"/old"_qs));
    QVERIFY(result.value);
    QCOMPARE(result.value->dump(), std::string("[1]"));
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(server.requests[1].target, QByteArray("/travel/api/v1/new"));
}

// A connection that ends before the announced body is complete is not a reply: a file cut short
// must not come back as if it were the whole file.
void TestNetworkTransport::cutOffReplyIsATransportFailure()
{
    TlsServer server(m_cert, m_key);
    server.respond = [](const SeenRequest &) {
        // Sends 10 bytes and promises 1000. The length is set separately because the braces fill
        // only the first four fields.
        CannedReply reply{200, "application/octet-stream", "first part", {}};
        reply.announcedLength = 1000;
        return reply;
    };
    ApiClient api(m_transport, server.host());
    api.setToken(u"secret-token"_qs);
    const auto bytes = runTask(api.downloadTripDocument(3, Json(7)));
    // The message shows the bytes that were wrongly accepted. Its condition is needed because the
    // argument would otherwise read an empty optional.
    QVERIFY2(!bytes.value, bytes.value ? bytes.value->constData() : "");
    const auto *e = bytes.failure<TransportError>();
    QVERIFY(e);
    QVERIFY(!e->message().isEmpty());
    // One recorded request shows that the failed download is not tried again.
    QCOMPARE(server.requests.size(), 1);
}

QTEST_GUILESS_MAIN(TestNetworkTransport)
#include "tst_networktransport.moc"
