/*
 * Keeps one registrar per key in a list that is scanned linearly and only appended to, so keys
 * stay unique and list order is registration order.
 */
#include "engine/pluginregistry.h"

#include "engine/logging.h"
#include "engine/pluginregistrar.h"

namespace engine {

PluginRegistry::PluginRegistry(BinaryMessenger &messenger, PlatformViewRegistry &views,
                               ServiceRegistry &services, QObject *parent)
    : QObject(parent)
    , m_messenger(messenger)
    , m_views(views)
    , m_services(services)
{
}

PluginRegistrar &PluginRegistry::registrarForPlugin(const QString &key)
{
    for (PluginRegistrar *registrar : std::as_const(m_registrars)) {
        if (registrar->key() == key)
            return *registrar;
    }
    // The registry is the QObject parent and deletes the registrar with itself; the list holds
    // plain pointers and frees nothing.
    auto *registrar = new PluginRegistrar(key, m_messenger, m_views, m_services, this);
    m_registrars.append(registrar);
    qCDebug(lcEngine) << "plug-in registered:" << key;
    return *registrar;
}

// Unlike registrarForPlugin(), asking for an unknown key creates nothing.
bool PluginRegistry::hasPlugin(const QString &key) const
{
    for (const PluginRegistrar *registrar : m_registrars) {
        if (registrar->key() == key)
            return true;
    }
    return false;
}

QStringList PluginRegistry::registeredKeys() const
{
    QStringList keys;
    for (const PluginRegistrar *registrar : m_registrars)
        keys.append(registrar->key());
    return keys;
}

} // namespace engine
