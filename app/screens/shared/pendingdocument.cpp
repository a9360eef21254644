/*
 * Gives each held file a key from a process-wide counter, copies it into the row that entry()
 * builds, and finds the file again by that key. Two files with the same name therefore stay apart
 * when one is removed.
 */
#include "app/screens/shared/pendingdocument.h"

#include <algorithm>
#include <atomic>

namespace {
quint64 nextPendingKey()
{
    static std::atomic<quint64> last{0};
    // Counts up before returning, so the first key is 1.
    return ++last;
}
} // namespace

PendingDocument::PendingDocument(QString name, QByteArray bytes, std::optional<QString> mime)
    : m_name(std::move(name))
    , m_bytes(std::move(bytes))
    , m_mime(std::move(mime))
    , m_key(nextPendingKey())
{
}

DocEntry PendingDocument::entry() const
{
    DocEntry row;
    row.name = m_name;
    row.pending = true;
    row.pendingKey = m_key;
    return row;
}

bool removePendingDocument(std::vector<PendingDocument> &pending, const DocEntry &row)
{
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [&](const PendingDocument &doc) { return doc.isFor(row); });
    if (it == pending.end())
        return false;
    pending.erase(it);
    return true;
}
