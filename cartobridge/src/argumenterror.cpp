/*
 * Builds the what() text once, at construction, and keeps its parts for the accessors.
 */
#include "cartobridge/src/argumenterror.h"

namespace cartobridge {

namespace {

std::string describe(const QString &name, const QString &message, const QVariant &value)
{
    // Both arguments go in one arg call, so a "%2" inside name is not replaced.
    QString text = QStringLiteral("Invalid argument (%1): %2").arg(name, message);
    if (value.isValid())
        text += QStringLiteral(": ") + value.toString();
    return text.toStdString();
}

} // namespace

// The base is initialised first, so describe reads the arguments before they are moved.
ArgumentError::ArgumentError(QString name, QString message, QVariant invalidValue)
    : std::invalid_argument(describe(name, message, invalidValue))
    , m_name(std::move(name))
    , m_message(std::move(message))
    , m_invalidValue(std::move(invalidValue))
{
}

} // namespace cartobridge
