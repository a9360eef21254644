/*
 * Answers authorization and location requests from the override parsed in the constructor or,
 * without one, from the stored answer and a position source made on demand. Signals the request
 * methods raise themselves go through post(), so they arrive after the request has returned; a
 * live source reports through callbacks that emit directly. The static functions at the end supply
 * the dialog and the source factory in the form the constructor takes them.
 */
#include "platform/corelocation/qtlocationmanager.h"

#include "engine/apploader.h"
#include "platform/services/preferencestore.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>

Q_LOGGING_CATEGORY(lcLocation, "roamwell.location")

namespace corelocation {

namespace {

const QString kGranted = QStringLiteral("granted");
const QString kDenied = QStringLiteral("denied");

} // namespace

QtLocationManager::QtLocationManager(platform::PreferenceStore &preferences, QString locationSetting, AskUser askUser,
                                     MakeSource makeSource, QObject *parent)
    : LocationManager(parent)
    , m_preferences(preferences)
    , m_askUser(std::move(askUser))
    , m_makeSource(std::move(makeSource))
{
    const QString setting = locationSetting.trimmed().toLower();
    if (setting == QLatin1String("deny")) {
        m_override = Override::Deny;
    } else if (setting == QLatin1String("fail")) {
        m_override = Override::Fail;
    } else if (setting == QLatin1String("never")) {
        m_override = Override::Never;
    } else if (!setting.isEmpty()) {
        const QStringList parts = setting.split(QLatin1Char(','));
        bool latOk = false, lngOk = false;
        // Any number of parts but two leaves both flags false. "48.85, 2.35" becomes a fix at
        // those degrees; "91,0" parses but fails the latitude range, and a NaN fails the
        // comparison too.
        const double lat = parts.size() == 2 ? parts[0].trimmed().toDouble(&latOk) : 0;
        const double lng = parts.size() == 2 ? parts[1].trimmed().toDouble(&lngOk) : 0;
        if (latOk && lngOk && std::abs(lat) <= 90 && std::abs(lng) <= 180) {
            m_override = Override::Fix;
            m_overrideFix = Location{lat, lng};
        } else {
            qCWarning(lcLocation) << "ROAMWELL_LOCATION is not lat,lng, deny, fail or never; ignored";
        }
    }
}

AuthorizationStatus QtLocationManager::authorizationStatus() const
{
    // The override outranks the stored answer. Fix, Fail and Never all report as authorized, so a
    // caller can go on to request a location and meet that outcome.
    switch (m_override) {
    case Override::Deny:
        return AuthorizationStatus::Denied;
    case Override::Fix:
    case Override::Fail:
    case Override::Never:
        return AuthorizationStatus::AuthorizedWhenInUse;
    case Override::None:
        break;
    }
    const auto stored = m_preferences.string(QString::fromLatin1(kAuthorizationKey));
    if (stored == kGranted)
        return AuthorizationStatus::AuthorizedWhenInUse;
    if (stored == kDenied)
        return AuthorizationStatus::Denied;
    return AuthorizationStatus::NotDetermined;
}

void QtLocationManager::post(std::function<void()> report)
{
    // The timer's context is this manager, so a report still waiting when the manager is destroyed
    // is dropped. That is what lets callers capture a bare this.
    QTimer::singleShot(0, this, std::move(report));
}

void QtLocationManager::requestWhenInUseAuthorization()
{
    // Under an override the status is already settled, so no question is shown and the preference
    // stays untouched.
    if (authorizationStatus() != AuthorizationStatus::NotDetermined) {
        post([this] { Q_EMIT authorizationChanged(); });
        return;
    }
    // A second request while the question is open joins it: one answer and one signal serve both.
    if (m_asking)
        return;
    m_asking = true;
    // The answer can come after the manager is gone; it is then dropped without being stored.
    QPointer<QtLocationManager> self(this);
    m_askUser([self](bool allowed) {
        if (!self)
            return;
        self->m_asking = false;
        // Stored before the signal is posted, so a slot that reads authorizationStatus() finds the
        // new answer.
        self->m_preferences.setString(QString::fromLatin1(kAuthorizationKey), allowed ? kGranted : kDenied);
        self->post([self] {
            if (self)
                Q_EMIT self->authorizationChanged();
        });
    });
}

void QtLocationManager::requestLocation()
{
    switch (m_override) {
    case Override::Fix:
        post([this] { Q_EMIT locationsUpdated({m_overrideFix}); });
        return;
    case Override::Fail:
        post([this] { Q_EMIT failed(QStringLiteral("The location service reported an error.")); });
        return;
    case Override::Never:
    case Override::Deny:
        return;
    case Override::None:
        break;
    }
    // The source is made on the first request that gets here and then kept. A null result is not
    // remembered, so the next request calls m_makeSource again.
    if (!m_source && m_makeSource) {
        m_source = m_makeSource();
        if (m_source) {
            // Read as the source is made: the default of 100 metres or anything finer asks for
            // precise, 1000 does not.
            m_source->setPrecise(m_desiredAccuracy <= 100);
            m_source->onFix = [this](const Location &fix) { Q_EMIT locationsUpdated({fix}); };
            m_source->onError = [this](const QString &description) { Q_EMIT failed(description); };
        }
    }
    if (!m_source) {
        qCInfo(lcLocation) << "no position source on this machine";
        post([this] { Q_EMIT failed(QString()); });
        return;
    }
    m_source->requestUpdate();
}

QtLocationManager::AskUser QtLocationManager::dialogPrompt()
{
    return [](std::function<void(bool)> answer) {
        auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Location"),
                                    QStringLiteral("Allow Roamwell to use your location?"), QMessageBox::NoButton,
                                    QApplication::activeWindow());
        box->setInformativeText(
            QStringLiteral("Roamwell uses it only to search for places near where you are. Your answer is remembered."));
        QPushButton *allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Don\u2019t Allow"), QMessageBox::RejectRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Only a click on Allow counts as yes; dismissing the box with Escape answers no.
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, allow, answer = std::move(answer)](int) { answer(box->clickedButton() == allow); });
        box->open();
    };
}

QtLocationManager::MakeSource QtLocationManager::defaultSource()
{
    return []() -> std::unique_ptr<PositionSource> {
        // The static makes the search run once per process and keeps its outcome, failure
        // included, so a missing module is warned about once and later calls return null.
        static const ModuleEntry entry = [] {
            QString error;
            const ModuleEntry loaded = loadPositioningModule(&error);
            if (!loaded)
                qCWarning(lcLocation).noquote() << error;
            return loaded;
        }();
        return std::unique_ptr<PositionSource>(entry ? entry() : nullptr);
    };
}

QtLocationManager::ModuleEntry QtLocationManager::loadPositioningModule(QString *error)
{
    const QString name = QStringLiteral("libRoamwellPositioning.so");
    const QStringList candidates = engine::AppLoader::candidatePaths(name);
    // The first candidate that exists decides. If it cannot be used the search ends there, and its
    // own error is reported instead of a later path being tried.
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // NOTE: QLibrary leaves the module loaded when it goes; the sources it makes need it.
        QLibrary module(path);
        if (!module.load()) {
            *error = QStringLiteral("the positioning module ") % path % QStringLiteral(" could not be loaded: ")
                % module.errorString();
            return nullptr;
        }
        // Looking the function up by its plain name works because it is declared extern "C"; the
        // two spellings must match.
        if (auto entry = reinterpret_cast<ModuleEntry>(module.resolve("roamwell_make_position_source")))
            return entry;
        *error = QStringLiteral("the positioning module ") % path % QStringLiteral(" has no entry point");
        return nullptr;
    }
    *error = QStringLiteral("the positioning module was not found (looked in ") % candidates.join(QStringLiteral(", "))
        % QStringLiteral(")");
    return nullptr;
}

} // namespace corelocation
