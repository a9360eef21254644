#pragma once

#include "app/core/json.h"
#include "platform/ui/card.h"

#include <QPixmap>

class QLabel;
namespace ui {
class IconMarkItem;
}

// One card of the address book: a member's shared card or someone met on the trip, with its
// avatar, name, lines and the menu to save it or give it a photo. The book shows one entry after
// another in the same card as its list scrolls, so the menu's actions read the entry shown now.
class ContactCard final : public ui::Card
{
    Q_OBJECT

public:
    explicit ContactCard(QWidget *parent = nullptr);

    // Everything the card shows comes from here, on a new card and on one shown again.
    void bind(const Json &entry, int index);
    const Json &entry() const { return m_entry; }

Q_SIGNALS:
    void saveToPhonePicked();
    void photoPicked();

protected:
    // A card the list puts aside (hidden) until it shows another entry no longer goes by this
    // entry's name, so that the entry is found only where it is shown.
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Json m_entry;
    // The avatar, a round badge of the entry's kind with its icon, is painted by the card in the
    // room its row keeps for it: one widget less to make and style per card.
    ui::IconMarkItem *m_avatar = nullptr;
    bool m_member = false;
    QPixmap m_avatarIcon;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};
