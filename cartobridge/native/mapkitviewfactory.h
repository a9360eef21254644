#pragma once

#include "engine/platformviewfactory.h"

#include <memory>

namespace engine {
class PluginRegistrar;
}
namespace mapkit {
class MapLabelSource;
}

namespace cartobridge::native {

// Makes the native side of each map platform view: a new host with its map, in a container.
class MapKitViewFactory final : public engine::PlatformViewFactory
{
public:
    // The label source is shared by every map made, so the place index loads once.
    MapKitViewFactory(engine::PluginRegistrar &registrar, std::shared_ptr<const mapkit::MapLabelSource> labels)
        : m_registrar(registrar), m_labels(std::move(labels))
    {
    }

    // The engine's standard codec; the UI side sends no creation arguments.
    const engine::MessageCodec *createArgsCodec() const override;
    // The arguments are not read. Every call makes a new host, whatever the id.
    QWidget *create(int64_t viewId, const engine::Value &arguments) override;

private:
    engine::PluginRegistrar &m_registrar;
    std::shared_ptr<const mapkit::MapLabelSource> m_labels;
};

} // namespace cartobridge::native
