#pragma once

#include "app/core/packingitem.h"

#include <QHash>

#include <vector>

// A number per item that stays while the item's record is written the same and changes when it
// changes. A list model keyed by item takes it as the row's revision, so that a reload makes again
// the rows of changed records only; an item keeps its number when it moves.
class ItemRevisions
{
public:
    // The items shown from now on, against those shown until now.
    void update(const std::vector<PackingItem> &before, const std::vector<PackingItem> &items);
    quint64 of(qint64 id) const { return m_revisions.value(id); }

private:
    QHash<qint64, quint64> m_revisions;
    quint64 m_last = 0;
};
