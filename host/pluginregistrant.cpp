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

#include <functional>

namespace host {

namespace {

struct PackagePlugin {
    const char *key;
    // Null while the plug-in serves nothing yet; its key is still registered in its place.
    std::function<void(engine::PluginRegistrar &registrar)> registerWithRegistrar;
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

} // namespace

void registerPackagePlugins(engine::PluginRegistry &registry,
                            std::shared_ptr<const mapkit::MapLabelSource> mapLabels)
{
    const auto registerMapKit = [&mapLabels](engine::PluginRegistrar &registrar) {
        MapKitPlugin::registerWithRegistrar(registrar, mapLabels);
    };
    // NOTE: the order and the keys are fixed: the UI library and the map plug-in rely on them.
    const PackagePlugin packagePlugins[] = {
        {"DropTargetPlugin", &registerDropTarget},
        {"FilePickerPlugin", &registerFilePicker},
        {"FileSelectorPlugin", nullptr},
        {"MapKitPlugin", registerMapKit},
        {"PdfSharePlugin", &registerPdfShare},
        {"ShareSheetPlugin", &registerShareSheet},
        {"StoredPreferencesPlugin", &registerStoredPreferences},
        {"UrlLauncherPlugin", &registerUrlLauncher},
    };
    for (const PackagePlugin &plugin : packagePlugins) {
        engine::PluginRegistrar &registrar = registry.registrarForPlugin(QLatin1String(plugin.key));
        if (plugin.registerWithRegistrar)
            plugin.registerWithRegistrar(registrar);
    }
}

void registerHostPlugins(engine::PluginRegistry &registry, std::shared_ptr<places::Gazetteer> gazetteer)
{
    if (!gazetteer)
        gazetteer = makeGazetteer();
    engine::PluginRegistrar &mapSearch = registry.registrarForPlugin(QStringLiteral("MapSearch"));
    // The plug-in's own view of the user's preferences: the search service and the location
    // answer live there.
    auto *preferences = new platform::StoredPreferencesPlugin(&mapSearch);
    const QString locationSetting = qEnvironmentVariable("ROAMWELL_LOCATION");
    MapSearchPlugin::registerWithRegistrar(
        mapSearch, makePlaceSource(std::move(gazetteer), *preferences, &mapSearch),
        [preferences, locationSetting](QObject *parent) -> corelocation::LocationManager * {
            return new corelocation::QtLocationManager(*preferences, locationSetting,
                                                       corelocation::QtLocationManager::dialogPrompt(),
                                                       corelocation::QtLocationManager::defaultSource(), parent);
        });
    PasteboardPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("Pasteboard")));
}

} // namespace host
