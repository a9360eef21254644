/*
 * Stands in for the temporary file service without touching the disk: writes land in a hash that
 * tests read back through files(), and the returned path is only a made-up string.
 */
#pragma once

#include "platform/services/privatetempfiles.h"

#include <QHash>
#include <QObject>

namespace platform {

// Temporary files held in memory, for tests: remembers what was written under which name.
class FakePrivateTempFiles final : public QObject, public PrivateTempFiles
{
    Q_OBJECT
    Q_INTERFACES(platform::PrivateTempFiles)

public:
    explicit FakePrivateTempFiles(QObject *parent = nullptr) : QObject(parent) { }

    TempFileResult writeFile(const QString &fileName, const QByteArray &bytes) override
    {
        // Checked before the set failure, so a bad name gets its own error even then. Neither
        // failure stores anything.
        if (!isPlainFileName(fileName))
            return {QString(), QStringLiteral("not a plain file name: %1").arg(fileName)};
        if (!m_failure.isEmpty())
            return {QString(), m_failure};
        // A second write under the same name replaces the first.
        m_files.insert(fileName, bytes);
        return {QStringLiteral("/private-tmp/") + fileName, QString()};
    }

    void setFailure(const QString &reason) { m_failure = reason; }
    const QHash<QString, QByteArray> &files() const { return m_files; }

private:
    QHash<QString, QByteArray> m_files;
    // Empty means writes succeed; a reason stays in force until setFailure() is given an empty
    // text.
    QString m_failure;
};

} // namespace platform
