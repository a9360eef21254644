#include "app/core/apiclient.h"
#include "app/core/networktransport.h"
#include "app/keychainstore.h"
#include "app/session.h"
#include "app/theme.h"
#include "app/wayvaultapp.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/preferencestore.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>

// The UI library's entry point; see engine/appentry.h for the contract.
extern "C" Q_DECL_EXPORT QWidget *roamwell_app_main(const engine::AppContext *context)
{
    if (!context || context->abiVersion != engine::kAppAbiVersion)
        return nullptr;

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        applyTheme(*app, buildTheme());

    const QSettings settings;
    auto api = std::make_unique<ApiClient>(std::make_shared<NetworkTransport>(), ApiClient::hostSetting(&settings));
    api->setDeviceToken(ApiClient::deviceTokenSetting(&settings));
    // NOTE: a missing preference store is not fatal here: restoring then fails quietly and the
    // sign-in screen shows, as with any store that cannot be read.
    platform::PreferenceStore *prefs =
        context->services ? context->services->find<platform::PreferenceStore>() : nullptr;
    auto session = std::make_unique<Session>(std::move(api), std::make_shared<KeychainStore>(), prefs);
    session->setPlatform(context);
    return new WayvaultApp(std::move(session));
}
