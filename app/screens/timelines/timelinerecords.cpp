/*
 * Reads fields out of JSON records that may lack them or hold another type, and answers with a
 * fallback instead of throwing.
 */
#include "app/screens/timelines/timelinerecords.h"

#include "app/core/money.h"

#include <QLocale>

#include <cmath>

namespace timelines {

bool isSet(const Json &record, const char *key)
{
    if (!record.is_object())
        return false;
    const auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> textOf(const Json &record, const char *key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    return jsonText(*it);
}

QStringList asStringList(const Json &value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    // An element without a text form becomes an empty string, so the result keeps the length and
    // positions of the input.
    for (const Json &element : value)
        out.append(jsonText(element).value_or(QString()));
    return out;
}

QString amountText(const Json &record)
{
    double cents = 0;
    if (record.is_object()) {
        const auto it = record.find("amount_cents");
        if (it != record.end())
            cents = jsonNumber(*it).value_or(0.0);
    }
    if (!std::isfinite(cents))
        cents = 0;
    // The fraction of a cent is cut before dividing: 1299.9 becomes 1299 and then "12.99", where
    // dividing first would round to "13.00".
    return QString::number(std::trunc(cents) / 100.0, 'f', 2);
}

std::optional<qint64> centsFromText(const QString &text)
{
    return readAmount(text).cents;
}

} // namespace timelines
