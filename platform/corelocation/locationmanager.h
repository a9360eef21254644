#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace corelocation {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, AuthorizedAlways, AuthorizedWhenInUse };

// A position fix in degrees.
struct Location
{
    double latitude = 0;
    double longitude = 0;
};

// One request's view of the device location: whether the user allowed it, asking them, and
// one-shot fixes. Reports come from the event loop, never from inside a request call.
class LocationManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    virtual void setDesiredAccuracy(double meters) = 0;
    // Asks the user (once; a stored answer is reported without asking again).
    virtual void requestWhenInUseAuthorization() = 0;
    // One fix, reported by locationsUpdated or failed.
    virtual void requestLocation() = 0;

Q_SIGNALS:
    // The status may have changed; read authorizationStatus().
    void authorizationChanged();
    void locationsUpdated(const QList<corelocation::Location> &locations);
    // An empty description when the platform gives none.
    void failed(const QString &description);
};

} // namespace corelocation
