/*
 * Converts numbers to text and back in a notation that does not depend on the locale.
 * formatNumber() takes the shortest digits from std::to_chars and places the decimal point itself.
 * The two parsers check the whole trimmed text against their own grammar before std::from_chars
 * converts it, so a text is either read completely or gives nothing.
 */
#include "app/core/numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

QString formatNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Negative zero compares equal to 0, so only signbit() can tell the two apart.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form, e.g. "-1.2345e-07".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (sci.front() == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    // From here the number is a digit string and a power of ten: 1234.5 arrives as "1.2345e+03"
    // and becomes digits "12345" with exponent 3.
    const auto ePos = sci.find('e');
    const int exponent = std::stoi(sci.substr(ePos + 1));
    std::string digits = sci.substr(0, ePos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int n = int(digits.size());

    std::string out;
    if (exponent >= -6 && exponent < 21) {
        if (exponent < 0) {
            // 0.00012 has digits "12" and exponent -4, so three zeros go in between: "0.00012".
            out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
        } else if (n <= exponent + 1) {
            // 40 has the single digit "4" and exponent 1, so one zero fills the units place:
            // "40.0".
            out = digits + std::string(size_t(exponent + 1 - n), '0') + ".0";
        } else {
            // 1234.5 with exponent 3 has four digits before the point and "5" after it.
            out = digits.substr(0, size_t(exponent + 1)) + '.' + digits.substr(size_t(exponent + 1));
        }
    } else {
        out = digits.substr(0, 1);
        if (n > 1)
            out += '.' + digits.substr(1);
        out += 'e';
        out += exponent < 0 ? "-" : "+";
        // Writing the exponent anew drops the zero padding of std::to_chars: "1e-07" becomes
        // "1e-7".
        out += std::to_string(std::abs(exponent));
    }
    return QString::fromStdString(sign + out);
}

namespace {

// ASCII digits only; QChar::isDigit() would also accept digits of other scripts, which
// std::from_chars cannot read.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

std::optional<double> parseDecimal(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype intDigits = 0, fracDigits = 0;
    while (i < n && isDigit(t[i])) {
        ++i;
        ++intDigits;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && isDigit(t[i])) {
            ++i;
            ++fracDigits;
        }
    }
    // Digits on one side of the point are enough, so ".5" and "5." pass while "." and a lone sign
    // do not.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(t[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;

    std::string ascii = t.toString().toStdString();
    // std::from_chars accepts a leading minus but not a plus.
    if (!ascii.empty() && ascii.front() == '+')
        ascii.erase(0, 1);
    double value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> parseInteger(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (t[0] == u'+' || t[0] == u'-')
        ++i;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j) {
        if (!isDigit(t[j]))
            return std::nullopt;
    }
    std::string ascii = t.toString().toStdString();
    if (ascii.front() == '+')
        ascii.erase(0, 1);
    qint64 value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The grammar is already checked, so this catches overflow: 9223372036854775808 is one too
    // large and gives nothing.
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}
