#pragma once

// The texts the health screens compose from profile, medication and contact records.

#include "app/core/json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace health {

// The record's value under `key` as text: a text as it stands, a number or boolean as written;
// nothing when the key is missing or null.
std::optional<QString> valueText(const Json &record, std::string_view key);

// The value's text when it is filled (not null, not blank once trimmed), untrimmed.
std::optional<QString> filledText(const Json &record, std::string_view key);

// The listed parts of a record's subtitle joined by " · ": each key's text when not null.
QString joinedParts(const Json &record, std::initializer_list<std::string_view> keys);

// Whether the record's flag is set: only the JSON boolean true counts.
bool isTrue(const Json &record, std::string_view key);

// Whether a medication is private.
inline bool isPrivate(const Json &medication)
{
    return isTrue(medication, "is_private");
}

// The rows of a member's emergency sheet that combine fields.
QString doctorLine(const Json &profile);
QString insuranceLine(const Json &profile);

// The block the Medical ID guide shows for copying: the user's own profile, contacts and the
// medications that are not private. `reply` is the health reply (profile, contacts, medications).
QString medicalIdCopyBlock(const Json &reply);

// The reply's `key` when it is a map, otherwise an empty map.
Json mapOf(const Json &reply, std::string_view key);

} // namespace health
