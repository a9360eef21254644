#pragma once

#include "app/core/packingitem.h"

#include <QWidget>

class RowLabel;
namespace ui {
class IconMark;
}

// A row of a list another member shares: the packed mark, the item's name and one line of its
// details. Made once and shown again with other items as the list scrolls.
class SharedItemRow final : public QWidget
{
    Q_OBJECT

public:
    // Made inside the list it shows in; its texts take their look from that list's style sheet.
    SharedItemRow(const PackingItem &item, QWidget *list);

    // Shows an item: every mark and text the row has.
    void bind(const PackingItem &item);
    // Whether the row shows a packed item. Working out the style rules of the crossed-out name
    // again costs most of showing an item, so a row shows items packed as its own was.
    bool packed() const { return m_packed; }
    static bool packedOf(const PackingItem &item);

private:
    ui::IconMark *m_mark = nullptr;
    RowLabel *m_name = nullptr;
    RowLabel *m_line = nullptr;
    bool m_packed = false;
};
