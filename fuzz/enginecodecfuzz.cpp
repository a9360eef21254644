// libFuzzer entry over the engine's standard codecs: a message, a method call and a reply
// envelope read from the same bytes. Anything read must write again and read back equal; bad
// bytes may only fail with the codec's own errors. Long lists and maps are coded in slices on
// several threads from a few elements on, and a message must read (or fail) exactly as it
// does on one thread.
#include "engine/bytes.h"
#include "engine/channelerrors.h"
#include "engine/slicethresholds.h"
#include "engine/standardmessagecodec.h"
#include "engine/standardmethodcodec.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace {

std::span<const std::uint8_t> bytesOf(const engine::Message &message)
{
    return message ? std::span<const std::uint8_t>(*message) : std::span<const std::uint8_t>();
}

// What reading the message gives: its value written out, or its error.
std::string outcome(const engine::StandardMessageCodec &codec, std::span<const std::uint8_t> bytes)
{
    try {
        return "read " + codec.decodeMessage(bytes).debugString();
    } catch (const engine::DecodingError &error) {
        return std::string("failed ") + error.what();
    }
}

constexpr engine::SliceThresholds kSlicesFromFewElements{8, 0};
constexpr engine::SliceThresholds kOneThread{std::numeric_limits<std::size_t>::max(),
                                             std::numeric_limits<std::size_t>::max()};

void sameOnOneThread(const engine::StandardMessageCodec &codec, std::span<const std::uint8_t> bytes)
{
    engine::setSliceThresholds(kOneThread);
    const std::string alone = outcome(codec, bytes);
    engine::setSliceThresholds(kSlicesFromFewElements);
    if (outcome(codec, bytes) != alone)
        __builtin_trap();
}

void roundTripMessage(const engine::StandardMessageCodec &codec, std::span<const std::uint8_t> bytes)
{
    try {
        const engine::Value value = codec.decodeMessage(bytes);
        const engine::Message again = codec.encodeMessage(value);
        engine::setSliceThresholds(kOneThread);
        const engine::Message alone = codec.encodeMessage(value);
        engine::setSliceThresholds(kSlicesFromFewElements);
        if (again != alone)
            __builtin_trap();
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
    sameOnOneThread(messages, bytes);
    roundTripMessage(messages, bytes);
    roundTripCall(methods, bytes);
    readEnvelope(methods, bytes);
    return 0;
}
