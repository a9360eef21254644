/*
 * Registering adds nothing to the registrar, since the body is empty.
 */
#include "host/mapkitplugin.h"

namespace host {

void MapKitPlugin::registerWithRegistrar(engine::PluginRegistrar &)
{
}

} // namespace host
