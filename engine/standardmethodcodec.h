#pragma once

#include "engine/standardmessagecodec.h"

#include <QString>

#include <optional>

namespace engine {

// One call on a method channel: the method's name and its arguments.
struct MethodCall {
    QString method;
    Value arguments;
};

// Encodes method calls and their reply envelopes with a standard message codec (or a
// subclass of it, for channels that carry custom values).
class StandardMethodCodec
{
public:
    explicit StandardMethodCodec(const StandardMessageCodec &codec = instanceCodec());

    static const StandardMethodCodec &instance();

    std::vector<uint8_t> encodeMethodCall(const MethodCall &call) const;
    // Throws DecodingError unless the message is a method name followed by one value.
    MethodCall decodeMethodCall(std::span<const uint8_t> message) const;

    std::vector<uint8_t> encodeSuccessEnvelope(const Value &result) const;
    std::vector<uint8_t> encodeErrorEnvelope(const QString &code, const std::optional<QString> &message,
                                             const Value &details) const;
    // Returns a success envelope's value; throws PlatformError for an error envelope and
    // DecodingError for anything else.
    Value decodeEnvelope(std::span<const uint8_t> envelope) const;

private:
    static const StandardMessageCodec &instanceCodec();
    const StandardMessageCodec &m_codec;
};

} // namespace engine
