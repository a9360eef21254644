/*
 * Builds the messenger and registries, passes pointers to them to the UI library through
 * m_context, and hosts the widget its entry point returns. The constructor at most queues
 * launch(), which takes the entry from the options or else from the loader. Failures on that path
 * go through fail().
 */
#include "engine/viewhost.h"

#include "engine/apploader.h"
#include "engine/binarymessenger.h"
#include "engine/logging.h"
#include "engine/platformviewregistry.h"
#include "engine/pluginregistry.h"
#include "engine/serviceregistry.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace engine {

ViewHost::ViewHost(QWidget *parent)
    : ViewHost(Options(), parent)
{
}

// Members are initialised in the header's declaration order, so m_plugins must stay declared after
// the three objects it is built from.
ViewHost::ViewHost(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_messenger(new BinaryMessenger(this))
    , m_services(new ServiceRegistry(this))
    , m_platformViews(new PlatformViewRegistry(this))
    , m_plugins(new PluginRegistry(*m_messenger, *m_platformViews, *m_services, this))
{
    setObjectName(QStringLiteral("engineViewHost"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_context.abiVersion = kAppAbiVersion;
    m_context.messenger = m_messenger;
    m_context.platformViews = m_platformViews;
    m_context.services = m_services;
    m_context.viewHost = this;

    // With this as the timer's context, a host destroyed before the next turn is never launched.
    if (m_options.autoLaunch)
        QTimer::singleShot(0, this, [this] { launch(); });
}

ViewHost::~ViewHost()
{
    // The UI goes first: its widgets may still remove channel handlers or dispose platform
    // views while they are destroyed. Then the plug-ins, then the messenger they use.
    delete m_root.data();
    delete m_plugins;
    delete m_platformViews;
    delete m_services;
    delete m_messenger;
}

bool ViewHost::launch()
{
    if (m_launchAttempted)
        return isLaunched();
    // Set before the entry runs, so a nested call, or the queued one after a manual launch, cannot
    // start a second UI.
    m_launchAttempted = true;

    RoamwellAppEntry entry = m_options.entry;
    if (!entry) {
        m_loader = std::make_unique<AppLoader>();
        if (!m_loader->load(m_options.appLibraryPath)) {
            fail(m_loader->errorString());
            return false;
        }
        entry = m_loader->entry();
    }

    QWidget *root = nullptr;
    try {
        root = entry(&m_context);
    } catch (const std::exception &e) {
        fail(QStringLiteral("the UI library failed to start: ") % QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        fail(QStringLiteral("the UI library failed to start"));
        return false;
    }
    if (!root) {
        fail(QStringLiteral("the UI library did not build its root widget"));
        return false;
    }

    // A QPointer: if the root is destroyed elsewhere it turns null, isLaunched() becomes false and
    // the destructor deletes nothing.
    m_root = root;
    layout()->addWidget(root);
    root->show();
    qCInfo(lcEngine) << "UI root widget shown";
    Q_EMIT launched();
    return true;
}

void ViewHost::fail(const QString &reason)
{
    // Stored before the signal, so slots can already read launchError().
    m_launchError = reason;
    qCCritical(lcEngine).noquote() << "Roamwell cannot start:" << reason;
    Q_EMIT launchFailed(reason);
    if (m_options.exitOnLaunchFailure)
        QCoreApplication::exit(EXIT_FAILURE);
}

} // namespace engine
