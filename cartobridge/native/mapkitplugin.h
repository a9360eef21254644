#pragma once

#include <QString>

#include <memory>

namespace engine {
class PluginRegistrar;
}
namespace mapkit {
class MapLabelSource;
}

namespace cartobridge::native {

// The native side of the map-view bridge: registers the factory of the map platform views.
class MapKitPlugin final
{
public:
    MapKitPlugin() = delete;

    static const QString &viewType();
    // Opens no channel and keeps no instance; the factory holds the registrar. Every map it
    // makes names its places from `labels` (none without a source).
    static void registerWithRegistrar(engine::PluginRegistrar &registrar,
                                      std::shared_ptr<const mapkit::MapLabelSource> labels = nullptr);
};

} // namespace cartobridge::native
