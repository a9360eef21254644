#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace engine {
class PlatformError;
}

// The failures the map controller raises itself. what() gives each one's text form.
namespace cartobridge {

class MapKitPlatformException;

// A failure of the map controller: "MapKitException: <message>".
class MapKitException : public std::exception
{
public:
    explicit MapKitException(QString message);

    const QString &message() const { return m_message; }
    virtual QString toString() const;
    const char *what() const noexcept override;

    // A host call's coded error as a MapKitPlatformException; "Platform error" when the error
    // carries no message.
    static MapKitPlatformException fromPlatform(const engine::PlatformError &error);

protected:
    // Subclasses call this once their fields are set, so what() holds their own text form.
    void updateWhat();

private:
    QString m_message;
    std::string m_what;
};

// A coded error the native side answered: "MapKitPlatformException(<code>): <message>".
class MapKitPlatformException : public MapKitException
{
public:
    MapKitPlatformException(QString message, QString code);

    const QString &code() const { return m_code; }
    QString toString() const override;

private:
    QString m_code;
};

// A call made after the controller was disposed.
class MapKitDisposedException : public MapKitException
{
public:
    MapKitDisposedException();
};

// A feature the platform cannot show. Its text form names the feature and the platform, not
// the message.
class MapKitUnsupportedPlatformException : public MapKitException
{
public:
    MapKitUnsupportedPlatformException(QString message, QString platform,
                                       std::optional<QString> feature = std::nullopt);

    const QString &platform() const { return m_platform; }
    const std::optional<QString> &feature() const { return m_feature; }
    QString toString() const override;

private:
    QString m_platform;
    std::optional<QString> m_feature;
};

} // namespace cartobridge
