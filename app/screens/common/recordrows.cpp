/*
 * Turns records into rows keyed from 1, each carrying its record's serialized JSON, which differs
 * when a field does.
 */
#include "app/screens/common/recordrows.h"

QList<ui::RecordListModel::Row> recordRows(const std::vector<Json> &records)
{
    QList<ui::RecordListModel::Row> rows;
    rows.reserve(qsizetype(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        rows.append({qint64(i) + 1, QString(), QByteArray::fromStdString(records[i].dump())});
    return rows;
}
