#pragma once

#include "app/screens/shared/emaillinkentry.h"

#include <QString>

#include <vector>

// A link typed before its entry exists; the owner posts it once the entry is saved.
class PendingEmailLink
{
public:
    PendingEmailLink(QString label, QString url);

    const QString &label() const { return m_label; }
    const QString &url() const { return m_url; }

    // The row shown for it: no id, the same label and URL, not imported, pending.
    EmailLinkEntry entry() const;
    bool isFor(const EmailLinkEntry &row) const { return row.pending && row.pendingKey == m_key; }

private:
    QString m_label;
    QString m_url;
    quint64 m_key;
};

// Drops the one pending link behind the row; false when none belongs to it.
bool removePendingEmailLink(std::vector<PendingEmailLink> &pending, const EmailLinkEntry &row);
