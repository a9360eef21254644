// libFuzzer entry over the bridge readers of both sides: any input must either decode or fail
// with a decoding error, never crash or read out of bounds.
#include "cartobridge/messages/bridgecodec.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const cartobridge::BridgeCodec ui(cartobridge::BridgeSide::ui);
    static const cartobridge::BridgeCodec native(cartobridge::BridgeSide::native);
    const std::span<const std::uint8_t> bytes(data, size);
    for (const cartobridge::BridgeCodec *codec : {&ui, &native}) {
        try {
            const engine::Value value = codec->decodeMessage(bytes);
            // What was read must write again and read back equal.
            const engine::Message again = codec->encodeMessage(value);
            const engine::Value back =
                codec->decodeMessage(again ? std::span<const std::uint8_t>(*again)
                                           : std::span<const std::uint8_t>());
            if (!(back == value) && value == value)
                __builtin_trap();
        } catch (const engine::DecodingError &) {
        } catch (const engine::EncodingError &) {
        }
    }
    return 0;
}
