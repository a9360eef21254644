#pragma once

#include "app/securestore.h"

#include <QHash>

// The secure store over the desktop keyring (QtKeychain, Secret Service). When the keyring
// cannot be reached it keeps entries in memory for this run only; it never falls back to a
// clear-text file.
class KeychainStore final : public SecureStore
{
public:
    explicit KeychainStore(QString service = QStringLiteral("Roamwell"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    bool keepsInMemoryOnly() const override { return m_memoryOnly; }

private:
    QString m_service;
    QHash<QString, QString> m_memory;
    bool m_memoryOnly = false;
};
