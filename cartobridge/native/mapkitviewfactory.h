#pragma once

#include "engine/platformviewfactory.h"

namespace engine {
class PluginRegistrar;
}

namespace cartobridge::native {

// Makes the native side of each map platform view: a new host with its map, in a container.
class MapKitViewFactory final : public engine::PlatformViewFactory
{
public:
    explicit MapKitViewFactory(engine::PluginRegistrar &registrar) : m_registrar(registrar) { }

    // The engine's standard codec; the UI side sends no creation arguments.
    const engine::MessageCodec *createArgsCodec() const override;
    // The arguments are not read. Every call makes a new host, whatever the id.
    QWidget *create(int64_t viewId, const engine::Value &arguments) override;

private:
    engine::PluginRegistrar &m_registrar;
};

} // namespace cartobridge::native
