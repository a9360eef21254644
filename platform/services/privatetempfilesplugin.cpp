/*
 * Writes files into a folder reserved for the current user. Each write first checks the file name,
 * then creates or verifies the folder again, and then replaces the target through QSaveFile, so a
 * failure at any step returns a reason and no path.
 */
#include "platform/services/privatetempfilesplugin.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

PrivateTempFilesPlugin::PrivateTempFilesPlugin(QObject *parent)
    : PrivateTempFilesPlugin(QStandardPaths::writableLocation(QStandardPaths::TempLocation) + u"/roamwell-"
                                 + QString::number(::getuid()),
                             parent)
{
}

PrivateTempFilesPlugin::PrivateTempFilesPlugin(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(QDir::cleanPath(folder))
{
}

QString PrivateTempFilesPlugin::preparedFolder(QString *error) const
{
    const QByteArray path = QFile::encodeName(m_folder);
    // EEXIST is expected from the second call on; the checks below decide whether the existing
    // folder may be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    // Another user may have made the name first in a shared temporary location: use only a
    // real folder that belongs to this user, and close it to everyone else.
    struct stat info{};
    // lstat() looks at the name itself, so a symbolic link fails the S_ISDIR test even when it
    // points to a folder.
    if (::lstat(path.constData(), &info) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        *error = QStringLiteral("the temporary folder %1 is not a private folder of this user").arg(m_folder);
        return QString();
    }
    // mkdir() leaves an existing folder's mode alone, so one found at 0755, for example, is
    // narrowed to 0700 here.
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    return m_folder;
}

TempFileResult PrivateTempFilesPlugin::writeFile(const QString &fileName, const QByteArray &bytes)
{
    if (!isPlainFileName(fileName))
        return {QString(), QStringLiteral("not a plain file name: %1").arg(fileName)};
    QString error;
    const QString folder = preparedFolder(&error);
    if (folder.isEmpty())
        return {QString(), error};

    const QString path = folder + u'/' + fileName;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {QString(), file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        // Taken before cancelWriting(), which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return {QString(), reason};
    }
    // commit() flushes and syncs the data before it replaces the old file.
    if (!file.commit())
        return {QString(), file.errorString()};
    return {path, QString()};
}

} // namespace platform
