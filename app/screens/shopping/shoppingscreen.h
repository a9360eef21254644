#pragma once

#include "app/core/json.h"
#include "app/screens/shared/docentry.h"
#include "app/screens/shopping/shoppingcard.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDate>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ui {
class LongList;
class RecordListModel;
}

// The trip's shared get-ready list: items anyone may add, pick up (who, cost, date) and attach
// receipts to. It keeps no copy of the list: every change goes to the server, the trip is
// loaded again, and the cards are rebuilt from the new graph.
class ShoppingScreen final : public ui::Page
{
    Q_OBJECT
public:
    using Today = std::function<QDate()>;

    explicit ShoppingScreen(TripContext ctx, QWidget *parent = nullptr);

    // The day a new pick-up defaults to; the local date unless a test sets its own.
    void setToday(Today today) { m_today = std::move(today); }

    // The actions of the cards, the item menu and the add button; each completes once its
    // request and the reload after it are done (or its sheet closed without saving).
    QCoro::Task<> showItemSheet(std::optional<Json> existing);
    QCoro::Task<> showPickupSheet(Json item);
    QCoro::Task<> toggleSharing(Json item);
    QCoro::Task<> deleteItem(Json item);
    QCoro::Task<> unpick(Json item);

private:
    void rebuild();
    QWidget *card(const Json &item);

    QCoro::Task<> refresh();
    // Runs one request; on success reloads the trip, on failure shows it while still shown.
    QCoro::Task<> send(std::function<QCoro::Task<>()> request);

    TripContext m_ctx;
    Today m_today;
    ui::LongList *m_list = nullptr;
    ui::RecordListModel *m_model = nullptr;
    // The items in shown order (to pick up first, then picked up), one a row of the list.
    std::vector<Json> m_shown;
};
