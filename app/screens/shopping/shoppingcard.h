#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/card.h"

#include <functional>

class QAction;
class QLabel;
class UploadBox;

// An item of the shopping list: its bag, name and quantity, the "Only me" chip and the item menu;
// the details line; who picked it up with the pick-up buttons, or the button to pick it up; and
// its receipts. The list hands a card it made before an item of the same shape scrolling into
// view, so all the card shows and what its buttons and menu act on come from setItem.
class ShoppingCard final : public ui::Card
{
public:
    // Which parts an item has; a card has widgets for exactly these.
    struct Shape
    {
        bool picked = false;
        bool onlyMe = false;
        bool details = false;
        bool operator==(const Shape &) const = default;
    };
    struct Actions
    {
        std::function<void(const Json &item)> pickUp;
        std::function<void(const Json &item)> unpick;
        std::function<void(const Json &item)> edit;
        std::function<void(const Json &item)> toggleSharing;
        std::function<void(const Json &item)> remove;
    };

    static Shape shapeOf(const Json &item, const TripContext &ctx);

    ShoppingCard(const Shape &shape, const TripContext &ctx, Actions actions, QWidget *parent);

    // Whether its receipts box is busy with a file of the item it shows.
    bool isBusy() const;
    void setItem(const Json &item);

private:
    TripContext m_ctx;
    Actions m_actions;
    Json m_item;
    QLabel *m_title = nullptr;
    QLabel *m_details = nullptr;
    QLabel *m_pickupBox = nullptr;
    QAction *m_share = nullptr;
    UploadBox *m_receipts = nullptr;
};
