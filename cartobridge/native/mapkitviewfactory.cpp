/*
 * Builds a host for the given view id, sets the shared label source on its map, and returns it in
 * a container widget.
 */
#include "cartobridge/native/mapkitviewfactory.h"

#include "cartobridge/native/mapkitcontainerview.h"
#include "cartobridge/native/mapkitviewhost.h"
#include "cartobridge/native/weftmapview.h"
#include "engine/pluginregistrar.h"
#include "engine/standardmessagecodec.h"

namespace cartobridge::native {

const engine::MessageCodec *MapKitViewFactory::createArgsCodec() const
{
    // Static, so the returned pointer stays valid after the call.
    static const engine::StandardMessageCodec codec;
    return &codec;
}

QWidget *MapKitViewFactory::create(int64_t viewId, const engine::Value &)
{
    auto host = MapKitViewHost::create(m_registrar.messenger(), viewId);
    host->mapView().baseMap().setLabelSource(m_labels);
    // The container takes over this share of the host.
    return new MapKitContainerView(std::move(host));
}

} // namespace cartobridge::native
