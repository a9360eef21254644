#include "cartobridge/native/mapkithosterror.h"

namespace cartobridge {

MapKitHostError::MapKitHostError(QString code, std::optional<QString> message,
                                 engine::Value details)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
    m_what = "MapKitHostError(" + m_code.toStdString() + ", "
        + (m_message ? m_message->toStdString() : std::string("null")) + ", "
        + m_details.debugString() + ")";
}

namespace {

// Text as sent; anything else that is not null (no writer of the system sends it) as its
// debug form, so the failure still says what arrived.
std::optional<QString> textOf(const engine::Value &value)
{
    if (value.isNull())
        return std::nullopt;
    if (const auto s = value.asString())
        return QString::fromUtf8(*s);
    return QString::fromStdString(value.debugString());
}

} // namespace

void readCallbackReply(const engine::Value &reply, const QString &channelName)
{
    const auto *items = reply.asList();
    if (!items) {
        throw MapKitHostError(
            QStringLiteral("channel-error"),
            QStringLiteral("Unable to establish connection on channel: '%1'.").arg(channelName),
            engine::Value(""));
    }
    if (items->size() >= 2) {
        throw MapKitHostError(textOf(items->at(0)).value_or(QString()), textOf(items->at(1)),
                              items->size() > 2 ? items->at(2) : engine::Value());
    }
}

} // namespace cartobridge
