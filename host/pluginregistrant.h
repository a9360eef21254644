#pragma once

namespace engine {
class PluginRegistry;
}

namespace host {

// The platform plug-ins, each under its class name, in their fixed order (the map plug-in
// among them).
void registerPackagePlugins(engine::PluginRegistry &registry);

// The host's own plug-ins: map search and pasteboard, under "MapSearch" and "Pasteboard".
void registerHostPlugins(engine::PluginRegistry &registry);

} // namespace host
