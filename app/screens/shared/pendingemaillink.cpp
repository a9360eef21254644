/*
 * Ties a held link to the row shown for it by a counter key rather than by label or URL, so that
 * removing one of two identical links leaves the other.
 */
#include "app/screens/shared/pendingemaillink.h"

#include <algorithm>
#include <atomic>

namespace {
// This counter is separate from the one for documents: a link and a document may both hold key 1.
quint64 nextPendingKey()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

PendingEmailLink::PendingEmailLink(QString label, QString url)
    : m_label(std::move(label))
    , m_url(std::move(url))
    , m_key(nextPendingKey())
{
}

EmailLinkEntry PendingEmailLink::entry() const
{
    EmailLinkEntry row;
    row.label = m_label;
    row.url = m_url;
    row.pending = true;
    row.pendingKey = m_key;
    return row;
}

bool removePendingEmailLink(std::vector<PendingEmailLink> &pending, const EmailLinkEntry &row)
{
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [&](const PendingEmailLink &link) { return link.isFor(row); });
    if (it == pending.end())
        return false;
    pending.erase(it);
    return true;
}
