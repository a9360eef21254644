/*
 * Holds the fixed list of sections and turns the server's differing forms of sharing settings into
 * one map from section key to on or off. readSharingSwitches() picks a source, passes each value
 * through sharedValue(), and then fills the gaps with defaults, so callers find every listed
 * section in the result.
 */
#include "app/screens/sharing/sharingsections.h"

#include "app/core/labels.h"

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const QList<SharingSection> &sharingSections()
{
    static const QList<SharingSection> sections = {
        {"itinerary_calendar", QStringLiteral("Itinerary & Calendar"), {}},
        {"activities", QStringLiteral("Activities"), {}},
        {"stays_bookings", QStringLiteral("Stays & Bookings"), {}},
        {"flights_legs", QStringLiteral("Flights & Travel legs"), {}},
        {"expenses_budget", QStringLiteral("Expenses & Budget"), {}},
        {"documents_attachments", QStringLiteral("Documents & Attachments"), {}},
        {"ideas", QStringLiteral("Ideas"), {}},
        {"photos", QStringLiteral("Photos"), {}},
        {"inventory", QStringLiteral("Inventory (packing)"), QStringLiteral("Private by default")},
    };
    return sections;
}

// For example, true and 2 give on, 0 gives off, and a null pointer or an object falls through to
// the default.
bool sharedValue(const Json *value, const QString &section)
{
    if (value) {
        if (value->is_boolean())
            return value->get<bool>();
        if (const auto number = jsonNumber(*value))
            return *number != 0.0;
    }
    return defaultSharedFor(section);
}

QMap<QString, bool> defaultSharingSwitches()
{
    QMap<QString, bool> switches;
    for (const SharingSection &section : sharingSections()) {
        const QString key = QString::fromLatin1(section.key);
        switches.insert(key, defaultSharedFor(key));
    }
    return switches;
}

QMap<QString, bool> readSharingSwitches(const Json &reply, const Json &graphPreferences)
{
    QMap<QString, bool> switches;
    const Json *list = presentValue(reply, "preferences");
    if (!list)
        list = presentValue(reply, "my_sharing_preferences");
    if (!list && !graphPreferences.is_null())
        list = &graphPreferences;

    // A source that was chosen but is no array is not replaced by the next one; control goes to
    // the reply's top-level keys instead.
    if (list && list->is_array()) {
        // Later records for a section override earlier ones.
        for (const Json &record : *list) {
            if (!record.is_object())
                continue;
            const auto section = pickStr(record, {"section"});
            if (!section)
                continue;
            const auto shared = record.find("shared");
            // A record without "shared" still counts: it sets the section to its default, even
            // over an earlier record that gave a value.
            switches.insert(*section, sharedValue(shared == record.end() ? nullptr : &*shared, *section));
        }
    } else if (reply.is_object()) {
        // Only without a list do the reply's own top-level keys count.
        for (const SharingSection &section : sharingSections()) {
            const auto it = reply.find(section.key);
            if (it != reply.end())
                switches.insert(QString::fromLatin1(section.key), sharedValue(&*it, QString::fromLatin1(section.key)));
        }
    }

    // With no list anywhere and a reply of only "photos": false, photos is off and the other eight
    // sections get their defaults here.
    for (const SharingSection &section : sharingSections()) {
        const QString key = QString::fromLatin1(section.key);
        if (!switches.contains(key))
            switches.insert(key, defaultSharedFor(key));
    }
    return switches;
}
