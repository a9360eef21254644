#pragma once

#include "app/core/packingitem.h"
#include "app/screens/packing/photothumb.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;
namespace ui {
class IconMark;
class IconMarkItem;
}

// A row of a member's own packing list: the packed box, the photo, the item's lines, the privacy
// toggle, the quantity stepper and the drag handle. A row is made once for an item and then shown
// again with other items as the list scrolls; every press acts on the item the row shows now.
// Which lines a row has, and whether its name is crossed out, depend on the item (its kind); a
// row shows only items of its own kind.
class PackingItemRow final : public QWidget
{
    Q_OBJECT

public:
    // The download of an item's photo, by item id.
    using PhotoSource = std::function<PhotoThumb::Fetch(qint64 itemId)>;

    PackingItemRow(const PackingItem &item, PhotoSource photos, QWidget *parent);

    // Which of the optional parts an item's row has; rows of one kind have the same widgets.
    static int kindOf(const PackingItem &item);
    // Shows an item of the row's kind: every text, mark, state and name the row has.
    void bind(const PackingItem &item);
    const PackingItem &item() const { return m_item; }

Q_SIGNALS:
    // The box shows the server's value: a click only asks for the change.
    void packedClicked(bool wanted);
    void privacyClicked();
    void quantityStepped(int delta);
    void detailsClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PackingItem m_item;
    PhotoSource m_photos;
    int m_kind = 0;
    QCheckBox *m_check = nullptr;
    PhotoThumb *m_photo = nullptr;
    // Where a row without a photo shows the placeholder; held by the row's layout.
    ui::IconMarkItem *m_placeholder = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_stored = nullptr;
    QLabel *m_serial = nullptr;
    QLabel *m_loaned = nullptr;
    QLabel *m_private = nullptr;
    QToolButton *m_privacy = nullptr;
    QToolButton *m_minus = nullptr;
    QLabel *m_quantity = nullptr;
    ui::IconMark *m_handle = nullptr;
};
