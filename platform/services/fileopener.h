#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace platform {

// Opens files with the desktop's default application, found through the engine's service
// registry as engine::ServiceRegistry::find<platform::FileOpener>().
class FileOpener
{
public:
    virtual ~FileOpener() = default;

    // Nothing when the file was handed to its application; otherwise the reason it was not.
    virtual std::optional<QString> openFile(const QString &path) = 0;
};

} // namespace platform

#define Roamwell_FileOpener_iid "org.roamwell.platform.FileOpener/1"
Q_DECLARE_INTERFACE(platform::FileOpener, Roamwell_FileOpener_iid)
