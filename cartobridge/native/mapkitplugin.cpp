/*
 * Gives the engine a factory under the map view type; no map is made until the factory is asked
 * for one.
 */
#include "cartobridge/native/mapkitplugin.h"

#include "cartobridge/messages/channelnames.h"
#include "cartobridge/native/mapkitviewfactory.h"
#include "engine/pluginregistrar.h"

namespace cartobridge::native {

const QString &MapKitPlugin::viewType()
{
    // Built once, on first use. The length is passed along, so the name needs no terminating zero.
    static const QString type = QString::fromLatin1(mapViewType.data(), qsizetype(mapViewType.size()));
    return type;
}

void MapKitPlugin::registerWithRegistrar(engine::PluginRegistrar &registrar,
                                         std::shared_ptr<const mapkit::MapLabelSource> labels)
{
    registrar.registerViewFactory(viewType(), std::make_shared<MapKitViewFactory>(registrar, std::move(labels)));
}

} // namespace cartobridge::native
