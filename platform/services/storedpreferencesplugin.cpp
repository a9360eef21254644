/*
 * Keeps string preferences in a QSettings object, which the constructor binds either to the user's
 * native store or to an INI file. Reads go straight to it; each change is synced before its result
 * is reported.
 */
#include "platform/services/storedpreferencesplugin.h"

#include <QSettings>

namespace platform {

StoredPreferencesPlugin::StoredPreferencesPlugin(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Roamwell"), QStringLiteral("Roamwell")))
{
}

StoredPreferencesPlugin::StoredPreferencesPlugin(const QString &iniFile, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

// Defined here because unique_ptr needs the complete QSettings type, which the header only forward
// declares.
StoredPreferencesPlugin::~StoredPreferencesPlugin() = default;

std::optional<QString> StoredPreferencesPlugin::string(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // A missing key gives nullopt, which keeps it apart from a stored empty string.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool StoredPreferencesPlugin::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    // Written through at once, so nothing is lost when the program ends abruptly.
    m_settings->sync();
    // Read after sync(), since a failed write shows only then.
    return m_settings->status() == QSettings::NoError;
}

bool StoredPreferencesPlugin::remove(const QString &key)
{
    // QSettings also removes the keys below this one: "a" takes "a/b" with it.
    m_settings->remove(key);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace platform
