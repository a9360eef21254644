/*
 * Runs the server executable as a child process and checks it from outside, through its stdout
 * lines, its HTTPS port and its database file. startOn launches the process and has waitForLine
 * pick the port and certificate path out of the output; the clients then connect with these. Both
 * tests pass port 0, so the real port is known only from the printed line. One test kills the
 * process under load and restarts it on the same file, the other checks a first start on an
 * in-memory database.
 */
#include "rawconnection.h"
#include "testclient.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using Json = devserver::Json;

class DevServerCliTest : public QObject
{
    Q_OBJECT

    // Reads stdout lines until one starts with the prefix; returns the rest of that line.
    static QString waitForLine(QProcess &p, const QString &prefix, QStringList &seen)
    {
        // Lines are consumed as they are read, so successive calls must ask for prefixes in the
        // order the server prints them. A line passed over goes to seen and can't be matched by a
        // later call. An empty result can mean a timeout, an exit or a line with nothing after the
        // prefix.
        QSignalSpy ready(&p, &QProcess::readyReadStandardOutput);
        for (int round = 0; round < 200; ++round) {
            while (p.canReadLine()) {
                const QString line = QString::fromUtf8(p.readLine()).trimmed();
                seen.append(line);
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            // Tested after the buffered lines are drained, so output left behind by a process that
            // has already exited is still searched.
            if (p.state() == QProcess::NotRunning || !ready.wait(30000))
                break;
        }
        return {};
    }

    struct Started
    {
        // Stays 0 when the start fails, which is what callers test; startOn fills it in last, once
        // the certificate file could be opened.
        quint16 port = 0;
        QSslCertificate cert;
    };

    // Starts the server on a database file and reads where it listens.
    static Started startOn(QProcess &server, const QString &db, const QString &dataDir)
    {
        server.setProgram(QStringLiteral(DEVSERVER_EXE));
        // Each list element reaches the process as one argument, so the password keeps its spaces
        // without quoting.
        server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), db, QStringLiteral("--data-dir"),
                             dataDir, QStringLiteral("--seed"), QStringLiteral("--seed-password"), QStringLiteral("demo password 1")});
        server.start();
        Started s;
        if (!server.waitForStarted())
            return s;
        QStringList seen;
        const QString url = waitForLine(server, QStringLiteral("listening "), seen);
        // If the line did not come, the file name is empty, open fails and the caller gets port 0.
        QFile certFile(waitForLine(server, QStringLiteral("certificate "), seen));
        if (!certFile.open(QIODevice::ReadOnly))
            return s;
        s.cert = QSslCertificate(&certFile, QSsl::Pem);
        s.port = quint16(url.section(QLatin1Char(':'), -1).toUInt());
        return s;
    }

private Q_SLOTS:
    // The process killed outright while it writes: after a restart the database is sound and
    // holds every write it acknowledged.
    void killedDuringWritesKeepsAcknowledgedWrites()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString db = dir.filePath(QStringLiteral("devserver.sqlite"));
        const QString data = dir.filePath(QStringLiteral("data"));
        // Declared after dir, so when a failed check returns early the process is ended before its
        // directory is removed.
        QProcess server;
        const Started first = startOn(server, db, data);
        QVERIFY(first.port);
        TestClient client(first.port, first.cert);
        const auto in = client.post(QStringLiteral("/auth/signin"), Json{{"email", "demo@roamwell.test"}, {"password", "demo password 1"}});
        QCOMPARE(in.status, 200);
        const QByteArray token = QByteArray::fromStdString(in.json["token"].get<std::string>());

        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < 4; ++i) {
            connections.push_back(std::make_unique<RawConnection>(first.port, first.cert));
            QVERIFY(connections.back()->open());
        }
        auto create = [&token](int n) -> QByteArray {
            // The length is taken from the finished body, as it grows with the digits of n:
            // {"name":"Load 7"} is 17 bytes, "Load 10" makes it 18.
            const QByteArray body = "{\"name\":\"Load " + QByteArray::number(n) + "\"}";
            return "POST /travel/api/v1/trips HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        };
        QSet<qint64> acknowledged;
        int n = 0;
        // All four requests of a round go out before the first answer is read, so creates overlap
        // in the server. Fifty rounds leave 200 acknowledged ids.
        for (int round = 0; round < 50; ++round) {
            for (auto &c : connections)
                c->send(create(++n));
            for (auto &c : connections) {
                const auto answer = c->read();
                QVERIFY(answer);
                QCOMPARE(answer->status, 201);
                acknowledged.insert(Json::parse(answer->body.toStdString())["id"].get<qint64>());
            }
        }
        // One more round goes out, and the process dies while it is being written.
        for (auto &c : connections) {
            c->send(create(++n));
            // No event loop runs between here and the kill, so without flush the requests could
            // still be sitting in this process when the server dies. Their answers are not read,
            // so these ids don't count as acknowledged.
            c->socket().flush();
        }
        server.kill();
        QVERIFY(server.waitForFinished(10000));
        // Qt reports a killed process as CrashExit; a normal exit here would mean the server had
        // stopped by itself.
        QCOMPARE(server.exitStatus(), QProcess::CrashExit);

        QProcess again;
        const Started second = startOn(again, db, data);
        QVERIFY(second.port);
        {
            // The inner block destroys q and check before removeDatabase runs, which must not
            // happen while the connection is in use.
            QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
            check.setDatabaseName(db);
            QVERIFY(check.open());
            QSqlQuery q(check);
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(q.exec(QStringLiteral("SELECT id FROM records WHERE kind = 'trip'")));
            QSet<qint64> stored;
            while (q.next())
                stored.insert(q.value(0).toLongLong());
            // With a set as argument, contains is a subset test: one acknowledged id missing from
            // the file fails it. Extra ids are allowed up to 200 + 1 + 4 = 205 stored trips.
            QVERIFY(stored.contains(acknowledged));
            QVERIFY(stored.size() <= acknowledged.size() + 1 + 4); // the seeded trip and the round in flight at most
        }
        QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
        TestClient after(second.port, second.cert);
        const auto signedIn = after.post(QStringLiteral("/auth/signin"), Json{{"email", "demo@roamwell.test"}, {"password", "demo password 1"}});
        QCOMPARE(signedIn.status, 200);
        const auto trips = after.get(QStringLiteral("/trips"), QString::fromStdString(signedIn.json["token"].get<std::string>()));
        QSet<qint64> listed;
        for (const Json &t : trips.json["trips"])
            listed.insert(t["id"].get<qint64>());
        // The same subset test through the API, since rows can be in the file without the
        // restarted server listing them.
        QVERIFY(listed.contains(acknowledged));
        again.terminate();
        QVERIFY(again.waitForFinished(10000));
    }

    void startsSeedsAndServes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess server;
        server.setProgram(QStringLiteral(DEVSERVER_EXE));
        // An in-memory database starts empty on each run, so the trip count at the end depends on
        // the seed alone.
        server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), QStringLiteral(":memory:"),
                             QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")), QStringLiteral("--seed"),
                             QStringLiteral("--seed-password"), QStringLiteral("demo password 1")});
        server.start();
        QVERIFY(server.waitForStarted());
        QStringList seen;
        // The three waits follow the order of the server's output: account, address, certificate.
        const QString demo = waitForLine(server, QStringLiteral("demo account "), seen);
        QCOMPARE(demo, QStringLiteral("demo@roamwell.test password demo password 1"));
        const QString url = waitForLine(server, QStringLiteral("listening "), seen);
        const QString certPath = waitForLine(server, QStringLiteral("certificate "), seen);
        QVERIFY2(url.startsWith(QStringLiteral("https://127.0.0.1:")), qPrintable(seen.join(QLatin1Char('\n'))));
        QVERIFY(QFile::exists(certPath));
        // Only the two masked bits matter: mode 0600 leaves nothing and passes, 0644 leaves both
        // and fails.
        QCOMPARE(QFile::permissions(certPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        QFile certFile(certPath);
        QVERIFY(certFile.open(QIODevice::ReadOnly));
        const QSslCertificate cert(&certFile, QSsl::Pem);
        TestClient client(quint16(url.section(QLatin1Char(':'), -1).toUInt()), cert);
        const auto in = client.post(QStringLiteral("/auth/signin"), Json{{"email", "demo@roamwell.test"}, {"password", "demo password 1"}});
        QCOMPARE(in.status, 200);
        const auto trips = client.get(QStringLiteral("/trips"), QString::fromStdString(in.json["token"].get<std::string>()));
        QCOMPARE(trips.json["trips"].size(), size_t(1));

        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(DevServerCliTest)
#include "devserverclitest.moc"
