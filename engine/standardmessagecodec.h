#pragma once

#include "engine/bytes.h"
#include "engine/messagecodec.h"

namespace engine {

// The engine's binary codec: one value per message, little-endian, typed arrays aligned.
//
// A subclass adds its own values under type bytes 128..255:
//   - writeCustom() is asked first for every value (nested ones included); it writes the value
//     and returns true, or returns false to let the standard forms handle it. It may call
//     writeValue() for nested values so they pass through the subclass again.
//   - readOfType() is called with every type byte from 128 up; a subclass handles its own
//     bytes and passes the rest to StandardMessageCodec::readOfType(). The standard bytes are
//     always read by this class. readValue() reads a nested value (type byte included) through
//     the subclass.
class StandardMessageCodec : public MessageCodec
{
public:
    enum Type : uint8_t {
        Null = 0,
        True = 1,
        False = 2,
        Int32 = 3,
        Int64 = 4,
        Float64 = 6,
        String = 7,
        UInt8Array = 8,
        Int32Array = 9,
        Int64Array = 10,
        Float64Array = 11,
        List = 12,
        Map = 13,
        Float32Array = 14,
    };

    // Type bytes from here up are a subclass's own.
    static constexpr uint8_t kFirstCustomType = 128;

    // Deeper nesting than this is a decoding error; no message of the system comes near it.
    static constexpr size_t kMaxDepth = 512;

    Message encodeMessage(const Value &value) const override;
    Value decodeMessage(std::span<const uint8_t> message) const override;

    void writeValue(ByteWriter &writer, const Value &value) const;
    // The length of the message once value is written at offset: exact for the standard
    // forms, a guess for custom values (a subclass may write any value its own way), so it
    // is for reserving room, never for framing.
    static size_t encodedEnd(const Value &value, size_t offset);
    // About encodedEnd(), without a walk over every element of a long list or map (they are
    // measured on a few samples): the room to reserve before a message is written, so that
    // writing it is the one walk over the tree. Writing past it only costs the buffer growing.
    // Where the samples promise a very large message, the exact length.
    static size_t roomFor(const Value &value, size_t offset);
    Value readValue(ByteReader &reader) const;

    // Reads the payload of a value whose type byte has been read. Unknown bytes throw
    // DecodingError.
    virtual Value readOfType(uint8_t type, ByteReader &reader) const;

protected:
    virtual bool writeCustom(ByteWriter &writer, const Value &value) const;

private:
    static ValueArena::Lane *laneOf(ByteReader &reader);
    template<bool Plain>
    void writeStandard(ByteWriter &writer, const Value &value) const;
    template<bool Plain>
    void writeNested(ByteWriter &writer, const Value &value) const;
    // Writes the elements of a long list or map (its type and size written) in segments on
    // several threads when it is large enough; false when it is not.
    template<typename WriteElement>
    static bool writeInSegments(ByteWriter &writer, const Value &container, std::size_t count,
                              const WriteElement &writeElement);
    // Reads the elements of a long list or map at the top of a message (its type and size
    // read, the container empty) in slices on several threads; false when the message is not
    // read that way, the container then empty again and the reader where it was.
    template<typename Container, typename ReadElement>
    bool readInSlices(Container &container, std::size_t count, ByteReader &reader,
                      const ReadElement &readElement) const;
    static bool writeScalar(ByteWriter &writer, const Value &value);
    static size_t estimatedEnd(const Value &value, size_t offset);
    // Reads a value (type byte included) into a fresh null slot, at the top of a message or
    // of a custom value; elements of containers go through readElementInto.
    void readInto(Value &slot, ByteReader &reader) const;
    // inContainer: the slot is an element of a list or map of this message, whose arena then
    // keeps the value's long text.
    void readStandardInto(Value &slot, uint8_t type, ByteReader &reader, bool inContainer) const;
    static bool readScalarInto(Value::Storage &data, uint8_t type, ByteReader &reader, bool inContainer);
    void readElementInto(Value &slot, ByteReader &reader) const;
};

} // namespace engine
