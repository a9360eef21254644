/*
 * Reads a server record into a saved entry; pending and pendingKey keep their defaults.
 */
#include "app/screens/shared/docentry.h"

DocEntry DocEntry::fromJson(const Json &record)
{
    DocEntry entry;
    if (record.is_object()) {
        // Without the key, id stays null.
        if (const auto it = record.find("id"); it != record.end())
            entry.id = *it;
    }
    entry.name = pickStr(record, {"name"}).value_or(QStringLiteral("Document"));
    entry.sizeBytes = pickInt(record, {"size_bytes", "sizeBytes"});
    return entry;
}
