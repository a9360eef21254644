#pragma once

#include "app/core/packingitem.h"
#include "app/screens/packing/packingitemsheet.h"
#include "app/screens/shared/itemrevisions.h"
#include "app/screens/trip/tripcontext.h"

#include "platform/ui/card.h"

#include <QHash>
#include <QStringList>

#include <vector>

class QLabel;
class QModelIndex;
class QVBoxLayout;
namespace ui {
class Chip;
class LongList;
class RecordListModel;
class SwitchRow;
}

// One of the member's own packing lists: its share switch, its items by group (ticked off,
// counted up and down, reordered inside their group by dragging) and the ways to add items. The
// items are one list whose sections are the groups; a reload makes again only the rows whose
// records changed.
class MyListCard final : public ui::Card
{
    Q_OBJECT

public:
    MyListCard(TripContext ctx, Json entry, ReloadCallback reload, QWidget *parent = nullptr);

    qint64 listId() const { return m_listId; }
    // Takes a newer reply entry of the same list.
    void setEntry(Json entry);
    const std::vector<PackingItem> &items() const { return m_items; }
    // Moves an item of a group from one position in the group to another and saves the order.
    QCoro::Task<> reorderInGroup(const QString &group, int from, int to);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Takes a new list of items, keeping the revision of each whose record is unchanged.
    void takeItems(std::vector<PackingItem> items);
    void rebuild();
    QWidget *groupHeading(const QString &group) const;
    QWidget *itemRow(const PackingItem &item);
    const PackingItem *itemById(qint64 id) const;
    void put(QWidget *row, qint64 itemId, Json partial);
    QCoro::Task<> putNow(QPointer<QWidget> row, qint64 itemId, Json partial);
    QCoro::Task<> setShared(bool shared);
    QCoro::Task<> togglePrivate(QPointer<QWidget> row, PackingItem item);

    TripContext m_ctx;
    Json m_entry;
    ReloadCallback m_reload;
    qint64 m_listId = 0;
    std::vector<PackingItem> m_items;
    // Position in m_items by item id. Rows are made by key, a page of them per scroll step: each
    // finds its item at once, where a search of a long list would cost a good part of making the row.
    QHash<qint64, qsizetype> m_itemIndex;
    // The revision of each item's row in the model: a new one whenever its record changes.
    ItemRevisions m_revisions;
    QLabel *m_title = nullptr;
    ui::Chip *m_count = nullptr;
    ui::SwitchRow *m_share = nullptr;
    ui::LongList *m_list = nullptr;
    ui::RecordListModel *m_model = nullptr;
};
