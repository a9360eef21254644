#pragma once

#include "app/core/packingitem.h"
#include "app/screens/shared/itemrevisions.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QList>
#include <QSet>

#include <optional>
#include <vector>

class MasterRow;
class QLabel;
class QPushButton;
class QToolButton;
class Session;
namespace ui {
class LoadSwitch;
class LongList;
class RecordListModel;
}

// The signed-in user's master inventory: everything they own and pack, in an order they arrange,
// from which items are copied into one of their packing lists of the current trip. Closes with
// true after a copy of the selection.
class MasterInventoryScreen final : public ui::Page
{
public:
    struct TargetList
    {
        qint64 id = 0;
        QString name;
    };

    MasterInventoryScreen(Session &session, TripContext ctx, QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> loadTripLists();
    const std::vector<PackingItem> &items() const { return m_items; }
    bool inSelectMode() const { return m_selectMode; }

    // Reordering: by drag (positions before and after the move) and by the arrows.
    QCoro::Task<> onReorder(int from, int to);
    QCoro::Task<> move(qint64 itemId, int step);


private:
    void rebuild();
    // Takes a load's items: an item whose record is the same as on the last load keeps its
    // revision, any other gets a new one.
    void takeItems(std::vector<PackingItem> items);
    // Moves an item to another place; its revision goes with it.
    void moveItem(int from, int to);
    void updateChrome();
    void showPart(QWidget *part, bool shown);
    QWidget *rowFor(int position);
    // What a row shows, on a row made for the item and on one of its kind that showed another.
    void showRow(MasterRow *row, int position);
    QWidget *introFor(bool selectMode, bool empty) const;
    // A drag has already moved the row in the list's model; the items follow and the order is saved.
    void onDragged(int from, int to);
    QString tripName() const;
    void setSelectMode(bool on);
    QCoro::Task<> persistOrder();
    QCoro::Task<> remove(PackingItem item);
    QCoro::Task<std::optional<TargetList>> pickTargetList();
    QCoro::Task<> quickAdd(PackingItem item);
    QCoro::Task<> addSelected();

    Session *m_session;
    TripContext m_ctx;
    std::vector<PackingItem> m_items;
    // Each item's revision: a new number whenever a load brings a record that differs from the one
    // shown, so that telling the rows that changed reads no record.
    ItemRevisions m_revisions;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<TargetList> m_targets;
    bool m_selectMode = false;
    QSet<qint64> m_selection;
    // What the introduction above the rows was made for: select mode and whether the list is empty.
    std::optional<std::pair<bool, bool>> m_introFor;

    ui::LoadSwitch *m_loader = nullptr;
    ui::RecordListModel *m_model = nullptr;
    ui::LongList *m_list = nullptr;
    QToolButton *m_selectAction = nullptr;
    QToolButton *m_cancelAction = nullptr;
    QPushButton *m_fab = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_addSelected = nullptr;
};

// The second line of a master row: detail, storage, serial and borrower, those that have text.
QString masterSubtitleOf(const PackingItem &item);
