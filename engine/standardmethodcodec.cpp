/*
 * Turns method calls and replies into bytes and back by writing codec values one after another,
 * with no lengths or separators between them. A call is its name, then its arguments. A reply
 * opens with a flag byte: 0 leads to the result, 1 to an error's code, message and details. The
 * decoders read in exactly the order the encoders write, so both sides must change together.
 */
#include "engine/standardmethodcodec.h"

#include "engine/channelerrors.h"

namespace engine {

namespace {

Value textValue(const QString &text)
{
    return Value(text.toStdString());
}

// The value must hold a string, since the optional is dereferenced unchecked; the decoders test
// isString() before calling.
QString textOf(const Value &value)
{
    return QString::fromUtf8(*value.asString());
}

} // namespace

// Only a reference is kept, so the codec passed in must outlive this object.
StandardMethodCodec::StandardMethodCodec(const StandardMessageCodec &codec)
    : m_codec(codec)
{
}

const StandardMessageCodec &StandardMethodCodec::instanceCodec()
{
    static const StandardMessageCodec codec;
    return codec;
}

const StandardMethodCodec &StandardMethodCodec::instance()
{
    static const StandardMethodCodec codec;
    return codec;
}

std::vector<uint8_t> StandardMethodCodec::encodeMethodCall(const MethodCall &call) const
{
    const Value method = textValue(call.method);
    ByteWriter writer;
    // Array padding depends on position, so the arguments are measured from the offset where the
    // encoded name ends.
    writer.reserve(StandardMessageCodec::roomFor(call.arguments, StandardMessageCodec::encodedEnd(method, 0)));
    m_codec.writeValue(writer, method);
    m_codec.writeValue(writer, call.arguments);
    return writer.take();
}

MethodCall StandardMethodCodec::decodeMethodCall(std::span<const uint8_t> message) const
{
    ByteReader reader(message);
    const Value method = m_codec.readValue(reader);
    if (!method.isString())
        throw DecodingError("method call without a method name");
    Value arguments = m_codec.readValue(reader);
    if (!reader.atEnd())
        throw DecodingError("method call has trailing bytes");
    return MethodCall{textOf(method), std::move(arguments)};
}

std::vector<uint8_t> StandardMethodCodec::encodeSuccessEnvelope(const Value &result) const
{
    ByteWriter writer;
    // The result starts at offset 1, behind the flag byte.
    writer.reserve(StandardMessageCodec::roomFor(result, 1));
    writer.putU8(0);
    m_codec.writeValue(writer, result);
    return writer.take();
}

std::vector<uint8_t> StandardMethodCodec::encodeErrorEnvelope(const QString &code,
                                                              const std::optional<QString> &message,
                                                              const Value &details) const
{
    ByteWriter writer;
    writer.putU8(1);
    m_codec.writeValue(writer, textValue(code));
    // A missing message travels as null, which keeps it distinct from an empty string when
    // decoded.
    m_codec.writeValue(writer, message ? textValue(*message) : Value());
    m_codec.writeValue(writer, details);
    return writer.take();
}

Value StandardMethodCodec::decodeEnvelope(std::span<const uint8_t> envelope) const
{
    ByteReader reader(envelope);
    const uint8_t flag = reader.readU8();
    if (flag == 0) {
        Value result = m_codec.readValue(reader);
        if (!reader.atEnd())
            throw DecodingError("success envelope has trailing bytes");
        return result;
    }
    if (flag != 1)
        throw DecodingError("unknown envelope flag " + std::to_string(flag));

    const Value code = m_codec.readValue(reader);
    const Value message = m_codec.readValue(reader);
    Value details = m_codec.readValue(reader);
    // Only the message may be null; details can be any value.
    if (!code.isString() || !(message.isString() || message.isNull()) || !reader.atEnd())
        throw DecodingError("malformed error envelope");
    throw PlatformError(textOf(code),
                        message.isNull() ? std::nullopt : std::optional<QString>(textOf(message)),
                        std::move(details));
}

} // namespace engine
