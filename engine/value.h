#pragma once

#include "engine/valueallocator.h"
#include "engine/valuestring.h"

#include <type_traits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value;

using ByteArray = std::vector<uint8_t>;
using Int32Array = std::vector<int32_t>;
using Int64Array = std::vector<int64_t>;
using Float32Array = std::vector<float>;
using Float64Array = std::vector<double>;
using ValueList = std::vector<Value, ValueAllocator<Value>>;
// A map keeps its entries in insertion order; any value may be a key.
using ValueMap = std::vector<std::pair<Value, Value>, ValueAllocator<std::pair<Value, Value>>>;

// A codec-specific value (a bridge record or enumeration) carried inside a Value.
class CustomValue
{
public:
    virtual ~CustomValue();
    // Identifies the concrete kind; two custom values of different tags are never equal.
    virtual int typeTag() const = 0;
    // Deep comparison with another custom value of the same tag.
    virtual bool equals(const CustomValue &other) const = 0;
    // Diagnostics only.
    virtual std::string debugString() const;
};

// The dynamic value that travels over message channels.
class Value
{
public:
    enum class Kind {
        Null,
        Bool,
        Int32,
        Int64,
        Double,
        String,
        Bytes,
        Int32Array,
        Int64Array,
        Float32Array,
        Float64Array,
        List,
        Map,
        Custom,
    };

    using Storage = std::variant<std::monostate, bool, int32_t, int64_t, double, ValueString,
                                 ByteArray, Int32Array, Int64Array, Float32Array, Float64Array,
                                 ValueList, ValueMap, std::shared_ptr<const CustomValue>>;

    Value() = default;
    explicit Value(std::nullptr_t) { }
    // Only a real bool selects this: pointers and numbers never turn into bool silently.
    template<typename T>
        requires std::is_same_v<T, bool>
    explicit Value(T b)
        : m_data(b)
    {
    }
    explicit Value(int32_t i) : m_data(i) { }
    explicit Value(int64_t i) : m_data(i) { }
    // Qt's qint64 is long long, a type distinct from int64_t on this platform.
    template<typename T>
        requires(std::is_same_v<T, long long> && !std::is_same_v<T, int64_t>)
    explicit Value(T i)
        : m_data(static_cast<int64_t>(i))
    {
    }
    explicit Value(double d) : m_data(d) { }
    explicit Value(const std::string &s) : m_data(std::in_place_type<ValueString>, s) { }
    explicit Value(std::string_view s) : m_data(std::in_place_type<ValueString>, s) { }
    explicit Value(const char *s) : m_data(std::in_place_type<ValueString>, std::string_view(s)) { }
    explicit Value(ValueString s) : m_data(std::move(s)) { }
    explicit Value(ByteArray bytes) : m_data(std::move(bytes)) { }
    explicit Value(Int32Array a) : m_data(std::move(a)) { }
    explicit Value(Int64Array a) : m_data(std::move(a)) { }
    explicit Value(Float32Array a) : m_data(std::move(a)) { }
    explicit Value(Float64Array a) : m_data(std::move(a)) { }
    explicit Value(ValueList list) : m_data(std::move(list)) { }
    explicit Value(ValueMap map) : m_data(std::move(map)) { }
    explicit Value(std::shared_ptr<const CustomValue> custom);

    static Value list(std::initializer_list<Value> items) { return Value(ValueList(items)); }
    static Value map(std::initializer_list<std::pair<Value, Value>> entries)
    {
        return Value(ValueMap(entries));
    }

    Kind kind() const { return static_cast<Kind>(m_data.index()); }
    const Storage &data() const { return m_data; }

    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    // True for both integer widths.
    bool isInteger() const { return kind() == Kind::Int32 || kind() == Kind::Int64; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isString() const { return kind() == Kind::String; }
    bool isList() const { return kind() == Kind::List; }
    bool isMap() const { return kind() == Kind::Map; }
    bool isCustom() const { return kind() == Kind::Custom; }

    template<typename T>
    const T *getIf() const
    {
        return std::get_if<T>(&m_data);
    }

    std::optional<bool> asBool() const;
    // Either integer width, widened to 64 bits.
    std::optional<int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    std::optional<std::string_view> asString() const
    {
        if (const auto *s = getIf<ValueString>())
            return s->view();
        return std::nullopt;
    }
    const ByteArray *asBytes() const { return getIf<ByteArray>(); }
    const ValueList *asList() const { return getIf<ValueList>(); }
    const ValueMap *asMap() const { return getIf<ValueMap>(); }
    const CustomValue *asCustom() const;
    const std::shared_ptr<const CustomValue> &customPointer() const;

    // The value stored under key in a map; null when this is not a map or has no such key.
    const Value *find(const Value &key) const;

    // Deep equality. Integers compare by numeric value whatever their width, because the
    // codec picks the width from the magnitude; doubles never equal integers.
    friend bool operator==(const Value &a, const Value &b);

    // Diagnostics only: a compact text form of the whole value.
    std::string debugString() const;

private:
    // Builds decoded values in place.
    friend class StandardMessageCodec;

    Storage m_data;
};

// Destroying such a value has no effect (see ValueAllocator::destroy).
inline bool releasesNothing(const Value &value) noexcept
{
    const auto goesWithArena = [](const void *elements) {
        return !elements || (ValueBlock::of(elements)->flags & ValueBlock::GoesWithArena);
    };
    const auto kind = value.kind();
    if (kind <= Value::Kind::Double)
        return true;
    switch (kind) {
    case Value::Kind::String:
        return !value.getIf<ValueString>()->ownsMemory();
    case Value::Kind::List:
        return goesWithArena(value.getIf<ValueList>()->data());
    case Value::Kind::Map:
        return goesWithArena(value.getIf<ValueMap>()->data());
    default:
        return false;
    }
}

inline bool releasesNothing(const std::pair<Value, Value> &entry) noexcept
{
    return releasesNothing(entry.first) && releasesNothing(entry.second);
}

} // namespace engine
