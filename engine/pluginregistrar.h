#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace engine {

class BinaryMessenger;
class PlatformViewFactory;
class PlatformViewRegistry;
class ServiceRegistry;

// What one plug-in gets from the engine: the messenger, view-factory registration and service
// publication. Plug-in objects parented to the registrar live as long as the engine.
class PluginRegistrar final : public QObject
{
    Q_OBJECT

public:
    PluginRegistrar(QString key, BinaryMessenger &messenger, PlatformViewRegistry &views,
                    ServiceRegistry &services, QObject *parent);

    const QString &key() const { return m_key; }
    BinaryMessenger &messenger() const { return m_messenger; }

    bool registerViewFactory(const QString &viewType, std::shared_ptr<PlatformViewFactory> factory);

    // Takes ownership of the service and publishes it under this registrar's key.
    void publishService(QObject *service);

private:
    QString m_key;
    BinaryMessenger &m_messenger;
    PlatformViewRegistry &m_views;
    ServiceRegistry &m_services;
};

} // namespace engine
