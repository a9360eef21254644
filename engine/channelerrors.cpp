/*
 * Composes the text of both channel errors at construction, so the noexcept what() only has to
 * return a stored string.
 */
#include "engine/channelerrors.h"

namespace engine {

PlatformError::PlatformError(QString code, std::optional<QString> message, Value details)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
    // Reads the members, since the parameters have been moved from.
    m_what = "PlatformError(" + m_code.toStdString() + ", "
        + (m_message ? m_message->toStdString() : std::string("null")) + ", "
        + m_details.debugString() + ")";
}

MissingPluginError::MissingPluginError(QString text)
    : m_text(std::move(text))
    , m_what(m_text.toStdString())
{
}

} // namespace engine
