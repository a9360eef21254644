#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace platform {

// The per-user key/value preferences (text values), found through the engine's service
// registry as engine::ServiceRegistry::find<platform::PreferenceStore>().
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;

    // The text stored under key; nothing when the key has no value.
    virtual std::optional<QString> string(const QString &key) const = 0;
    // Returns whether the value was stored.
    virtual bool setString(const QString &key, const QString &value) = 0;
    // Returns whether the key is gone (also when it was never there).
    virtual bool remove(const QString &key) = 0;
};

} // namespace platform

#define Roamwell_PreferenceStore_iid "org.roamwell.platform.PreferenceStore/1"
Q_DECLARE_INTERFACE(platform::PreferenceStore, Roamwell_PreferenceStore_iid)
