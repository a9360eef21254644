#pragma once

#include <QString>

#include <optional>

// The one text form of fractional numbers: shortest round-trip digits, ".0" on whole numbers
// (40.0), plain notation from 1e-6 up to 1e21 and exponent form outside it (1e-7, 1.5e+21).
QString formatNumber(double value);

// Reads an optional sign, decimal digits with an optional fraction and an optional exponent,
// white space around ignored. Hex, "NaN", "Infinity" and results that overflow are rejected.
std::optional<double> parseDecimal(QStringView text);

// Reads an optional sign and decimal digits, white space around ignored; nothing on overflow.
std::optional<qint64> parseInteger(QStringView text);
