#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

// Server records stay JSON: ordered keys, 2 kept apart from 2.0, top-level scalars accepted.
using Json = nlohmann::ordered_json;
using JsonKeys = std::initializer_list<std::string_view>;

// The text form of a scalar: text unchanged, integers in decimal, fractional numbers through
// formatNumber (2.0 stays "2.0"), booleans "true"/"false". Null gives nothing; a map or list
// gives its compact JSON text.
std::optional<QString> jsonText(const Json &value);

// Text for a JSON value (UTF-8) and back.
Json toJson(const QString &text);
QString jsonString(const Json &value); // empty unless value is a string

// The key pickers: each walks keys in order and stops at the first entry that decides.
// A record that is not a map has no entries.
std::optional<QString> pickStr(const Json &record, JsonKeys keys);
std::optional<qint64> pickInt(const Json &record, JsonKeys keys);
bool pickBool(const Json &record, JsonKeys keys, bool fallback = false);
std::optional<double> pickDouble(const Json &record, JsonKeys keys);

// The map elements of a list, in order; anything else gives an empty list.
std::vector<Json> asMapList(const Json &value);

// The entry under key when record is a map and the entry is there and not null; else nullptr.
const Json *presentValue(const Json &record, const char *key);

// The entry under key when value is a map and that entry is a map; otherwise an empty map.
Json subMap(const Json &value, std::string_view key);

// The id a create reply names: its own "id", else the "id" of its "item" map.
std::optional<qint64> createdItemId(const Json &reply);

// A number (integer or fractional) as a fractional value; nothing for other values.
std::optional<double> jsonNumber(const Json &value);
