#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "cartobridge/messages/recordops.h"
#include "engine/bytes.h"
#include "engine/value.h"

#include <memory>
#include <string_view>
#include <type_traits>

// Bridge records and enumeration values inside an engine::Value: the codec's readers yield
// them as custom values and its writers take them back.
namespace cartobridge {

// A record or enumeration value carried as an engine custom value.
class BridgeValue : public engine::CustomValue
{
public:
    // The wire tag, 129 to 157.
    virtual std::uint8_t tag() const = 0;
    // What follows the tag on the wire: the field list of a record, the index of an enumeration.
    virtual engine::Value payload() const = 0;
    virtual std::size_t hash() const = 0;

    int typeTag() const override { return tag(); }
};

// One record or enumeration value of type T, as the readers yield it.
template<class T>
    requires BridgeRecord<T> || BridgeEnum<T>
class BridgeValueOf final : public BridgeValue
{
public:
    explicit BridgeValueOf(T value) : m_value(std::move(value)) { }

    const T &value() const { return m_value; }

    std::uint8_t tag() const override
    {
        if constexpr (BridgeEnum<T>)
            return EnumTraits<T>::tag;
        else
            return T::tag;
    }
    engine::Value payload() const override
    {
        if constexpr (BridgeEnum<T>)
            return engine::Value(enumIndex(m_value));
        else
            return engine::Value(toList(m_value));
    }
    std::size_t hash() const override
    {
        detail::Hasher hasher;
        deepHash(hasher, m_value);
        return static_cast<std::size_t>(hasher.result());
    }
    bool equals(const engine::CustomValue &other) const override
    {
        const auto *that = dynamic_cast<const BridgeValueOf *>(&other);
        return that && deepEquals(m_value, that->m_value);
    }
    std::string debugString() const override { return valueText(m_value); }

private:
    T m_value;
};

// Wraps a record or an enumeration value for a message.
template<class T>
    requires BridgeRecord<T> || BridgeEnum<T>
engine::Value toValue(T value)
{
    return engine::Value(std::make_shared<const BridgeValueOf<T>>(std::move(value)));
}

// The record or enumeration value inside value, or null when it holds something else.
template<class T>
    requires BridgeRecord<T> || BridgeEnum<T>
const T *valueAs(const engine::Value &value)
{
    const auto *custom = dynamic_cast<const BridgeValueOf<T> *>(value.asCustom());
    return custom ? &custom->value() : nullptr;
}

// How a reader treats what the two sides read differently: the UI side (strict) fails on an
// enumeration index outside its enumeration; the native side (lenient) reads it as no value and
// takes image bytes from any typed-data value.
enum class ReadMode { strict, lenient };

namespace detail {

[[noreturn]] void malformedField(std::string_view record, std::string_view field,
                                 std::string_view problem);

template<class T>
engine::Value fieldToValue(const T &value)
{
    if constexpr (IsOptional<T>::value) {
        return value ? fieldToValue(*value) : engine::Value();
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return engine::Value(engine::ByteArray(value));
    } else if constexpr (IsVector<T>::value) {
        engine::ValueList items;
        items.reserve(value.size());
        for (const auto &item : value)
            items.push_back(fieldToValue(item));
        return engine::Value(std::move(items));
    } else if constexpr (BridgeRecord<T> || BridgeEnum<T>) {
        return toValue(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return engine::Value(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return engine::Value(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return engine::Value(value);
    } else {
        static_assert(std::is_same_v<T, double>, "no wire form for this field type");
        return engine::Value(value);
    }
}

// The raw bytes of any typed-data value, for the lenient reader.
std::optional<Bytes> typedDataBytes(const engine::Value &value);

template<class T>
T fieldFromValue(const engine::Value &value, ReadMode mode, std::string_view record,
                 std::string_view field)
{
    if constexpr (IsOptional<T>::value) {
        if (value.isNull())
            return std::nullopt;
        return fieldFromValue<typename T::value_type>(value, mode, record, field);
    } else {
        if (value.isNull())
            malformedField(record, field, "required value is null");
        if constexpr (std::is_same_v<T, Bytes>) {
            if (const auto *bytes = value.asBytes())
                return *bytes;
            if (mode == ReadMode::lenient) {
                if (auto bytes = typedDataBytes(value))
                    return *std::move(bytes);
            }
            malformedField(record, field, "expected bytes");
        } else if constexpr (IsVector<T>::value) {
            const auto *items = value.asList();
            if (!items)
                malformedField(record, field, "expected a list");
            T out;
            out.reserve(items->size());
            for (const auto &item : *items)
                out.push_back(fieldFromValue<typename T::value_type>(item, mode, record, field));
            return out;
        } else if constexpr (BridgeRecord<T> || BridgeEnum<T>) {
            if (const T *v = valueAs<T>(value))
                return *v;
            if constexpr (BridgeEnum<T>)
                malformedField(record, field, "expected a value of this enumeration");
            else
                malformedField(record, field, "expected a record of this type");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (const auto s = value.asString())
                return std::string(*s);
            malformedField(record, field, "expected a string");
        } else if constexpr (std::is_same_v<T, bool>) {
            if (auto b = value.asBool())
                return *b;
            malformedField(record, field, "expected a bool");
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            if (auto i = value.asInteger())
                return *i;
            malformedField(record, field, "expected an integer");
        } else {
            static_assert(std::is_same_v<T, double>, "no wire form for this field type");
            if (auto d = value.asDouble())
                return *d;
            malformedField(record, field, "expected a double");
        }
    }
}

} // namespace detail

// The record's list form: one element per field in wire order, absent optionals as null.
template<BridgeRecord R>
engine::ValueList toList(const R &record)
{
    return std::apply(
        [&](const auto &...f) {
            return engine::ValueList{detail::fieldToValue(record.*(f.member))...};
        },
        R::fields());
}

// Builds a record from a decoded list by position; elements past the last field are ignored.
// Throws engine::DecodingError for a short list or a field that is missing or of another kind.
template<BridgeRecord R>
R fromList(const engine::ValueList &list, ReadMode mode)
{
    constexpr std::size_t count = recordFieldCount<R>();
    if (list.size() < count) {
        detail::malformedField(R::typeName, {},
                               "list of " + std::to_string(list.size()) + " elements, "
                                   + std::to_string(count) + " needed");
    }
    R record;
    std::size_t index = 0;
    std::apply(
        [&](const auto &...f) {
            ((record.*(f.member) = detail::fieldFromValue<
                  typename std::remove_cvref_t<decltype(f)>::Type>(list[index++], mode,
                                                                     R::typeName, f.name)),
             ...);
        },
        R::fields());
    return record;
}

} // namespace cartobridge
