#pragma once

#include <QString>

#include <optional>

// Dollars typed by the user as whole cents: the trimmed text read as a decimal number, times
// 100, rounded half away from zero in double precision. Nothing when the text does not read as
// a number or the cents do not fit in 64 bits; each editor decides what empty or negative means.
std::optional<qint64> dollarsToCents(const QString &text);

// What an amount box holds: whole cents, or nothing. `outOfRange` marks a text that reads as a
// number but has no cents to send (too large for 64-bit cents, or not finite: "1e400",
// "Infinity", "NaN"); an editor refuses it with amountOutOfRangeText() and sends nothing, while
// text that is no number at all keeps each editor's own rule.
struct TypedAmount
{
    std::optional<qint64> cents;
    bool outOfRange = false;
};
TypedAmount readAmount(const QString &text);
QString amountOutOfRangeText();
