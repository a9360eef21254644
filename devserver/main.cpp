// roamwell-devserver: the development API server the app and the end-to-end tests talk to.
#include "devserver/apiserver.h"
#include "devserver/certificate.h"
#include "devserver/seeder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Writes one line to stdout in the local 8-bit encoding.
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Output to a pipe is block buffered, so without the flush a script that started the server
    // would not see the lines below while the server keeps running.
    std::fflush(stdout);
}

int fail(const QString &message)
{
    std::fputs(qPrintable(QStringLiteral("roamwell-devserver: ") + message + QLatin1Char('\n')), stderr);
    return 1;
}

} // namespace

// Runs the start-up steps in a fixed order: numbers are checked before the disk is touched, the
// certificate is loaded before the database is opened, and seeding ends before the port opens, so
// no client meets a half-filled database. A step that fails returns through fail(), which gives
// exit code 1.
int main(int argc, char *argv[])
{
    // The database, certificate, key and outbox hold secrets and personal data: private to the user.
    ::umask(077);
    QCoreApplication app(argc, argv);
    // Both names go into the path of AppLocalDataLocation below, so they must be set before it is
    // asked for. Changing either one moves the default data folder, and with it the database and
    // the certificate.
    QCoreApplication::setApplicationName(QStringLiteral("roamwell-devserver"));
    QCoreApplication::setOrganizationName(QStringLiteral("Roamwell"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Roamwell development API server (HTTPS on 127.0.0.1)."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."),
                                     QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("SQLite database file, or :memory:."),
                                   QStringLiteral("PATH"));
    const QCommandLineOption dataOpt(QStringLiteral("data-dir"), QStringLiteral("Folder for the certificate and the outbox."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Create the demo account and trip."));
    const QCommandLineOption seedPwOpt(QStringLiteral("seed-password"),
                                       QStringLiteral("Password of the demo account (default: random, printed once)."),
                                       QStringLiteral("PASSWORD"));
    const QCommandLineOption ttlOpt(QStringLiteral("token-hours"), QStringLiteral("Hours a sign-in stays valid."),
                                    QStringLiteral("H"), QStringLiteral("720"));
    const QCommandLineOption uploadOpt(QStringLiteral("max-upload-mb"), QStringLiteral("Largest accepted upload."),
                                       QStringLiteral("MB"), QStringLiteral("10"));
    parser.addOptions({portOpt, dbOpt, dataOpt, seedOpt, seedPwOpt, ttlOpt, uploadOpt});
    // process() ends the program itself for --help and for unknown options, so the code below sees
    // a parsed command line.
    parser.process(app);

    bool ok = false;
    const int port = parser.value(portOpt).toInt(&ok);
    // The range is checked here because the port is later cast to quint16, where 65536 would wrap
    // to 0 and pick a free port instead of failing.
    if (!ok || port < 0 || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    const int hours = parser.value(ttlOpt).toInt(&ok);
    if (!ok || hours <= 0)
        return fail(QStringLiteral("--token-hours needs a positive number"));
    const int uploadMb = parser.value(uploadOpt).toInt(&ok);
    if (!ok || uploadMb <= 0 || uploadMb > 512)
        return fail(QStringLiteral("--max-upload-mb needs a number from 1 to 512"));

    QString dataDir = parser.value(dataOpt);
    if (dataDir.isEmpty())
        dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!QDir().mkpath(dataDir))
        return fail(QStringLiteral("cannot create ") + dataDir);
    // umask() does not affect a folder that already existed, so its mode is set here as well.
    QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    devserver::Certificate cert;
    QString error;
    if (!cert.ensure(dataDir, &error))
        return fail(error);
    QFile certFile(cert.certPath);
    QFile keyFile(cert.keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the certificate in ") + dataDir);
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    // The two constructors report no error. Text that is not PEM, or a key that is not RSA, leaves
    // a null object, which is caught here before the server is built.
    if (certificate.isNull() || key.isNull())
        return fail(QStringLiteral("the certificate or key in ") + dataDir + QStringLiteral(" is unreadable"));

    devserver::ApiServer::Options options;
    options.databasePath = parser.isSet(dbOpt) ? parser.value(dbOpt) : QDir(dataDir).filePath(QStringLiteral("devserver.sqlite"));
    options.outboxDir = QDir(dataDir).filePath(QStringLiteral("outbox"));
    // Widened before the multiplication: the default 720 hours give 2592000 seconds, but from
    // 596524 hours on the product would overflow an int.
    options.tokenLifetimeSecs = qint64(hours) * 3600;
    options.maxUploadBytes = qint64(uploadMb) * 1024 * 1024;
    devserver::ApiServer server(options);
    if (!server.isReady())
        return fail(QStringLiteral("cannot open the database: ") + server.errorText());

    if (parser.isSet(seedOpt)) {
        // Without --seed-password the value is empty and the seeder makes up a password. The line
        // printed below is then the one place to read it, as a later run finds the account and
        // prints none.
        const auto seeded = devserver::Seeder::seed(server, parser.value(seedPwOpt));
        if (seeded.created)
            say(QStringLiteral("demo account ") + seeded.email + QStringLiteral(" password ") + seeded.password);
        else
            say(QStringLiteral("demo account ") + seeded.email + QStringLiteral(" (already there; password unchanged)"));
    }

    server.sslSetup(certificate, key);
    const quint16 bound = server.listen(QHostAddress::LocalHost, quint16(port));
    if (bound == 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:") + QString::number(port));
    // Printed once the port is open, so a script can wait for this line and take the port from it.
    say(QStringLiteral("listening https://127.0.0.1:") + QString::number(bound));
    say(QStringLiteral("certificate ") + cert.certPath);
    say(QStringLiteral("outbox ") + options.outboxDir);
    return app.exec();
}
