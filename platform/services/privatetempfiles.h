#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {

// Where a temporary file went, or why it could not be written.
struct TempFileResult
{
    QString path;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Temporary files in a folder only this user can reach, found through the engine's service
// registry as engine::ServiceRegistry::find<platform::PrivateTempFiles>().
class PrivateTempFiles
{
public:
    virtual ~PrivateTempFiles() = default;

    // Writes the bytes under the plain file name (no folder part, not "." or ".."), replacing a
    // file of that name, and gives its full path once it is complete on disk.
    virtual TempFileResult writeFile(const QString &fileName, const QByteArray &bytes) = 0;
};

// Whether a name can be used as is inside one folder: not empty, not "." or "..", no "/" and
// no NUL character.
bool isPlainFileName(const QString &fileName);

} // namespace platform

#define Roamwell_PrivateTempFiles_iid "org.roamwell.platform.PrivateTempFiles/1"
Q_DECLARE_INTERFACE(platform::PrivateTempFiles, Roamwell_PrivateTempFiles_iid)
