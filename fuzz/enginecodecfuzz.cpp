// libFuzzer entry over the engine's standard codecs: a message, a method call and a reply
// envelope read from the same bytes. Anything read must write again and read back equal; bad
// bytes may only fail with the codec's own errors.
#include "engine/bytes.h"
#include "engine/channelerrors.h"
#include "engine/standardmessagecodec.h"
#include "engine/standardmethodcodec.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

std::span<const std::uint8_t> bytesOf(const engine::Message &message)
{
    return message ? std::span<const std::uint8_t>(*message) : std::span<const std::uint8_t>();
}

void roundTripMessage(const engine::StandardMessageCodec &codec, std::span<const std::uint8_t> bytes)
{
    try {
        const engine::Value value = codec.decodeMessage(bytes);
        const engine::Message again = codec.encodeMessage(value);
        const engine::Value back = codec.decodeMessage(bytesOf(again));
        // NaN is the one value that is not equal to itself.
        if (!(back == value) && value == value)
            __builtin_trap();
    } catch (const engine::DecodingError &) {
    } catch (const engine::EncodingError &) {
    }
}

void roundTripCall(const engine::StandardMethodCodec &codec, std::span<const std::uint8_t> bytes)
{
    try {
        const engine::MethodCall call = codec.decodeMethodCall(bytes);
        const engine::MethodCall back = codec.decodeMethodCall(codec.encodeMethodCall(call));
        if (back.method != call.method || (!(back.arguments == call.arguments)
                                           && call.arguments == call.arguments))
            __builtin_trap();
    } catch (const engine::DecodingError &) {
    } catch (const engine::EncodingError &) {
    }
}

void readEnvelope(const engine::StandardMethodCodec &codec, std::span<const std::uint8_t> bytes)
{
    try {
        const engine::Value result = codec.decodeEnvelope(bytes);
        const engine::Value back = codec.decodeEnvelope(codec.encodeSuccessEnvelope(result));
        if (!(back == result) && result == result)
            __builtin_trap();
    } catch (const engine::PlatformError &) {
    } catch (const engine::DecodingError &) {
    } catch (const engine::EncodingError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const engine::StandardMessageCodec messages;
    static const engine::StandardMethodCodec methods;
    const std::span<const std::uint8_t> bytes(data, size);
    roundTripMessage(messages, bytes);
    roundTripCall(methods, bytes);
    readEnvelope(methods, bytes);
    return 0;
}
