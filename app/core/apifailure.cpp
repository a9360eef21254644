/*
 * Builds the failure objects; the message is also kept as a std::string so that what() can return
 * a pointer that lives as long as the exception.
 */
#include "app/core/apifailure.h"

// m_what reads m_message after the move, which works because m_message is declared first and so
// initialised first.
ApiFailure::ApiFailure(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toStdString())
{
}

ApiException::ApiException(int statusCode, QString message)
    : ApiFailure(std::move(message))
    , m_statusCode(statusCode)
{
}
