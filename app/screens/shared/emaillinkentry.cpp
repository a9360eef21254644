/*
 * Turns a server record into a saved link: without a label it is called "Link", without a URL it
 * gets an empty text, and an import time under either key marks it imported.
 */
#include "app/screens/shared/emaillinkentry.h"

EmailLinkEntry EmailLinkEntry::fromJson(const Json &record)
{
    EmailLinkEntry entry;
    if (record.is_object()) {
        if (const auto it = record.find("id"); it != record.end())
            entry.id = *it;
    }
    entry.label = pickStr(record, {"label"}).value_or(QStringLiteral("Link"));
    entry.url = pickStr(record, {"url"}).value_or(QString());
    entry.imported = pickStr(record, {"imported_at", "importedAt"}).has_value();
    return entry;
}
