#pragma once

#include "platform/services/preferencestore.h"

#include <QObject>

#include <memory>

class QSettings;

namespace platform {

// The preference store over QSettings (organisation "Roamwell"), published by the host.
class StoredPreferencesPlugin final : public QObject, public PreferenceStore
{
    Q_OBJECT
    Q_INTERFACES(platform::PreferenceStore)

public:
    // The user's own settings of the application.
    explicit StoredPreferencesPlugin(QObject *parent = nullptr);
    // Settings kept in the given INI file (tests, or a separate profile).
    explicit StoredPreferencesPlugin(const QString &iniFile, QObject *parent = nullptr);
    ~StoredPreferencesPlugin() override;

    std::optional<QString> string(const QString &key) const override;
    bool setString(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
