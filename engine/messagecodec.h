#pragma once

#include "engine/value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// An encoded message; std::nullopt stands for the null message (no payload at all).
using Message = std::optional<std::vector<uint8_t>>;

// Turns values into messages and back for a BasicMessageChannel.
class MessageCodec
{
public:
    virtual ~MessageCodec();
    virtual Message encodeMessage(const Value &value) const = 0;
    // An empty span is the null message. Throws DecodingError for a malformed message.
    virtual Value decodeMessage(std::span<const uint8_t> message) const = 0;
};

} // namespace engine
