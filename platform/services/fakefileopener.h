#pragma once

#include "platform/services/fileopener.h"

#include <QObject>
#include <QStringList>

namespace platform {

// A file opener for tests: records the paths it was asked to open and fails when told to.
class FakeFileOpener final : public QObject, public FileOpener
{
    Q_OBJECT
    Q_INTERFACES(platform::FileOpener)

public:
    explicit FakeFileOpener(QObject *parent = nullptr) : QObject(parent) { }

    std::optional<QString> openFile(const QString &path) override
    {
        m_opened.append(path);
        if (m_failure.isEmpty())
            return std::nullopt;
        return m_failure;
    }

    void setFailure(const QString &reason) { m_failure = reason; }
    const QStringList &opened() const { return m_opened; }

private:
    QStringList m_opened;
    QString m_failure;
};

} // namespace platform
