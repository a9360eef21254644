#pragma once

#include "platform/corelocation/locationmanager.h"
#include "platform/corelocation/positionsource.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class PreferenceStore;
}

namespace corelocation {

// The location manager over QtPositioning (GeoClue on a Linux desktop). It never grants
// location silently: the answer comes from the user, asked once in a dialog and kept in the
// preferences under "location/authorization", or from the ROAMWELL_LOCATION setting for
// headless runs: "lat,lng" (that fix), "deny", "fail" (every request fails) or "never" (no
// request is ever answered).
class QtLocationManager final : public LocationManager
{
    Q_OBJECT

public:
    // Shows the question and calls back once with the user's answer.
    using AskUser = std::function<void(std::function<void(bool allowed)> answer)>;
    // The platform's position source; null when the machine has none.
    using MakeSource = std::function<std::unique_ptr<PositionSource>()>;
    // The positioning module's entry point (see geopositionsource.h).
    using ModuleEntry = PositionSource *(*)();

    static constexpr const char *kAuthorizationKey = "location/authorization";

    QtLocationManager(platform::PreferenceStore &preferences, QString locationSetting, AskUser askUser,
                      MakeSource makeSource, QObject *parent = nullptr);

    AuthorizationStatus authorizationStatus() const override;
    void setDesiredAccuracy(double meters) override { m_desiredAccuracy = meters; }
    void requestWhenInUseAuthorization() override;
    void requestLocation() override;

    // The question as a dialog over the active window.
    static AskUser dialogPrompt();
    // The platform's default source, from the positioning module, which is loaded on the first
    // call and stays loaded.
    static MakeSource defaultSource();
    // Finds and loads the positioning module; null, with the reason in *error, when it cannot.
    static ModuleEntry loadPositioningModule(QString *error);

private:
    enum class Override { None, Fix, Deny, Fail, Never };

    void post(std::function<void()> report);

    platform::PreferenceStore &m_preferences;
    Override m_override = Override::None;
    Location m_overrideFix;
    AskUser m_askUser;
    MakeSource m_makeSource;
    std::unique_ptr<PositionSource> m_source;
    bool m_asking = false;
    double m_desiredAccuracy = 100;
};

} // namespace corelocation
