#pragma once

#include "engine/appentry.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace engine {

class AppLoader;
class BinaryMessenger;
class PlatformViewRegistry;
class PluginRegistry;
class ServiceRegistry;

// The engine's view controller: owns the messenger and the registries, and hosts the UI
// library's root widget once it has been started.
class ViewHost final : public QWidget
{
    Q_OBJECT

public:
    struct Options {
        // Empty: the standard search (beside the executable, then the install prefix).
        QString appLibraryPath;
        // When set, used instead of loading a library (tests).
        RoamwellAppEntry entry = nullptr;
        // Start the UI on the next turn of the event loop, i.e. after the code that made the
        // host has registered its plug-ins.
        bool autoLaunch = true;
        // When the UI cannot start, say why and end the event loop with a failure status.
        bool exitOnLaunchFailure = true;
    };

    explicit ViewHost(QWidget *parent = nullptr);
    explicit ViewHost(Options options, QWidget *parent = nullptr);
    ~ViewHost() override;

    BinaryMessenger &messenger() const { return *m_messenger; }
    PluginRegistry &pluginRegistry() const { return *m_plugins; }
    PlatformViewRegistry &platformViews() const { return *m_platformViews; }
    ServiceRegistry &services() const { return *m_services; }

    // Loads the UI library, calls its entry point and shows the root widget it returns. Runs at
    // most once; returns whether the UI is running.
    bool launch();

    QWidget *rootWidget() const { return m_root; }
    bool isLaunched() const { return m_root != nullptr; }
    QString launchError() const { return m_launchError; }

Q_SIGNALS:
    void launched();
    void launchFailed(const QString &reason);

private:
    void fail(const QString &reason);

    Options m_options;
    BinaryMessenger *m_messenger;
    ServiceRegistry *m_services;
    PlatformViewRegistry *m_platformViews;
    PluginRegistry *m_plugins;
    AppContext m_context;
    std::unique_ptr<AppLoader> m_loader;
    QPointer<QWidget> m_root;
    QString m_launchError;
    bool m_launchAttempted = false;
};

} // namespace engine
