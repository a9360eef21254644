/*
 * Holds the non-template helpers behind the record readers: one builds and throws the decoding
 * error, the other flattens typed-data arrays to bytes for lenient reading.
 */
#include "cartobridge/messages/bridgevalue.h"

#include <cstring>

namespace cartobridge::detail {

void malformedField(std::string_view record, std::string_view field, std::string_view problem)
{
    std::string text(record);
    // Without a field the text reads "PlatformPoint: problem", with one "PlatformPoint.x:
    // problem".
    if (!field.empty()) {
        text += '.';
        text += field;
    }
    text += ": ";
    text += problem;
    throw engine::DecodingError(text);
}

namespace {

template<class T>
Bytes rawBytes(const std::vector<T> &items)
{
    Bytes out(items.size() * sizeof(T));
    // An empty vector may have a null data pointer, which memcpy must not be given. Elements keep
    // the host's byte order; three 32-bit integers give 12 bytes.
    if (!out.empty())
        std::memcpy(out.data(), items.data(), out.size());
    return out;
}

} // namespace

std::optional<Bytes> typedDataBytes(const engine::Value &value)
{
    if (const auto *a = value.asBytes())
        return *a;
    if (const auto *a = value.getIf<engine::Int32Array>())
        return rawBytes(*a);
    if (const auto *a = value.getIf<engine::Int64Array>())
        return rawBytes(*a);
    if (const auto *a = value.getIf<engine::Float32Array>())
        return rawBytes(*a);
    if (const auto *a = value.getIf<engine::Float64Array>())
        return rawBytes(*a);
    return std::nullopt;
}

} // namespace cartobridge::detail
