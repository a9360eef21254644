/*
 * Rounds on the decimal digits instead of the binary value: the shortest round-trip text is split
 * at the point, a carry runs through the digits by hand, and the sign returns last.
 */
#include "app/screens/map/ratingtext.h"

#include <charconv>
#include <cmath>
#include <string>

QString roundedHalfUp(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0)
        return QString::number(value);
    // Fits any finite double in fixed notation: at most 309 digits before the point, or about 324
    // after it.
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::fixed);
    if (error != std::errc())
        return QString::number(value, 'f', decimals);
    std::string text(buffer, end);
    const auto point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    fraction.resize(std::max<std::size_t>(fraction.size(), std::size_t(decimals) + 1), '0');

    // The kept digits as one number, then one more when the first dropped digit is 5 or above.
    std::string digits = whole + fraction.substr(0, std::size_t(decimals));
    // With one decimal, 4.35 keeps "43" and becomes "44"; 9.96 keeps "99", carries to "100" and
    // reads "10.0".
    if (fraction[std::size_t(decimals)] >= '5') {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[std::size_t(i)] == '9'; --i)
            digits[std::size_t(i)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[std::size_t(i)];
    }
    const std::size_t wholeSize = digits.size() - std::size_t(decimals);
    std::string out = digits.substr(0, wholeSize);
    if (decimals > 0)
        out += '.' + digits.substr(wholeSize);
    // A result of zero loses its sign: -0.04 with one decimal gives "0.0".
    const bool isZero = out.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !isZero)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}
