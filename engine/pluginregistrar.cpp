/*
 * Gives a plug-in its way into the engine's shared registries: view factories are passed straight
 * on, services are published under the registrar's key.
 */
#include "engine/pluginregistrar.h"

#include "engine/platformviewregistry.h"
#include "engine/serviceregistry.h"

namespace engine {

PluginRegistrar::PluginRegistrar(QString key, BinaryMessenger &messenger, PlatformViewRegistry &views,
                                 ServiceRegistry &services, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_messenger(messenger)
    , m_views(views)
    , m_services(services)
{
}

bool PluginRegistrar::registerViewFactory(const QString &viewType, std::shared_ptr<PlatformViewFactory> factory)
{
    return m_views.registerViewFactory(viewType, std::move(factory));
}

void PluginRegistrar::publishService(QObject *service)
{
    if (!service)
        return;
    // The registrar becomes the owner and deletes the service with itself; setParent() needs both
    // in the same thread.
    service->setParent(this);
    m_services.publish(m_key, service);
}

} // namespace engine
