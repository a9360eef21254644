/*
 * Builds the text of the map controller's failures. The base keeps the message and a cached UTF-8
 * copy of toString(), which what() hands out; a subclass with its own text form refreshes that
 * copy once its fields are set.
 */
#include "cartobridge/src/exceptions.h"

#include "engine/channelerrors.h"

namespace cartobridge {

MapKitException::MapKitException(QString message)
    : m_message(std::move(message))
{
    // Inside this constructor the virtual call resolves to MapKitException::toString(), so the
    // cache holds the base text until a subclass constructor rebuilds it.
    updateWhat();
}

QString MapKitException::toString() const
{
    return QStringLiteral("MapKitException: ") + m_message;
}

const char *MapKitException::what() const noexcept
{
    // The pointer is valid only while this exception lives and its cached text is not rebuilt.
    return m_what.c_str();
}

void MapKitException::updateWhat()
{
    m_what = toString().toStdString();
}

MapKitPlatformException MapKitException::fromPlatform(const engine::PlatformError &error)
{
    // Only the message and the code are carried over; the error's details are dropped.
    return MapKitPlatformException(error.message().value_or(QStringLiteral("Platform error")),
                                   error.code());
}

MapKitPlatformException::MapKitPlatformException(QString message, QString code)
    : MapKitException(std::move(message))
    , m_code(std::move(code))
{
    updateWhat();
}

QString MapKitPlatformException::toString() const
{
    // The two-argument arg() replaces both places in one pass, so a %2 inside the code text is not
    // filled with the message.
    return QStringLiteral("MapKitPlatformException(%1): %2").arg(m_code, message());
}

MapKitDisposedException::MapKitDisposedException()
    : MapKitException(QStringLiteral("The MKMapViewController has been disposed."))
{
}

MapKitUnsupportedPlatformException::MapKitUnsupportedPlatformException(
    QString message, QString platform, std::optional<QString> feature)
    : MapKitException(std::move(message))
    , m_platform(std::move(platform))
    , m_feature(std::move(feature))
{
    updateWhat();
}

QString MapKitUnsupportedPlatformException::toString() const
{
    if (m_feature) {
        return QStringLiteral("MapKitUnsupportedPlatformException: %1 is iOS only and has no "
                              "effect on %2.")
            .arg(*m_feature, m_platform);
    }
    return QStringLiteral("MapKitUnsupportedPlatformException: cartobridge supports iOS and macOS "
                          "only and cannot render on %1.")
        .arg(m_platform);
}

} // namespace cartobridge
