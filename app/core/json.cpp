/*
 * Reads loosely typed server records without throwing on a missing key or an unexpected type. The
 * pickers look up each candidate key through entry(), convert what they find by its JSON type and,
 * when a value cannot be used, go on to the next key. jsonText and jsonNumber do the conversions
 * that do not depend on a key, while subMap and asMapList give callers copies of nested data.
 */
#include "app/core/json.h"

#include "app/core/numbertext.h"

#include <cmath>
#include <limits>

namespace {

// The result points into record, so it must not outlive it. A null entry is still returned;
// callers decide what null means.
const Json *entry(const Json &record, std::string_view key)
{
    if (!record.is_object())
        return nullptr;
    const auto it = record.find(std::string(key));
    return it == record.end() ? nullptr : &*it;
}

// A fractional value cut toward zero, when it fits in 64 bits.
std::optional<qint64> truncated(double value)
{
    // NaN and infinities must be refused here, since NaN would pass both range comparisons below
    // and reach the cast.
    if (!std::isfinite(value))
        return std::nullopt;
    const double t = std::trunc(value);
    // 2^63 is exact in double; the range is [-2^63, 2^63).
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(t);
}

} // namespace

std::optional<QString> jsonText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    // Kept apart from the signed case so that values above 2^63-1 print correctly.
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return formatNumber(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::object:
    case Json::value_t::array:
        // The replace handler substitutes invalid UTF-8; the default strict handler would throw.
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    default:
        return std::nullopt;
    }
}

Json toJson(const QString &text)
{
    return Json(text.toStdString());
}

QString jsonString(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get_ref<const std::string &>()) : QString();
}

std::optional<double> jsonNumber(const Json &value)
{
    // Integers beyond 2^53 may lose their low digits in the conversion to double.
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_number_float())
        return value.get<double>();
    return std::nullopt;
}

std::optional<QString> pickStr(const Json &record, JsonKeys keys)
{
    for (const auto key : keys) {
        const Json *v = entry(record, key);
        if (!v || v->is_null())
            continue;
        const auto text = jsonText(*v);
        // Empty text does not decide, so {"a": "", "b": "x"} with keys a, b gives "x".
        if (text && !text->isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<qint64> pickInt(const Json &record, JsonKeys keys)
{
    for (const auto key : keys) {
        const Json *v = entry(record, key);
        if (!v)
            continue;
        switch (v->type()) {
        case Json::value_t::number_integer:
            return v->get<qint64>();
        // The JSON parser stores non-negative integers as unsigned, so ordinary ids arrive here.
        // One above 2^63-1 does not fit the result; the break leaves only the switch, and the next
        // key is tried.
        case Json::value_t::number_unsigned:
            if (v->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
                return qint64(v->get<quint64>());
            break;
        case Json::value_t::number_float:
            // A fraction is dropped, not rounded: 7.9 gives 7 and -7.9 gives -7.
            if (const auto t = truncated(v->get<double>()))
                return t;
            break;
        case Json::value_t::string:
            if (const auto i = parseInteger(QString::fromStdString(v->get_ref<const std::string &>())))
                return i;
            break;
        case Json::value_t::boolean:
            // A boolean decides at once as 1 or 0, even when a later key holds a number.
            return v->get<bool>() ? 1 : 0;
        default:
            break;
        }
    }
    return std::nullopt;
}

bool pickBool(const Json &record, JsonKeys keys, bool fallback)
{
    for (const auto key : keys) {
        const Json *v = entry(record, key);
        if (!v)
            continue;
        if (v->is_boolean())
            return v->get<bool>();
        if (const auto n = jsonNumber(*v))
            return *n != 0;
        if (v->is_string()) {
            const auto &s = v->get_ref<const std::string &>();
            // Any string ends the search: "yes", "TRUE" and "" all give false, not the fallback.
            // Null, maps and lists are passed over instead.
            return s == "true" || s == "1";
        }
    }
    return fallback;
}

std::optional<double> pickDouble(const Json &record, JsonKeys keys)
{
    for (const auto key : keys) {
        const Json *v = entry(record, key);
        if (!v)
            continue;
        if (const auto n = jsonNumber(*v))
            return n;
        // Text that does not parse as a decimal leaves the loop running, so a later key can still
        // supply the number.
        if (v->is_string()) {
            if (const auto d = parseDecimal(QString::fromStdString(v->get_ref<const std::string &>())))
                return d;
        }
    }
    return std::nullopt;
}

std::vector<Json> asMapList(const Json &value)
{
    std::vector<Json> out;
    if (!value.is_array())
        return out;
    for (const auto &element : value) {
        // Elements are copied, so the result stays valid after value is gone; elements that are
        // not maps are dropped and later ones move up.
        if (element.is_object())
            out.push_back(element);
    }
    return out;
}

Json subMap(const Json &value, std::string_view key)
{
    const Json *v = entry(value, key);
    // Returns a copy, so changing it leaves value untouched, and callers can look up keys in the
    // result without a check.
    return v && v->is_object() ? *v : Json::object();
}

std::optional<qint64> createdItemId(const Json &reply)
{
    // An id that cannot be read counts as absent: {"id": null, "item": {"id": 7}} gives 7.
    if (const auto id = pickInt(reply, {"id"}))
        return id;
    return pickInt(subMap(reply, "item"), {"id"});
}

// Avoids the copy that subMap makes. The pointer lives no longer than record, and adding or
// erasing keys there can invalidate it, because ordered_json keeps its entries in a vector.
const Json *presentValue(const Json &record, const char *key)
{
    if (!record.is_object())
        return nullptr;
    const auto it = record.find(key);
    return it == record.end() || it->is_null() ? nullptr : &*it;
}
