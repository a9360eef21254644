/*
 * Serves an ordered list of keyed rows to a view. setRows() compares the new rows with the old and
 * reports either a reset or runs of changed rows, while moveRows() shifts one row in place. The
 * lookups and data() read the same m_rows, by position or by a linear search for the key.
 */
#include "platform/ui/recordlistmodel.h"

namespace ui {

RecordListModel::RecordListModel(QObject *parent) : QAbstractListModel(parent) {}

void RecordListModel::setRows(QList<Row> rows)
{
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows[i].key == m_rows[i].key;
    if (!sameKeys) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Report each run of changed rows once, so that the list makes only those rows again.
    qsizetype i = 0;
    while (i < rows.size()) {
        if (rows[i] == m_rows[i]) {
            ++i;
            continue;
        }
        // If rows 1, 2 and 4 differ, this reports 1 to 2 and then 4 alone.
        const qsizetype first = i;
        while (i < rows.size() && !(rows[i] == m_rows[i])) {
            m_rows[i] = rows[i];
            ++i;
        }
        Q_EMIT dataChanged(index(int(first)), index(int(i - 1)));
    }
}

QList<qint64> RecordListModel::keys() const
{
    QList<qint64> out;
    out.reserve(m_rows.size());
    for (const Row &row : m_rows)
        out.append(row.key);
    return out;
}

qint64 RecordListModel::keyAt(int row) const
{
    // Out of range gives 0, which is also a Row's default key.
    return row >= 0 && row < m_rows.size() ? m_rows[row].key : 0;
}

int RecordListModel::rowOfKey(qint64 key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].key == key)
            return int(i);
    }
    return -1;
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case KeyRole:
        return row.key;
    case SectionRole:
        return row.section;
    case RevisionRole:
        return row.revision;
    default:
        return {};
    }
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the list itself: drops are taken between rows, not onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    return {{KeyRole, "key"}, {SectionRole, "section"}, {RevisionRole, "revision"}};
}

bool RecordListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                               const QModelIndex &destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1)
        return false;
    const int size = int(m_rows.size());
    if (sourceRow < 0 || sourceRow >= size || destinationChild < 0 || destinationChild > size)
        return false;
    // Where the row lands once it is taken out of its old place.
    const int target = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    // The row now at the target decides the section: with sections X, X, Y, moving row 0 to 2
    // gives target 1, still in X. A drop right before or after the row itself changes nothing and
    // is refused.
    if (target == sourceRow || m_rows[target].section != m_rows[sourceRow].section)
        return false;
    // beginMoveRows() counts the destination with the row still in its old place, m_rows.move()
    // with it taken out: moving row 0 of 3 to the end passes 3 here and 2 there.
    if (!beginMoveRows(QModelIndex(), sourceRow, sourceRow, QModelIndex(), destinationChild))
        return false;
    m_rows.move(sourceRow, target);
    endMoveRows();
    return true;
}

} // namespace ui
