/*
 * Reads fields out of a shopping item's JSON and turns cents into text. A flag that is missing or
 * of the wrong type counts as not set.
 */
#include "app/screens/shopping/shoppingrecords.h"

#include "app/screens/shared/plainlabel.h"

#include <QLabel>
#include <QStringBuilder>

namespace shopping {

bool isPickedUp(const Json &item)
{
    const auto it = item.find("picked_up");
    return it != item.end() && it->is_boolean() && it->get<bool>();
}

bool isPrivate(const Json &item)
{
    const auto it = item.find("share_override");
    return it != item.end() && it->is_string() && it->get<std::string>() == "dont_share";
}

qint64 idOf(const Json &item)
{
    return pickInt(item, {"id"}).value_or(0);
}

std::optional<QString> presentText(const Json &item, const char *key)
{
    auto text = pickStr(item, {key});
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

QString centsText(qint64 cents)
{
    // Negated as unsigned, since negating the lowest qint64 as signed would overflow.
    const quint64 magnitude = cents < 0 ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    const QString fraction = QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
    // The sign comes from cents, as the whole part loses it below a dollar: -50 gives 0 and "50",
    // so "-0.50". The padding turns 1205 into "12.05", not "12.5".
    return (cents < 0 ? QStringLiteral("-") : QString()) % QString::number(magnitude / 100) % QLatin1Char('.') % fraction;
}

QString money(qint64 cents)
{
    return QLatin1Char('$') % centsText(cents);
}

QLabel *mutedLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    // The theme's colour for labels stands over a palette set here: the muted tone is the role's.
    return plainLabel(text, objectName, "secondary", parent);
}

} // namespace shopping
