#pragma once

#include "app/core/packingitem.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QList>
#include <QSet>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class Session;
namespace ui {
class LoadSwitch;
class ScrollColumn;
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
    void buildMore();
    void buildMoreWhenNearTheEnd();
    void updateChrome();
    QWidget *rowFor(int position);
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
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<TargetList> m_targets;
    bool m_selectMode = false;
    QSet<qint64> m_selection;
    // Rows are made as the list is scrolled towards its end, so a long inventory opens at once.
    int m_built = 0;
    bool m_tailAdded = true;

    ui::LoadSwitch *m_loader = nullptr;
    ui::ScrollColumn *m_column = nullptr;
    QToolButton *m_selectAction = nullptr;
    QToolButton *m_cancelAction = nullptr;
    QPushButton *m_fab = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_addSelected = nullptr;
};

// The second line of a master row: detail, storage, serial and borrower, those that have text.
QString masterSubtitleOf(const PackingItem &item);
