// How long the development server takes to answer GET /trips/{id} for a trip with thousands of
// records, over HTTPS on loopback the way the app asks for it.
#include "devserver/apiserver.h"
#include "devserver/certificate.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

using devserver::ApiServer;
using devserver::Json;

// Runs an ApiServer inside the test process, fills its store with one large trip and times
// fetching that trip over HTTPS. Each data row gets a new server: tripGraph() drops the old one,
// sets up the next through initTestCase(), fills it, and signs in for a token. Only then does the
// timed part begin, which repeats get() with that token. Failures on the way end the program
// through qFatal().
class DevServerGraphBench : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ApiServer> m_server;
    // The server presents this certificate and the client requests take it as their only
    // certificate authority, so the two must be set together.
    QSslCertificate m_cert;
    quint16 m_port = 0;
    // Shared by all requests of the run, which lets it reuse an open connection instead of making
    // a TLS handshake for each one.
    QNetworkAccessManager m_nam;

    // Blocks until the answer is complete: the spy's wait runs the event loop meanwhile. Any
    // status other than 200 aborts, so an error answer can't be timed as if it were a trip.
    QByteArray get(const QString &path, const QByteArray &token)
    {
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/travel/api/v1%2").arg(m_port).arg(path)));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates({m_cert});
        request.setSslConfiguration(ssl);
        request.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply *reply = m_nam.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A reply that has already finished won't emit its signal again, so that is checked before
        // waiting.
        if (!reply->isFinished() && !finished.wait(120000))
            qFatal("request timed out");
        const QByteArray body = reply->readAll();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            qFatal("request failed: %s", body.constData());
        reply->deleteLater();
        return body;
    }

    // A trip of two members where each kind of entry has `perKind` records, every third one with a
    // document, plus an album of photos and an address book.
    std::pair<qint64, QByteArray> fill(int perKind)
    {
        devserver::Store &store = m_server->store();
        const qint64 a = m_server->createUser(QStringLiteral("a@bench.test"), QStringLiteral("A"), QStringLiteral("benchmark"));
        const qint64 b = m_server->createUser(QStringLiteral("b@bench.test"), QStringLiteral("B"), QStringLiteral("benchmark"));
        // All the inserts up to commit() go in as one batch. With 500 per kind that is 3500
        // entries, 167 documents for each of six kinds (1002), and 500 each of photos, address
        // entries and trip documents.
        store.begin();
        const qint64 t = store.insert(QStringLiteral("trip"), 0, a, 0, Json{{"name", "Big"}, {"created_by_user_id", a}});
        store.setMember(t, a, QStringLiteral("owner"));
        store.setMember(t, b, QStringLiteral("contributor"));
        store.insert(QStringLiteral("sharing"), t, b, 0, Json{{"ideas", false}});
        for (const char *kind : {"locations", "legs", "stays", "activities", "ideas", "expenses", "shopping"}) {
            for (int i = 0; i < perKind; ++i) {
                // Odd entries belong to the first user and even ones to the second, so the graph
                // mixes records of both members. An entry's document gets the same owner as the
                // entry.
                const qint64 owner = i % 2 ? a : b;
                const qint64 id = store.insert(QLatin1String(kind), t, owner, 0,
                                               Json{{"name", "entry " + std::to_string(i)}, {"amount_cents", 100 + i},
                                                    {"created_by_user_id", owner}});
                // Entries 0, 3, 6 and so on get a document that carries the entry's id; locations
                // get none.
                if (i % 3 == 0 && QLatin1String(kind) != QLatin1String("locations")) {
                    store.insert(QStringLiteral("document"), t, owner, id,
                                 Json{{"name", "doc.pdf"}, {"size_bytes", 10}, {"scope_kind", "x"}, {"scope_id", id}});
                }
            }
        }
        // The photos below are inserted with this album's id, so the album has to exist first.
        const qint64 album = store.insert(QStringLiteral("album"), t, a, t, Json{{"name", "Pics"}});
        for (int i = 0; i < perKind; ++i) {
            store.insert(QStringLiteral("photo"), t, i % 2 ? a : b, album, Json{{"name", "p.jpg"}});
            store.insert(QStringLiteral("address_entry"), t, i % 2 ? a : b, 0, Json{{"name", "someone"}, {"kind", "met"}});
            store.insert(QStringLiteral("document"), t, i % 2 ? a : b, t, Json{{"name", "t.pdf"}, {"scope_kind", "trip"}});
        }
        store.commit();
        // Signs in as the first user, the trip's owner, so the token is that member's. This comes
        // after the commit, when the data is in place.
        const Json session = Json::parse(postSignIn());
        return {t, QByteArray::fromStdString(session["token"].get<std::string>())};
    }

    // Returns the raw JSON answer, from which fill() takes the token. It sets up TLS as get()
    // does, with the server's own certificate as the only authority.
    QByteArray postSignIn()
    {
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/travel/api/v1/auth/signin").arg(m_port)));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates({m_cert});
        request.setSslConfiguration(ssl);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_nam.post(request, QByteArray(R"({"email":"a@bench.test","password":"benchmark"})"));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(30000))
            qFatal("sign-in timed out");
        // Deletion waits for the event loop, so the reply can still be read on the next line.
        reply->deleteLater();
        return reply->readAll();
    }

private Q_SLOTS:
    // Called by the test framework once and again by tripGraph() for each row, so it must be able
    // to run repeatedly. The certificate files stay in the same temporary directory throughout.
    void initTestCase()
    {
        devserver::Certificate cert;
        QString error;
        if (!cert.ensure(m_dir.filePath(QStringLiteral("tls")), &error))
            qFatal("%s", qPrintable(error));
        QFile c(cert.certPath), k(cert.keyPath);
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
            qFatal("cannot read the certificate");
        m_cert = QSslCertificate(&c, QSsl::Pem);
        const QSslKey key(&k, QSsl::Rsa, QSsl::Pem);
        ApiServer::Options options;
        options.passwordIterations = 1000;
        m_server = std::make_unique<ApiServer>(options);
        m_server->sslSetup(m_cert, key);
        // Port 0 lets the system choose a free one. The value returned is the port actually in
        // use, or 0 when listening failed.
        m_port = m_server->listen(QHostAddress::LocalHost, 0);
        if (!m_port)
            qFatal("cannot listen");
    }

    void tripGraph_data()
    {
        QTest::addColumn<int>("perKind");
        QTest::newRow("500-per-kind") << 500;
        QTest::newRow("2000-per-kind") << 2000;
    }

    void tripGraph()
    {
        QFETCH(int, perKind);
        // The old server goes before its successor is set up. Without a new one, the second row
        // would sign up the same two users again on a server that already has them.
        m_server.reset();
        initTestCase();
        const auto [trip, token] = fill(perKind);
        const QString path = QStringLiteral("/trips/%1").arg(trip);
        // Each pass covers the request, the server's work and reading the whole body; filling and
        // signing in stay outside.
        QBENCHMARK {
            get(path, token);
        }
    }
};

QTEST_GUILESS_MAIN(DevServerGraphBench)
#include "devservergraphbench.moc"
