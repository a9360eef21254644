// Load on the development server process: 50 clients, each sending 200 mixed requests over one
// keep-alive connection, first on their own and then while churn.py opens and drops connections.
// Checks that nothing fails and the database holds exactly what was acknowledged; reports p50
// and p99 latency against a floor measured in the same run (one client alone, GET /account).
#include "devserver/store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using devserver::Json;

namespace {

// Starts the development server as a process of its own, signs in once, and drives it with many
// LoadClient objects in this thread's event loop. Each client sends its next request only when the
// previous answer is complete, and counts what the server acknowledged. When the clients are done,
// run() compares those counts with the rows in the server's database file. The median of one
// client alone is measured first, as the floor that report() divides by.
constexpr int clientCount = 50;
// With 50 clients this makes 10,000 requests, the number of latencies both tests expect.
constexpr int requestsPerClient = 200;

// One client: a keep-alive TLS connection and a fixed mix of reads and writes on its own trip.
class LoadClient final : public QObject
{
    Q_OBJECT
public:
    // The socket's signals drive the client: once encrypted it sends the first request, and each
    // complete answer sends the next. The requests are numbered by m_sent, so the mix is the same
    // in each run.
    LoadClient(quint16 port, const QSslCertificate &ca, QByteArray token, int requests, bool onlyAccount)
        : m_port(port), m_token(std::move(token)), m_requests(requests), m_onlyAccount(onlyAccount)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({ca});
        m_socket.setSslConfiguration(tls);
        connect(&m_socket, &QSslSocket::encrypted, this, &LoadClient::sendNext);
        connect(&m_socket, &QSslSocket::readyRead, this, &LoadClient::readAnswer);
        // A closed connection is an error only while requests are left or an answer is due. After
        // a normal end both conditions are false.
        connect(&m_socket, &QSslSocket::disconnected, this, [this] {
            if (m_sent < m_requests || m_waiting)
                fail("connection closed");
        });
    }

    // Returns at once; everything after this happens in the event loop.
    void start() { m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port); }

    QList<double> latencies; // milliseconds
    int errors = 0;
    // Stays 0 until the answer to the first request brings the id of the new trip.
    qint64 trip = 0;
    int activities = 0;  // acknowledged creations
    int expenses = 0;    // acknowledged creations minus acknowledged deletions
    bool done = false;

Q_SIGNALS:
    void finished();

private:
    // Does nothing once the client is done, so an error that leads to a disconnect is counted
    // once.
    void fail(const char *why)
    {
        if (done)
            return;
        qWarning("client error: %s", why);
        ++errors;
        finish();
    }
    void finish()
    {
        // Set before disconnecting, because the disconnect handler may call fail(), which would
        // otherwise count a second error and finish again.
        done = true;
        m_socket.disconnectFromHost();
        Q_EMIT finished();
    }

    // Only one request may be under way: the method, the path and the clock are kept for the
    // answer that readAnswer() takes in next.
    void send(const QByteArray &method, const QByteArray &path, const QByteArray &body = {})
    {
        QByteArray request = method + " /travel/api/v1" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + m_token + "\r\n";
        if (!body.isEmpty())
            request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        request += "\r\n" + body;
        m_method = method;
        m_path = path;
        m_waiting = true;
        ++m_sent;
        // Started just before the write, so a latency leaves out connecting and the TLS handshake.
        m_clock.start();
        m_socket.write(request);
    }

    // Request 0 creates the trip and the rest repeat in sixes: add an activity, add an expense,
    // read the trip, rename the activity, export the statement, delete the oldest expense. Over
    // 200 requests that is 34 activities, 33 expenses and 33 deletions, which leaves 34 activities
    // and no expenses.
    void sendNext()
    {
        if (m_sent >= m_requests)
            return finish();
        const QByteArray t = "/trips/" + QByteArray::number(trip);
        const int k = m_sent;
        if (m_onlyAccount)
            return send("GET", "/account");
        if (k == 0)
            return send("POST", "/trips", "{\"name\":\"Load\",\"start_date\":\"2027-06-01\",\"end_date\":\"2027-06-09\"}");
        switch (k % 6) {
        case 1: return send("POST", t + "/items/activities", "{\"name\":\"Walk " + QByteArray::number(k) + "\"}");
        case 2: return send("POST", t + "/items/expenses", "{\"name\":\"Taxi\",\"amount_cents\":" + QByteArray::number(k * 10) + "}");
        case 3: return send("GET", t);
        // Needs the id from an earlier creation; with none to hand, the client reads the trip list
        // so that the number of requests stays the same.
        case 4:
            if (m_lastActivity)
                return send("PUT", t + "/items/activities/" + QByteArray::number(m_lastActivity), "{\"name\":\"Renamed\"}");
            return send("GET", "/trips");
        case 5: return send("GET", t + "/budget/export-statement");
        default:
            if (!m_expenseIds.isEmpty())
                return send("DELETE", t + "/items/expenses/" + QByteArray::number(m_expenseIds.takeFirst()));
            return send("GET", "/account");
        }
    }

    // An answer can arrive in pieces, so the bytes gather in m_buffer until the blank line and the
    // whole body are there. Until then each call returns and waits for more.
    void readAnswer()
    {
        m_buffer += m_socket.readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = m_buffer.left(end);
        // Header names may come in any case. Lowering keeps the positions, so the index found also
        // fits the original head; without the header the body counts as empty.
        const qsizetype at = head.toLower().indexOf("content-length:");
        const qint64 length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (m_buffer.size() < end + 4 + length)
            return;
        // Recorded before the status is looked at, so an answer with an error status still adds
        // its latency.
        latencies.append(double(m_clock.nsecsElapsed()) / 1e6);
        // The status follows the nine characters of "HTTP/1.1 ": in "HTTP/1.1 201 Created" the
        // three taken are 201.
        const int status = head.mid(9, 3).toInt();
        const QByteArray body = m_buffer.mid(end + 4, length);
        m_buffer.remove(0, end + 4 + length);
        // Cleared before any path that may finish the client, or the disconnect handler would take
        // an answered request for one still open.
        m_waiting = false;
        if (status < 200 || status > 299)
            return fail(QByteArray("status " + QByteArray::number(status) + " on " + m_method + ' ' + m_path + ": " + body).constData());
        if (m_method == "POST") {
            // Parses without exceptions: a body that isn't JSON gives a value that is not an
            // object, and so the id 0.
            const Json j = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
            const qint64 id = j.is_object() && j.contains("id") ? j["id"].get<qint64>() : 0;
            if (m_path == "/trips") {
                trip = id;
            } else if (m_path.endsWith("/activities")) {
                ++activities;
                m_lastActivity = id;
            } else if (m_path.endsWith("/expenses")) {
                ++expenses;
                m_expenseIds.append(id);
            }
        } else if (m_method == "DELETE") {
            // Counted when the server confirms it, although the id left m_expenseIds when the
            // request was sent.
            --expenses;
        }
        sendNext();
    }

    quint16 m_port;
    QByteArray m_token;
    int m_requests;
    bool m_onlyAccount;
    QSslSocket m_socket;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
    QByteArray m_method;
    QByteArray m_path;
    bool m_waiting = false;
    // Both the number of requests sent and the index of the next one.
    int m_sent = 0;
    qint64 m_lastActivity = 0;
    // Oldest first: creations are added at the end and deletions take from the front.
    QList<qint64> m_expenseIds;
};

// Takes a copy to sort, so the caller's list keeps its order. For 200 values and 0.5 it picks
// index 100; for 10,000 and 0.99 index 9900. The minimum keeps the index inside the list when p is
// 1.
double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

} // namespace

// Owns the server process for all the tests. initTestCase() must get the port, certificate and
// token, in that order, before run() can be used, and run() must have given the floor before
// report() can.
class DevServerLoadBench : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
    QSslCertificate m_cert;
    // Shared by all clients: they are one user, and each works on a trip of its own.
    QByteArray m_token;
    double m_floor = 0;

    // Returns what follows the prefix on the first matching line. Lines before it are read and
    // dropped, so callers must ask for lines in the order the server prints them. The result is
    // empty when no output comes for 30 seconds.
    QString readLine(const QString &prefix)
    {
        QSignalSpy ready(&m_server, &QProcess::readyReadStandardOutput);
        for (int round = 0; round < 100; ++round) {
            while (m_server.canReadLine()) {
                const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            if (!ready.wait(30000))
                break;
        }
        return {};
    }

    // Runs the clients to the end; returns every latency and checks the store against what they saw.
    QList<double> run(int clients, int requests, bool onlyAccount, int *errors)
    {
        // Keeps the clients until the end of the function, since their counts are still needed for
        // the comparison with the database.
        std::vector<std::unique_ptr<LoadClient>> all;
        int finished = 0;
        for (int i = 0; i < clients; ++i) {
            all.push_back(std::make_unique<LoadClient>(m_port, m_cert, m_token, requests, onlyAccount));
            connect(all.back().get(), &LoadClient::finished, this, [&finished] { ++finished; });
            all.back()->start();
        }
        QElapsedTimer limit;
        limit.start();
        // The clients live in this thread and move only while events are processed here. After
        // five minutes the loop gives up, and each client that hasn't finished counts as an error.
        while (finished < clients && limit.elapsed() < 300000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        QList<double> latencies;
        *errors = clients - finished;
        // A separate connection to the file the server is using, so the check sees what was stored
        // and not what the server says it stored.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loadcheck"));
        db.setDatabaseName(m_dir.filePath(QStringLiteral("load.sqlite")));
        db.open();
        for (const auto &c : all) {
            latencies += c->latencies;
            *errors += c->errors;
            // These clients create no trip, so there is nothing to compare.
            if (onlyAccount)
                continue;
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT kind, COUNT(*) FROM records WHERE trip_id = ? GROUP BY kind"));
            q.addBindValue(c->trip);
            q.exec();
            // The query gives no row for a kind without records, so the counts start at 0. A full
            // client ends with no expenses and relies on this.
            int activities = 0, expenses = 0;
            while (q.next()) {
                if (q.value(0).toString() == QLatin1String("activities"))
                    activities = q.value(1).toInt();
                if (q.value(0).toString() == QLatin1String("expenses"))
                    expenses = q.value(1).toInt();
            }
            if (activities != c->activities || expenses != c->expenses) {
                qWarning("trip %lld holds %d activities and %d expenses; acknowledged %d and %d", c->trip, activities, expenses,
                         c->activities, c->expenses);
                ++*errors;
            }
        }
        db.close();
        // The handle has to be let go before the connection is removed, or Qt warns that it is
        // still in use. The name must be free again because run() is called several times.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("loadcheck"));
        return latencies;
    }

    // Shows each percentile also as a multiple of the floor: with a floor of 2 ms, a p50 of 10 ms
    // prints as 5.0x.
    void report(const char *what, const QList<double> &latencies, int errors, qint64 ms)
    {
        const double p50 = percentile(latencies, 0.50), p99 = percentile(latencies, 0.99);
        std::printf("%s: %lld requests in %lld ms, %d errors, p50 %.2f ms (%.1fx floor), p99 %.2f ms (%.1fx floor)\n", what,
                    qint64(latencies.size()), ms, errors, p50, p50 / m_floor, p99, p99 / m_floor);
        std::fflush(stdout);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_server.setProgram(QStringLiteral(DEVSERVER_EXE));
        m_server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), m_dir.filePath(QStringLiteral("load.sqlite")),
                               QStringLiteral("--data-dir"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("--seed"),
                               QStringLiteral("--seed-password"), QStringLiteral("load password")});
        // Passes on only the error output. Standard output stays with this process, where
        // readLine() looks for the port and the certificate.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start();
        QVERIFY(m_server.waitForStarted());
        // Takes the digits after the last colon. Text that isn't a number becomes 0, which the
        // check of m_port below turns into a failure.
        m_port = quint16(readLine(QStringLiteral("listening ")).section(QLatin1Char(':'), -1).toUInt());
        QFile certFile(readLine(QStringLiteral("certificate ")));
        QVERIFY(certFile.open(QIODevice::ReadOnly));
        m_cert = QSslCertificate(&certFile, QSsl::Pem);
        QVERIFY(m_port);

        QSslSocket s;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({m_cert});
        s.setSslConfiguration(tls);
        QSignalSpy encrypted(&s, &QSslSocket::encrypted);
        s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
        QVERIFY(encrypted.wait(10000));
        const QByteArray body = "{\"email\":\"demo@roamwell.test\",\"password\":\"load password\"}";
        // Asking the server to close the connection makes the disconnect mark the end of the
        // answer, so this one request needs no length handling.
        s.write("POST /travel/api/v1/auth/signin HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QSignalSpy closed(&s, &QSslSocket::disconnected);
        QVERIFY(closed.wait(30000));
        const QByteArray answer = s.readAll();
        const Json j = Json::parse(answer.mid(answer.indexOf("\r\n\r\n") + 4).toStdString());
        m_token = QByteArray::fromStdString(j["token"].get<std::string>());

        // The floor: one client alone, the cheapest signed-in request.
        int errors = 0;
        // One client sends 200 account requests with no others competing. Any error stops here, as
        // the later ratios would have no sound floor.
        m_floor = percentile(run(1, 200, true, &errors), 0.5);
        QCOMPARE(errors, 0);
        std::printf("floor: one client, GET /account, p50 %.2f ms\n", m_floor);
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }

    void fiftyClientsKeepAlive()
    {
        QElapsedTimer clock;
        clock.start();
        int errors = 0;
        const auto latencies = run(clientCount, requestsPerClient, false, &errors);
        // Printed before the checks, because a failed QCOMPARE leaves the function. The elapsed
        // time includes connecting and the database check, which the latencies leave out.
        report("50 clients x 200 mixed requests", latencies, errors, clock.elapsed());
        QCOMPARE(errors, 0);
        // A client that stops early leaves latencies missing, so this also catches requests that
        // were never answered.
        QCOMPARE(latencies.size(), qsizetype(clientCount * requestsPerClient));
    }

    // The same load and the same checks as the test before, with the script opening and dropping
    // connections on the server's port meanwhile.
    void fiftyClientsWhileConnectionsChurn()
    {
        QProcess churn;
        churn.setProgram(QStringLiteral("python3"));
        churn.setArguments({QStringLiteral(CHURN_SCRIPT), QString::number(m_port), QStringLiteral("120"), QStringLiteral("20000")});
        churn.setProcessChannelMode(QProcess::ForwardedChannels);
        churn.start();
        // Without python3 there is nothing to make the churn, so the test is skipped rather than
        // failed.
        if (!churn.waitForStarted())
            QSKIP("python3 is not available");
        QElapsedTimer clock;
        clock.start();
        int errors = 0;
        const auto latencies = run(clientCount, requestsPerClient, false, &errors);
        report("50 clients x 200 mixed requests, connections churning", latencies, errors, clock.elapsed());
        // Stopped before the checks, since a failing one returns at once and would leave the
        // script running until its QProcess is destroyed.
        churn.terminate();
        churn.waitForFinished(10000);
        QCOMPARE(errors, 0);
        QCOMPARE(latencies.size(), qsizetype(clientCount * requestsPerClient));
    }
};

QTEST_GUILESS_MAIN(DevServerLoadBench)
#include "devserverloadbench.moc"
