#pragma once

#include <memory>

namespace engine {
class PluginRegistry;
}
namespace mapkit {
class MapLabelSource;
}
namespace places {
class Gazetteer;
}

namespace host {

// The platform plug-ins, each under its class name, in their fixed order (the map plug-in
// among them, its maps naming places from `mapLabels`).
void registerPackagePlugins(engine::PluginRegistry &registry,
                            std::shared_ptr<const mapkit::MapLabelSource> mapLabels);

// The host's own plug-ins: map search and pasteboard, under "MapSearch" and "Pasteboard". The map
// search looks places up in `gazetteer`, or in one of its own when none is given.
void registerHostPlugins(engine::PluginRegistry &registry, std::shared_ptr<places::Gazetteer> gazetteer = nullptr);

} // namespace host
