#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QHash>
#include <QPointer>

#include <optional>

class MyListCard;
namespace ui {
class LoadSwitch;
class ScrollColumn;
}

// The member's own packing lists for one trip, and below them the lists other members share.
// Everything comes from one packing request, loaded again after each change.
class PackingScreen final : public ui::Page
{
public:
    explicit PackingScreen(TripContext ctx, QWidget *parent = nullptr);

    QCoro::Task<> load();


private:
    void rebuild();
    QCoro::Task<> openMasterInventory();

    TripContext m_ctx;
    std::optional<Json> m_reply;
    bool m_loading = true;
    std::optional<QString> m_error;
    ui::LoadSwitch *m_loader = nullptr;
    ui::ScrollColumn *m_column = nullptr;
    // Own-list cards by list id, kept across reloads so each keeps its shown order.
    QHash<qint64, QPointer<MyListCard>> m_cards;
};
