#pragma once

#include "app/core/packingitem.h"

#include <QWidget>

class QLabel;
namespace ui {
class IconMarkItem;
}

// A row of a list another member shares: the packed mark, the item's name and one line of its
// details. Made once and shown again with other items as the list scrolls.
class SharedItemRow final : public QWidget
{
    Q_OBJECT

public:
    // Its texts take their look from the theme, by their names, once it is in the list it shows in.
    SharedItemRow(const PackingItem &item, QWidget *list);

    // Shows an item: every mark and text the row has.
    void bind(const PackingItem &item);
    // Whether a row shows the item packed: rows of packed and unpacked items are of two kinds.
    static bool packedOf(const PackingItem &item);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Held by the row's layout.
    ui::IconMarkItem *m_mark = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_line = nullptr;
};
