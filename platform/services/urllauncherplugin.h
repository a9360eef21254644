#pragma once

#include "platform/services/urllauncher.h"

#include <QObject>
#include <QString>

namespace platform {

// Launches URLs through QDesktopServices; asks the desktop's MIME database whether a custom
// scheme has a handler. Published by the host.
class UrlLauncherPlugin final : public QObject, public UrlLauncher
{
    Q_OBJECT
    Q_INTERFACES(platform::UrlLauncher)

public:
    explicit UrlLauncherPlugin(QObject *parent = nullptr) : QObject(parent) { }

    bool canLaunch(const QUrl &url) override;
    bool launch(const QUrl &url) override;

    // A scheme as RFC 3986 allows it: a letter, then letters, digits, '+', '-' or '.'.
    static bool isValidScheme(const QString &scheme);
};

} // namespace platform
