#pragma once

#include <QString>

#include <optional>

// Dollars typed by the user as whole cents: the trimmed text read as a decimal number, times
// 100, rounded half away from zero in double precision. Nothing when the text does not read as
// a number or the cents do not fit in 64 bits; each editor decides what empty or negative means.
std::optional<qint64> dollarsToCents(const QString &text);
