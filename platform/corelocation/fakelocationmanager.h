#pragma once

#include "platform/corelocation/locationmanager.h"

namespace corelocation {

// A location manager for tests: the test grants, denies, delivers, fails or stays silent; the
// manager records what it was asked.
class FakeLocationManager final : public LocationManager
{
    Q_OBJECT

public:
    explicit FakeLocationManager(AuthorizationStatus status = AuthorizationStatus::NotDetermined, QObject *parent = nullptr)
        : LocationManager(parent), m_status(status)
    {
    }

    AuthorizationStatus authorizationStatus() const override { return m_status; }
    void setDesiredAccuracy(double meters) override { desiredAccuracy = meters; }
    void requestWhenInUseAuthorization() override { ++authorizationRequests; }
    void requestLocation() override { ++locationRequests; }

    void grant()
    {
        m_status = AuthorizationStatus::AuthorizedWhenInUse;
        Q_EMIT authorizationChanged();
    }
    void deny()
    {
        m_status = AuthorizationStatus::Denied;
        Q_EMIT authorizationChanged();
    }
    void deliver(const QList<Location> &locations) { Q_EMIT locationsUpdated(locations); }
    void fail(const QString &description) { Q_EMIT failed(description); }
    // Silence is doing nothing: the request's own time limit must answer.

    double desiredAccuracy = 0;
    int authorizationRequests = 0;
    int locationRequests = 0;

private:
    AuthorizationStatus m_status;
};

} // namespace corelocation
