#include "host/pluginregistrant.h"

#include "engine/pluginregistrar.h"
#include "engine/pluginregistry.h"
#include "host/mapkitplugin.h"
#include "host/mapsearchplugin.h"
#include "host/pasteboardplugin.h"
#include "host/placeservices.h"
#include "platform/corelocation/qtlocationmanager.h"
#include "platform/places/gazetteer.h"
#include "platform/services/droptargetplugin.h"
#include "platform/services/fileopenerplugin.h"
#include "platform/services/filepickerplugin.h"
#include "platform/services/imagepickerplugin.h"
#include "platform/services/pdfshareplugin.h"
#include "platform/services/privatetempfilesplugin.h"
#include "platform/services/sharesheetplugin.h"
#include "platform/services/storedpreferencesplugin.h"
#include "platform/services/urllauncherplugin.h"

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

// The file picker package serves both choosers: any file, and images only.
void registerFilePicker(engine::PluginRegistrar &registrar)
{
    registrar.publishService(new platform::FilePickerPlugin());
    registrar.publishService(new platform::ImagePickerPlugin());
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
// written to come with the opener, and so does the launcher of other URLs.
void registerUrlLauncher(engine::PluginRegistrar &registrar)
{
    registrar.publishService(new platform::PrivateTempFilesPlugin());
    registrar.publishService(new platform::FileOpenerPlugin());
    registrar.publishService(new platform::UrlLauncherPlugin());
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
    engine::PluginRegistrar &mapSearch = registry.registrarForPlugin(QStringLiteral("MapSearch"));
    // The plug-in's own view of the user's preferences: the search service and the location
    // answer live there.
    auto *preferences = new platform::StoredPreferencesPlugin(&mapSearch);
    const QString locationSetting = qEnvironmentVariable("ROAMWELL_LOCATION");
    MapSearchPlugin::registerWithRegistrar(
        mapSearch, makePlaceSource(makeGazetteer(), *preferences, &mapSearch),
        [preferences, locationSetting](QObject *parent) -> corelocation::LocationManager * {
            return new corelocation::QtLocationManager(*preferences, locationSetting,
                                                       corelocation::QtLocationManager::dialogPrompt(),
                                                       corelocation::QtLocationManager::defaultSource(), parent);
        });
    PasteboardPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("Pasteboard")));
}

} // namespace host
