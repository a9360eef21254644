#include "host/pluginregistrant.h"

#include "engine/pluginregistrar.h"
#include "engine/pluginregistry.h"
#include "host/mapkitplugin.h"
#include "platform/services/storedpreferencesplugin.h"

namespace host {

namespace {

struct PackagePlugin {
    const char *key;
    // Null while the plug-in serves nothing yet; its key is still registered in its place.
    void (*registerWithRegistrar)(engine::PluginRegistrar &registrar);
};

void registerStoredPreferences(engine::PluginRegistrar &registrar)
{
    registrar.publishService(new platform::StoredPreferencesPlugin());
}

// NOTE: the order and the keys are fixed: the UI library and the map plug-in rely on them.
constexpr PackagePlugin kPackagePlugins[] = {
    {"DropTargetPlugin", nullptr},
    {"FilePickerPlugin", nullptr},
    {"FileSelectorPlugin", nullptr},
    {"MapKitPlugin", &MapKitPlugin::registerWithRegistrar},
    {"PdfSharePlugin", nullptr},
    {"ShareSheetPlugin", nullptr},
    {"StoredPreferencesPlugin", &registerStoredPreferences},
    {"UrlLauncherPlugin", nullptr},
};

} // namespace

void registerPackagePlugins(engine::PluginRegistry &registry)
{
    for (const PackagePlugin &plugin : kPackagePlugins) {
        engine::PluginRegistrar &registrar = registry.registrarForPlugin(QLatin1String(plugin.key));
        if (plugin.registerWithRegistrar)
            plugin.registerWithRegistrar(registrar);
    }
}

void registerHostPlugins(engine::PluginRegistry &registry)
{
    // The map-search and pasteboard channels are not served yet; their registrars hold the
    // keys in place.
    registry.registrarForPlugin(QStringLiteral("MapSearch"));
    registry.registrarForPlugin(QStringLiteral("Pasteboard"));
}

} // namespace host
