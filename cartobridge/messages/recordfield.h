#pragma once

#include <string_view>
#include <tuple>

// The field table behind every bridge record: each record lists its fields, in wire order, as
// name and member pointer; list conversion, equality, hashing and the text form walk that table.
namespace cartobridge {

template<class Record, class T>
struct RecordField {
    using Type = T;
    std::string_view name;
    T Record::*member;
};

template<class Record, class T>
constexpr RecordField<Record, T> field(std::string_view name, T Record::*member)
{
    return {name, member};
}

template<class R>
concept BridgeRecord = requires {
    { R::tag } -> std::convertible_to<unsigned char>;
    R::typeName;
    R::fields();
};

template<BridgeRecord R>
constexpr std::size_t recordFieldCount()
{
    return std::tuple_size_v<decltype(R::fields())>;
}

} // namespace cartobridge
