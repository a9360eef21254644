/*
 * Keeps preferences in a hash that lasts as long as the object, with writes and removals that
 * report success, and exposes that hash so a test can inspect it.
 */
#pragma once

#include "platform/services/preferencestore.h"

#include <QHash>
#include <QObject>

namespace platform {

// A preference store held in memory, for tests of code that reads and writes preferences.
class MemoryPreferenceStore final : public QObject, public PreferenceStore
{
    Q_OBJECT
    Q_INTERFACES(platform::PreferenceStore)

public:
    explicit MemoryPreferenceStore(QObject *parent = nullptr) : QObject(parent) { }

    std::optional<QString> string(const QString &key) const override
    {
        const auto it = m_values.constFind(key);
        // A stored empty text still counts as a value; a missing key alone gives nothing.
        return it == m_values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    bool setString(const QString &key, const QString &value) override
    {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        // Removing an absent key does nothing and still reports success.
        m_values.remove(key);
        return true;
    }

    const QHash<QString, QString> &values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

} // namespace platform
