#pragma once

#include "engine/value.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace cartobridge {

// The error every native map-view operation raises, and what a failed callback reply becomes:
// a code, an optional message and optional details (null when absent).
class MapKitHostError : public std::exception
{
public:
    explicit MapKitHostError(QString code, std::optional<QString> message = std::nullopt,
                             engine::Value details = engine::Value());

    const QString &code() const { return m_code; }
    const std::optional<QString> &message() const { return m_message; }
    const engine::Value &details() const { return m_details; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_code;
    std::optional<QString> m_message;
    engine::Value m_details;
    std::string m_what;
};

// Reads the reply to a callback sent on channelName (the full name, suffix included): returns
// for [] or [value]; throws MapKitHostError for [code, message, details], and "channel-error"
// with the channel name in single quotes when there was no reply or it was not a list.
void readCallbackReply(const engine::Value &reply, const QString &channelName);

} // namespace cartobridge
