#pragma once

#include "app/core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reading the timeline, post and event records the timeline screens show.
namespace timelines {

// A flag counts as set only when it is the JSON boolean true (1 and "true" do not).
bool isSet(const Json &record, const char *key);

// The entry's text form when the key is present and not null; nothing otherwise.
std::optional<QString> textOf(const Json &record, const char *key);
inline QString textOr(const Json &record, const char *key, const QString &fallback = QString())
{
    return textOf(record, key).value_or(fallback);
}

// The text forms of a list's elements, in order; anything else gives an empty list.
QStringList asStringList(const Json &value);

// `amount_cents` (missing or null is 0) cut to whole cents, in dollars with two decimals.
QString amountText(const Json &record);

// A typed amount read as a decimal number (sign, fraction and exponent allowed) and turned into
// whole cents, halves away from zero. Nothing when the text is not a finite number or the cents
// do not fit in 64 bits.
std::optional<qint64> centsFromText(const QString &text);

} // namespace timelines
