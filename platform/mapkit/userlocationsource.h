#pragma once

#include "platform/mapkit/geo.h"

#include <QObject>

#include <optional>

namespace mapkit {

// Where the map learns the user's position for its location dot and its follow mode.
class UserLocationSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // The last known position; none before the first fix or after a failure.
    virtual std::optional<Coordinate> location() const = 0;

Q_SIGNALS:
    void locationChanged();
    void failed(const QString &message);
};

// A position set by hand, for tests and until the device's location service is wired in.
class FakeUserLocationSource final : public UserLocationSource
{
    Q_OBJECT

public:
    using UserLocationSource::UserLocationSource;
    std::optional<Coordinate> location() const override { return m_location; }
    void setLocation(std::optional<Coordinate> location)
    {
        m_location = location;
        Q_EMIT locationChanged();
    }
    void fail(const QString &message)
    {
        m_location.reset();
        Q_EMIT failed(message);
    }

private:
    std::optional<Coordinate> m_location;
};

} // namespace mapkit
