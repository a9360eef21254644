#pragma once

namespace engine {
class PluginRegistrar;
}

namespace host {

// The native side of the map-view bridge. Serves nothing yet: the map-view factory comes with
// the native map view.
class MapKitPlugin final
{
public:
    static void registerWithRegistrar(engine::PluginRegistrar &registrar);
};

} // namespace host
