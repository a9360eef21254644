#pragma once

#include "platform/ui/longlist.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>

namespace ui {

// The rows of a long list as keys in their shown order, each with the section it sits in and a
// revision (any bytes that change whenever what the row shows changes). The screen keeps its
// records by key and makes each row's widget from them; the list only learns which rows exist,
// which moved and which must be made again.
class RecordListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        SectionRole = LongList::SectionRole,
        RevisionRole,
    };

    struct Row
    {
        qint64 key = 0;
        QString section;
        QByteArray revision;
        bool operator==(const Row &) const = default;
    };

    explicit RecordListModel(QObject *parent = nullptr);

    // Takes a new set of rows. The same keys in the same order only report the rows whose section
    // or revision differs as changed; anything else resets the model.
    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    QList<qint64> keys() const;
    qint64 keyAt(int row) const;
    // -1 when no row has this key.
    int rowOfKey(qint64 key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;
    // One row at a time, and only inside its own section.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;

private:
    QList<Row> m_rows;
};

} // namespace ui
