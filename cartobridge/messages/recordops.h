/*
 * Compares, hashes and prints a record by walking its fields() tuple, so a field added to that
 * table takes part in all three with no change here. The templates pick a branch by type at
 * compile time and recurse into optionals, vectors and nested records. deepEquals and deepHash
 * have to change together: operator== and std::hash rest on them, and unordered containers need
 * equal keys to have equal hashes.
 */
#pragma once

#include "cartobridge/messages/platformenums.h"
#include "cartobridge/messages/recordfield.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Deep equality, hashing and the diagnostic text form of the bridge records, both sides alike:
// doubles are equal when both are NaN or numerically equal (0.0 equals -0.0), and hash so that
// equal records hash alike.
namespace cartobridge {

namespace detail {

template<class T>
struct IsVector : std::false_type { };
template<class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type { };

template<class T>
struct IsOptional : std::false_type { };
template<class T>
struct IsOptional<std::optional<T>> : std::true_type { };

// An order-dependent 64-bit combination; not stable across releases, never stored.
class Hasher
{
public:
    // Scrambles the word by itself, so that small values such as 1 and 2 end up far apart, then
    // folds it into the state. The old state enters both the xor and the shifted addend, which
    // makes the result depend on order. The arithmetic is unsigned, so overflow simply wraps.
    void feed(std::uint64_t word)
    {
        std::uint64_t x = word + 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        m_state = (m_state ^ x) * 0x100000001B3ull + (m_state >> 7);
    }
    std::uint64_t result() const { return m_state; }

private:
    std::uint64_t m_state = 0xCBF29CE484222325ull;
};

// NaNs can differ in their bits, and -0.0 has the sign bit set where 0.0 has none; each group is
// mapped to one word before the raw bits are used.
inline std::uint64_t doubleHashWord(double d)
{
    if (std::isnan(d))
        return 0x7FF8000000000000ull;
    if (d == 0.0)
        return 0;
    return std::bit_cast<std::uint64_t>(d);
}

} // namespace detail

template<class T>
bool deepEquals(const T &a, const T &b)
{
    if constexpr (std::is_floating_point_v<T>) {
        return (std::isnan(a) && std::isnan(b)) || a == b;
    } else if constexpr (detail::IsOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || deepEquals(*a, *b);
    } else if constexpr (detail::IsVector<T>::value) {
        // The size check comes first because the loop indexes b with the positions of a.
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!deepEquals(a[i], b[i]))
                return false;
        }
        return true;
    } else if constexpr (BridgeRecord<T>) {
        // The fold stops at the first field that differs; a record with no fields equals any other
        // of its type.
        return std::apply(
            [&](const auto &...f) { return (deepEquals(a.*(f.member), b.*(f.member)) && ...); },
            T::fields());
    } else {
        return a == b;
    }
}

template<class T>
void deepHash(detail::Hasher &hasher, const T &value)
{
    if constexpr (std::is_floating_point_v<T>) {
        hasher.feed(detail::doubleHashWord(value));
    } else if constexpr (detail::IsOptional<T>::value) {
        // Without the 0 for an empty optional, two optional fields holding (null, 5) and (5, null)
        // would feed the same words.
        if (value)
            deepHash(hasher, *value);
        else
            hasher.feed(0);
    } else if constexpr (detail::IsVector<T>::value) {
        for (const auto &item : value)
            deepHash(hasher, item);
    } else if constexpr (BridgeRecord<T>) {
        // The type name goes in first, so that two record types with the same field values do not
        // feed the same sequence.
        hasher.feed(std::hash<std::string_view>{}(T::typeName));
        std::apply([&](const auto &...f) { (deepHash(hasher, value.*(f.member)), ...); },
                   T::fields());
    } else if constexpr (std::is_enum_v<T>) {
        hasher.feed(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        hasher.feed(std::hash<std::string>{}(value));
    } else {
        static_assert(std::is_integral_v<T>, "no hash for this field type");
        hasher.feed(static_cast<std::uint64_t>(value));
    }
}

template<BridgeRecord R>
bool operator==(const R &a, const R &b)
{
    return deepEquals(a, b);
}

template<BridgeRecord R>
std::size_t recordHash(const R &record)
{
    detail::Hasher hasher;
    deepHash(hasher, record);
    return static_cast<std::size_t>(hasher.result());
}

// One line such as "PlatformCoordinate(latitude: 1.5, longitude: 2.5)"; diagnostics only.
std::string valueText(double value);
std::string valueText(std::int64_t value);
std::string valueText(bool value);
std::string valueText(const std::string &value);

template<class T>
std::string valueText(const T &value)
{
    if constexpr (detail::IsOptional<T>::value) {
        return value ? valueText(*value) : std::string("null");
    } else if constexpr (detail::IsVector<T>::value) {
        std::string text = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i)
                text += ", ";
            // Bytes need their own case: for std::uint8_t the template itself is a better match
            // than the std::int64_t, double or bool overloads, and it would stop at the
            // static_assert below.
            if constexpr (std::is_same_v<typename T::value_type, std::uint8_t>)
                text += std::to_string(value[i]);
            else
                text += valueText(value[i]);
        }
        return text + ']';
    } else if constexpr (BridgeEnum<T>) {
        return enumText(value);
    } else {
        static_assert(BridgeRecord<T>, "no text form for this field type");
        std::string text(T::typeName);
        text += '(';
        // The comma fold runs left to right, so fields print in table order and the separator is
        // empty just for the first one.
        bool first = true;
        std::apply(
            [&](const auto &...f) {
                ((text += (first ? "" : ", "), first = false, text += f.name, text += ": ",
                  text += valueText(value.*(f.member))),
                 ...);
            },
            T::fields());
        return text + ')';
    }
}

} // namespace cartobridge

template<cartobridge::BridgeRecord R>
struct std::hash<R> {
    std::size_t operator()(const R &record) const { return cartobridge::recordHash(record); }
};
