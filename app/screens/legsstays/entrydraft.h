#pragma once

#include "app/core/json.h"
#include "app/screens/shared/pendingdocument.h"
#include "app/screens/shared/pendingemaillink.h"
#include "app/screens/trip/tripcontext.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

// What a closed leg or stay sheet hands on to its save: the entry's kind and id and the links
// and files still waiting for a new entry. It outlives the sheet, which is gone once saving
// starts.
struct EntryDraft
{
    TripContext trip;
    QString kind;
    std::optional<qint64> itemId;
    std::vector<PendingEmailLink> pendingLinks;
    std::vector<PendingDocument> pendingDocuments;
};

// Creates the entry (then sends its pending links and files, one at a time, links first) or
// updates it, and then reloads the trip. The first failure stops the remaining steps and
// passes on.
QCoro::Task<> saveEntry(EntryDraft draft, Json body);

// Whole cents for a cost box: none for an empty, unreadable, negative or non-finite amount.
std::optional<qint64> costCentsFromText(const QString &text);
// What a cost box starts with: the cents as dollars with two decimals, or empty.
QString costBoxText(const Json &record);

// The raw value of the first of the keys that is present and not null (null when none is).
Json firstPresent(const Json &record, JsonKeys keys);
