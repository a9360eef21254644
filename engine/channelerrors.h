#pragma once

#include "engine/value.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace engine {

// A coded failure answered by the other side of a method channel.
class PlatformError : public std::exception
{
public:
    PlatformError(QString code, std::optional<QString> message = std::nullopt, Value details = Value());

    const QString &code() const { return m_code; }
    const std::optional<QString> &message() const { return m_message; }
    const Value &details() const { return m_details; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_code;
    std::optional<QString> m_message;
    Value m_details;
    std::string m_what;
};

// A call that nobody answered: no handler on the channel, or the handler did not implement
// the method.
class MissingPluginError : public std::exception
{
public:
    explicit MissingPluginError(QString text);

    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

} // namespace engine
