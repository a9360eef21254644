#include "host/pluginregistrant.h"

#include "engine/pluginregistrar.h"
#include "engine/pluginregistry.h"
#include "host/mapkitplugin.h"
#include "host/pasteboardplugin.h"
#include "platform/services/droptargetplugin.h"
#include "platform/services/fileopenerplugin.h"
#include "platform/services/filepickerplugin.h"
#include "platform/services/pdfshareplugin.h"
#include "platform/services/privatetempfilesplugin.h"
#include "platform/services/sharesheetplugin.h"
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

void registerDropTarget(engine::PluginRegistrar &registrar)
{
    registrar.publishService(new platform::DropTargetPlugin());
}

void registerFilePicker(engine::PluginRegistrar &registrar)
{
    registrar.publishService(new platform::FilePickerPlugin());
}

void registerPdfShare(engine::PluginRegistrar &registrar)
{
    registrar.publishService(new platform::PdfSharePlugin());
}

void registerShareSheet(engine::PluginRegistrar &registrar)
{
    registrar.publishService(new platform::ShareSheetPlugin());
}

// Opening a document is launching its file URL: the private temporary files the documents are
// written to come with the opener.
void registerUrlLauncher(engine::PluginRegistrar &registrar)
{
    registrar.publishService(new platform::PrivateTempFilesPlugin());
    registrar.publishService(new platform::FileOpenerPlugin());
}

// NOTE: the order and the keys are fixed: the UI library and the map plug-in rely on them.
constexpr PackagePlugin kPackagePlugins[] = {
    {"DropTargetPlugin", &registerDropTarget},
    {"FilePickerPlugin", &registerFilePicker},
    {"FileSelectorPlugin", nullptr},
    {"MapKitPlugin", &MapKitPlugin::registerWithRegistrar},
    {"PdfSharePlugin", &registerPdfShare},
    {"ShareSheetPlugin", &registerShareSheet},
    {"StoredPreferencesPlugin", &registerStoredPreferences},
    {"UrlLauncherPlugin", &registerUrlLauncher},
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
    // The map-search channel is not served yet; its registrar holds the key in place.
    registry.registrarForPlugin(QStringLiteral("MapSearch"));
    PasteboardPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("Pasteboard")));
}

} // namespace host
