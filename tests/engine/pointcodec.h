/*
 * Adds one custom value to the standard codec and changes how integers are written. A point goes
 * out as its type byte followed by an ordinary list of two doubles, and the reading side accepts
 * exactly that shape, so both overrides must change together.
 */
#pragma once

// A stand-in for a bridge codec shared by the codec tests: a point record under byte 140, an
// integer forced to 64 bits.
#include "engine/standardmessagecodec.h"

#include <memory>

namespace enginetest {

using engine::ByteReader;
using engine::ByteWriter;
using engine::CustomValue;
using engine::DecodingError;
using engine::StandardMessageCodec;
using engine::Value;
using engine::ValueList;

class Point final : public CustomValue
{
public:
    Point(double x, double y) : x(x), y(y) { }
    int typeTag() const override { return 140; }
    bool equals(const CustomValue &other) const override
    {
        // Unchecked cast: the caller must pass another Point, never a different custom type.
        const auto &p = static_cast<const Point &>(other);
        return p.x == x && p.y == y;
    }
    double x, y;
};

class PointCodec : public StandardMessageCodec
{
public:
    Value readOfType(uint8_t type, ByteReader &reader) const override
    {
        if (type != 140)
            return StandardMessageCodec::readOfType(type, reader);
        const Value fields = readValue(reader);
        const ValueList *list = fields.asList();
        // Tested left to right, so the elements are touched only once there are known to be two.
        if (!list || list->size() != 2 || !(*list)[0].isDouble() || !(*list)[1].isDouble())
            throw DecodingError("bad point");
        return Value(std::make_shared<Point>(*(*list)[0].asDouble(), *(*list)[1].asDouble()));
    }

protected:
    bool writeCustom(ByteWriter &writer, const Value &value) const override
    {
        if (const auto *p = dynamic_cast<const Point *>(value.asCustom())) {
            writer.putU8(140);
            writeValue(writer, Value::list({Value(p->x), Value(p->y)}));
            return true;
        }
        // Tests whether an integer is there, not its value, so 0 is written this way too.
        if (const auto i = value.asInteger()) {
            writer.putU8(Int64);
            writer.putI64(*i);
            return true;
        }
        return false;
    }
};

} // namespace enginetest
