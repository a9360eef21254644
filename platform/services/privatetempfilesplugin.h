#pragma once

#include "platform/services/privatetempfiles.h"

#include <QObject>

namespace platform {

// Temporary files in a per-user folder of mode 0700 under the system's temporary location,
// written atomically with QSaveFile. Published by the host.
class PrivateTempFilesPlugin final : public QObject, public PrivateTempFiles
{
    Q_OBJECT
    Q_INTERFACES(platform::PrivateTempFiles)

public:
    // The folder "roamwell-<uid>" under the system's temporary location.
    explicit PrivateTempFilesPlugin(QObject *parent = nullptr);
    // The given folder instead (tests); it is made private the same way.
    explicit PrivateTempFilesPlugin(const QString &folder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    TempFileResult writeFile(const QString &fileName, const QByteArray &bytes) override;

private:
    // Makes the folder when it is missing; refuses one that is not a real folder of this user.
    QString preparedFolder(QString *error) const;

    QString m_folder;
};

} // namespace platform
