/*
 * Hands a local path to the desktop as a file URL and turns a refusal into an error text.
 */
#include "platform/services/fileopenerplugin.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

std::optional<QString> FileOpenerPlugin::openFile(const QString &path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return std::nullopt;
    return QStringLiteral("there are some errors when open ") + path;
}

} // namespace platform
