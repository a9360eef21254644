/*
 * Turns loosely typed JSON health records into display text, so that a missing, null or wrongly
 * shaped value becomes a fallback instead of an error. Two lookups carry most of the work: one
 * accepts whatever value is present, the other also rejects blank text. The one-line summaries and
 * the multi-line medical ID block are built on them, and which lookup a field uses decides whether
 * an empty string still shows. The functions keep no state between calls.
 */
#include "app/screens/health/healthtext.h"

#include <QStringList>

namespace health {

namespace {

const QString kNoneListed = QStringLiteral("None listed");

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

// Non-string values come back as their JSON text, so 5 gives "5" and true gives "true". An empty
// string counts as present.
std::optional<QString> valueText(const Json &record, std::string_view key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    // Strings are taken out directly because dump() would add quotes and escapes.
    if (it->is_string())
        return fromStd(it->get<std::string>());
    return fromStd(it->dump());
}

std::optional<QString> filledText(const Json &record, std::string_view key)
{
    std::optional<QString> text = valueText(record, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // Trimming serves only the blank test; the text is returned with its original spacing.
    return text;
}

// Absent and null keys leave no separator behind, but an empty string keeps its place: "" and "x"
// give " · x".
QString joinedParts(const Json &record, std::initializer_list<std::string_view> keys)
{
    QStringList parts;
    for (std::string_view key : keys) {
        if (std::optional<QString> text = valueText(record, key))
            parts.append(*text);
    }
    return parts.join(QStringLiteral(" · "));
}

bool isTrue(const Json &record, std::string_view key)
{
    if (!record.is_object())
        return false;
    const auto it = record.find(key);
    // The type test must precede get<bool>(), which throws on other types. The number 1 and the
    // string "true" both count as false.
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

QString doctorLine(const Json &profile)
{
    QStringList parts;
    if (std::optional<QString> name = filledText(profile, "doctor_name"))
        parts.append(*name);
    if (std::optional<QString> phone = filledText(profile, "doctor_phone"))
        parts.append(*phone);
    // NOTE: a value that itself reads "None listed" is dropped like an empty one.
    parts.removeAll(kNoneListed);
    return parts.isEmpty() ? kNoneListed : parts.join(QStringLiteral(" — "));
}

QString insuranceLine(const Json &profile)
{
    QStringList parts;
    if (std::optional<QString> provider = filledText(profile, "insurance_provider"))
        parts.append(*provider);
    if (std::optional<QString> id = valueText(profile, "insurance_member_id"))
        parts.append(QStringLiteral("Member ID ") + *id);
    if (std::optional<QString> group = valueText(profile, "insurance_group"))
        parts.append(QStringLiteral("Group ") + *group);
    // Matches whole entries, so with the prefixes added above only the provider can be dropped
    // here.
    parts.removeAll(kNoneListed);
    return parts.isEmpty() ? kNoneListed : parts.join(QStringLiteral(" · "));
}

Json mapOf(const Json &reply, std::string_view key)
{
    if (reply.is_object()) {
        const auto it = reply.find(key);
        if (it != reply.end() && it->is_object())
            return *it;
    }
    // An empty object lets callers look up keys without a check of their own; each lookup then
    // takes its fallback.
    return Json::object();
}

QString medicalIdCopyBlock(const Json &reply)
{
    const Json profile = mapOf(reply, "profile");
    const QString dash = QStringLiteral("—");
    QStringList lines;
    lines.append(QStringLiteral("Allergies: ") + filledText(profile, "allergies").value_or(dash));
    lines.append(QStringLiteral("Medical conditions: ") + filledText(profile, "health_history").value_or(dash));
    lines.append(QStringLiteral("Medications:"));
    // The contains() test is needed because operator[] on a const object requires the key to
    // exist.
    for (const Json &medication : asMapList(reply.is_object() && reply.contains("medications") ? reply["medications"] : Json())) {
        if (isPrivate(medication))
            continue;
        QStringList parts;
        for (const char *key : {"name", "dose", "schedule"}) {
            const auto it = medication.find(key);
            // Only strings are listed, so a numeric dose is left out rather than converted.
            if (it != medication.end() && it->is_string())
                parts.append(fromStd(it->get<std::string>()));
        }
        lines.append(QStringLiteral(" - ") + parts.join(QStringLiteral(" — ")));
    }
    lines.append(QStringLiteral("Emergency contacts:"));
    for (const Json &contact : asMapList(reply.is_object() && reply.contains("contacts") ? reply["contacts"] : Json())) {
        // Punctuation is fixed: a contact with no relation reads " - Ana (): 555".
        lines.append(QStringLiteral(" - ") + valueText(contact, "name").value_or(QString()) + QStringLiteral(" (")
                     + valueText(contact, "relation").value_or(QString()) + QStringLiteral("): ")
                     + valueText(contact, "phone").value_or(QString()));
    }
    lines.append(QStringLiteral("Primary doctor: ") + filledText(profile, "doctor_name").value_or(dash));
    return lines.join(u'\n');
}

} // namespace health
