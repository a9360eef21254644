/*
 * Turns the scalar field types into text for the record text form, with finite doubles spelled so
 * that they still read as doubles.
 */
#include "cartobridge/messages/recordops.h"

#include <charconv>

namespace cartobridge {

std::string valueText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // The shortest round-trip form of 2.0 is "2", which would look like an integer, so it becomes
    // "2.0"; "1.5" and "1e+30" stay as they are.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string valueText(std::int64_t value)
{
    return std::to_string(value);
}

std::string valueText(bool value)
{
    return value ? "true" : "false";
}

std::string valueText(const std::string &value)
{
    return value;
}

} // namespace cartobridge
