#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

namespace engine {

class BinaryMessenger;
class PlatformViewRegistry;
class PluginRegistrar;
class ServiceRegistry;

// Hands out one registrar per plug-in key and remembers the order of registration.
class PluginRegistry final : public QObject
{
    Q_OBJECT

public:
    PluginRegistry(BinaryMessenger &messenger, PlatformViewRegistry &views, ServiceRegistry &services,
                   QObject *parent = nullptr);

    // The registrar of the key, made on first request.
    PluginRegistrar &registrarForPlugin(const QString &key);
    bool hasPlugin(const QString &key) const;
    QStringList registeredKeys() const;

private:
    BinaryMessenger &m_messenger;
    PlatformViewRegistry &m_views;
    ServiceRegistry &m_services;
    QList<PluginRegistrar *> m_registrars;
};

} // namespace engine
