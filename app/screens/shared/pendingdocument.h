#pragma once

#include "app/screens/shared/docentry.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A file chosen for an entry that has no id yet; the owner uploads it once the entry is saved.
class PendingDocument
{
public:
    PendingDocument(QString name, QByteArray bytes, std::optional<QString> mime);

    const QString &name() const { return m_name; }
    const QByteArray &bytes() const { return m_bytes; }
    const std::optional<QString> &mime() const { return m_mime; }

    // The row shown for it: its name, pending, no id and no size.
    DocEntry entry() const;
    // Whether the row was made by this pending document (and by no other).
    bool isFor(const DocEntry &row) const { return row.pending && row.pendingKey == m_key; }

private:
    QString m_name;
    QByteArray m_bytes;
    std::optional<QString> m_mime;
    quint64 m_key;
};

// Drops the one pending document behind the row; false when none belongs to it.
bool removePendingDocument(std::vector<PendingDocument> &pending, const DocEntry &row);
