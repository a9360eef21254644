#pragma once

#include <QString>

namespace engine {
class PluginRegistrar;
}

namespace cartobridge::native {

// The native side of the map-view bridge: registers the factory of the map platform views.
class MapKitPlugin final
{
public:
    MapKitPlugin() = delete;

    static const QString &viewType();
    // Opens no channel and keeps no instance; the factory holds the registrar.
    static void registerWithRegistrar(engine::PluginRegistrar &registrar);
};

} // namespace cartobridge::native
