/*
 * Chooses display wording for record codes and the default for sharing sections. Both label
 * functions read the code through pickStr, match it exactly and case-sensitively, and have
 * separate answers for custom, missing and unknown codes.
 */
#include "app/core/labels.h"

QString lodgingTypeLabel(const Json &stay)
{
    const QString t = pickStr(stay, {"lodging_type", "lodgingType"}).value_or(QString());
    if (t == u"rental")
        return QStringLiteral("Short-term rental");
    if (t == u"hotel")
        return QStringLiteral("Hotel");
    if (t == u"family")
        return QStringLiteral("Staying with family");
    if (t == u"friends")
        return QStringLiteral("Staying with friends");
    // The user's own wording replaces the code; absent or empty wording falls back to "Other".
    if (t == u"other")
        return pickStr(stay, {"custom_type", "customType"}).value_or(QStringLiteral("Other"));
    if (t.isEmpty())
        return QStringLiteral("Lodging");
    // An unknown code is shown exactly as it came.
    return t;
}

QString travelKindLabel(const Json &leg)
{
    const QString m = pickStr(leg, {"mode", "kind"}).value_or(QString());
    if (m == u"flight")
        return QStringLiteral("Flight");
    if (m == u"train")
        return QStringLiteral("Train");
    if (m == u"bus")
        return QStringLiteral("Bus");
    if (m == u"custom")
        return pickStr(leg, {"custom_mode", "customMode"}).value_or(QStringLiteral("Custom"));
    if (m.isEmpty())
        return QStringLiteral("Travel");
    // An unknown mode gets only its first letter raised: "ferry" shows as "Ferry".
    return m.left(1).toUpper() + m.mid(1);
}

bool defaultSharedFor(const QString &section)
{
    // Unrecognised section names also count as shared, so a new section that must start private
    // has to be excluded here.
    return section != u"inventory";
}
