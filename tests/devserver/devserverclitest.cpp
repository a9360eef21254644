#include "testclient.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Json = devserver::Json;

class DevServerCliTest : public QObject
{
    Q_OBJECT

    // Reads stdout lines until one starts with the prefix; returns the rest of that line.
    static QString waitForLine(QProcess &p, const QString &prefix, QStringList &seen)
    {
        QSignalSpy ready(&p, &QProcess::readyReadStandardOutput);
        for (int round = 0; round < 200; ++round) {
            while (p.canReadLine()) {
                const QString line = QString::fromUtf8(p.readLine()).trimmed();
                seen.append(line);
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            if (p.state() == QProcess::NotRunning || !ready.wait(30000))
                break;
        }
        return {};
    }

private Q_SLOTS:
    void startsSeedsAndServes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess server;
        server.setProgram(QStringLiteral(DEVSERVER_EXE));
        server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), QStringLiteral(":memory:"),
                             QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")), QStringLiteral("--seed"),
                             QStringLiteral("--seed-password"), QStringLiteral("demo password 1")});
        server.start();
        QVERIFY(server.waitForStarted());
        QStringList seen;
        const QString demo = waitForLine(server, QStringLiteral("demo account "), seen);
        QCOMPARE(demo, QStringLiteral("demo@roamwell.test password demo password 1"));
        const QString url = waitForLine(server, QStringLiteral("listening "), seen);
        const QString certPath = waitForLine(server, QStringLiteral("certificate "), seen);
        QVERIFY2(url.startsWith(QStringLiteral("https://127.0.0.1:")), qPrintable(seen.join(QLatin1Char('\n'))));
        QVERIFY(QFile::exists(certPath));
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
