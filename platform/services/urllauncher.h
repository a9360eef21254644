#pragma once

#include <QObject>
#include <QUrl>

namespace platform {

// Opens URLs (web links and custom schemes) with the desktop's handler, found through the
// engine's service registry as engine::ServiceRegistry::find<platform::UrlLauncher>().
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    // Whether some application on this machine handles the URL's scheme.
    virtual bool canLaunch(const QUrl &url) = 0;
    // True when the URL was handed to its application.
    virtual bool launch(const QUrl &url) = 0;
};

} // namespace platform

#define Roamwell_UrlLauncher_iid "org.roamwell.platform.UrlLauncher/1"
Q_DECLARE_INTERFACE(platform::UrlLauncher, Roamwell_UrlLauncher_iid)
