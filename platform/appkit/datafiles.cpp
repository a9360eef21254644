/*
 * Finds a data file by trying folders in order and returning the first match, so a folder earlier
 * in the list can override single files without holding them all.
 */
#include "platform/appkit/datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace appkit {

QString dataFilePath(const QString &name)
{
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("ROAMWELL_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        folders << fromEnvironment;
    // applicationDirPath needs an application object; without one the installed folder is skipped.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/roamwell");
    folders << QStringLiteral(ROAMWELL_SOURCE_DATA_DIR);
    for (const QString &folder : std::as_const(folders)) {
        const QFileInfo file(QDir(folder), name);
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

} // namespace appkit
