#pragma once

#include "cartobridge/native/mapkitplugin.h"

namespace host {

// Registered with the package plug-ins, in its fixed place.
using MapKitPlugin = cartobridge::native::MapKitPlugin;

} // namespace host
