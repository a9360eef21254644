#pragma once

#include "cartobridge/messages/bridgevalue.h"
#include "engine/standardmessagecodec.h"

// The standard message codec extended by the bridge's 29 tags: enumeration values (129-140) as
// the tag and their index, records (141-157) as the tag and the list of their fields. The UI
// side and the native side share this class and differ only in the side they give it.
namespace cartobridge {

enum class BridgeSide {
    // Writes every integer in the 64-bit form; an enumeration index outside its enumeration
    // is a decoding error.
    ui,
    // Lets the standard writer choose the integer form; an enumeration index that is null or
    // outside its enumeration reads as null.
    native,
};

// The bridge codec of one side; stateless, so one instance serves every channel.
class BridgeCodec : public engine::StandardMessageCodec
{
public:
    explicit BridgeCodec(BridgeSide side) : m_side(side) { }

    BridgeSide side() const { return m_side; }

    engine::Value readOfType(std::uint8_t type, engine::ByteReader &reader) const override;

protected:
    bool writeCustom(engine::ByteWriter &writer, const engine::Value &value) const override;

private:
    engine::Value readEnum(std::uint8_t tag, engine::ByteReader &reader) const;
    engine::Value readRecord(std::uint8_t tag, engine::ByteReader &reader) const;

    BridgeSide m_side;
};

} // namespace cartobridge
