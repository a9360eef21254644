/*
 * Sends an entry to the server and converts the values its sheet edits. A draft with an id goes
 * out as one update; without one, the create reply has to supply the id that the pending links and
 * documents attach to. Both paths end in a reload of the trip, which brings the change to the
 * screens.
 */
#include "app/screens/legsstays/entrydraft.h"

#include "app/core/apiclient.h"
#include "app/core/money.h"
#include "app/core/numbertext.h"
#include "app/screens/shared/unsentattachments.h"

#include <cmath>

// Draft and body are taken by value so the coroutine owns them across each co_await, after the
// sheet they came from is gone.
QCoro::Task<> saveEntry(EntryDraft draft, Json body)
{
    ApiClient &api = draft.trip.api();
    const qint64 tripId = draft.trip.tripId();
    if (draft.itemId) {
        co_await api.updateItem(tripId, draft.kind, *draft.itemId, std::move(body));
    } else {
        const Json reply = co_await api.createItem(tripId, draft.kind, std::move(body));
        const auto newId = createdItemId(reply);
        // A reply without an id matters only when something is waiting for it; with nothing
        // pending, the code falls through to the normal reload.
        if (!newId && (!draft.pendingLinks.empty() || !draft.pendingDocuments.empty())) {
            // The entry exists but cannot be named: show it, then say what was not attached.
            co_await draft.trip.reload();
            throw UnsentAttachments(draft.pendingLinks, draft.pendingDocuments);
        }
        if (newId) {
            for (const PendingEmailLink &link : draft.pendingLinks)
                co_await api.addEmailLink(tripId, draft.kind, *newId, link.label(), link.url());
            for (const PendingDocument &doc : draft.pendingDocuments) {
                const QByteArray base64 = doc.bytes().toBase64();
                const QString mime = doc.mime().value_or(QString());
                co_await api.uploadDocument(tripId, draft.kind, *newId, doc.name(), base64, mime);
            }
        }
    }
    co_await draft.trip.reload();
}

std::optional<qint64> costCentsFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto value = parseDecimal(trimmed);
    // The parsed number only screens the input. The cents are worked out from the text itself, not
    // from this double.
    if (!value || !std::isfinite(*value) || *value < 0)
        return std::nullopt;
    return dollarsToCents(trimmed);
}

QString costBoxText(const Json &record)
{
    const auto cents = pickInt(record, {"cost_cents", "costCents"});
    if (!cents)
        return QString();
    // 12345 cents gives "123.45" and 5 cents gives "0.05".
    return QString::number(double(*cents) / 100.0, 'f', 2);
}

Json firstPresent(const Json &record, JsonKeys keys)
{
    if (!record.is_object())
        return Json();
    for (const std::string_view key : keys) {
        const auto it = record.find(std::string(key));
        // A null counts as missing, so a record with a null "check_in" and a filled "checkIn"
        // yields the second.
        if (it != record.end() && !it->is_null())
            return *it;
    }
    return Json();
}
