#pragma once

#include "engine/methodchannel.h"
#include "engine/pluginregistrar.h"

#include <QPointer>

namespace host {

// Serves the method channel of a host plug-in on the registrar's messenger: calls go to the
// plug-in's handleMethodCall while it exists, and get the not-implemented answer after.
template<typename Plugin>
void serveMethodChannel(const QString &channelName, engine::PluginRegistrar &registrar, Plugin *plugin)
{
    const engine::MethodChannel channel(channelName, registrar.messenger());
    QPointer<Plugin> guard(plugin);
    channel.setMethodCallHandler([guard](const engine::MethodCall &call, const engine::MethodResult &result) {
        if (guard)
            guard->handleMethodCall(call, result);
        else
            result.notImplemented();
    });
}

} // namespace host
