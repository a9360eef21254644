/*
 * Gives the server a PEM certificate and private key, reusing the pair already in the data folder
 * or running the openssl command to make one. ensure() fills in certPath and keyPath before it
 * knows whether the files exist, so the paths count only once it has returned true. A new pair is
 * built in a scratch folder, restricted to its owner and then moved into place.
 */
#include "devserver/certificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace devserver {

namespace {
constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto ownerDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

bool Certificate::ensure(const QString &directory, QString *error)
{
    QDir dir(directory);
    if (!dir.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("cannot create ") + directory;
        return false;
    }
    QFile::setPermissions(dir.absolutePath(), ownerDir);
    certPath = dir.absoluteFilePath(QStringLiteral("devserver-cert.pem"));
    keyPath = dir.absoluteFilePath(QStringLiteral("devserver-key.pem"));
    // A pair found here is reused without being read; removing both files makes the next call
    // create a new one.
    if (QFile::exists(certPath) && QFile::exists(keyPath)) {
        QFile::setPermissions(keyPath, ownerOnly);
        QFile::setPermissions(certPath, ownerOnly);
        return true;
    }

    // Made in a private scratch folder first, so a half-written key never sits in the data folder.
    QTemporaryDir scratch(dir.absoluteFilePath(QStringLiteral(".cert-XXXXXX")));
    if (!scratch.isValid()) {
        *error = QStringLiteral("cannot create a scratch folder in ") + directory;
        return false;
    }
    QFile::setPermissions(scratch.path(), ownerDir);
    const QString cert = scratch.filePath(QStringLiteral("cert.pem"));
    const QString key = scratch.filePath(QStringLiteral("key.pem"));
    // Declared after scratch and so destroyed before it: a process still running after the timeout
    // is killed before its folder is removed.
    QProcess openssl;
    openssl.setProgram(QStringLiteral("openssl"));
    // With -nodes the key is written without a passphrase, which is why the file permissions
    // matter.
    openssl.setArguments({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                          QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-sha256"),
                          QStringLiteral("-days"), QStringLiteral("825"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                          QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
                          key, QStringLiteral("-out"), cert});
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start();
    // waitForFinished() returns false both when the program could not be started and when it is
    // still running after 60 seconds.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAll()).trimmed();
        return false;
    }
    QFile::setPermissions(key, ownerOnly);
    QFile::setPermissions(cert, ownerOnly);
    // The scratch folder lies inside the target folder, so these renames stay on one file system.
    if (!QFile::rename(key, keyPath) || !QFile::rename(cert, certPath)) {
        *error = QStringLiteral("cannot move the certificate into ") + directory;
        return false;
    }
    return true;
}

} // namespace devserver
