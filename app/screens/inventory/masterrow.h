#pragma once

#include "app/core/packingitem.h"
#include "platform/ui/card.h"

#include <functional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QToolButton;
namespace ui {
class IconMark;
class IconMarkItem;
}
class QVBoxLayout;

// One item of the master inventory: its picture, name and second line, and either a tick box
// (choosing items for the trip) or the add, arrow, edit, remove buttons and the drag handle. A row
// is made for one kind (the mode, whether the trip has lists to add to, a photo or not) and shows
// any item of that kind: the list shows another item in it as it scrolls, so every press reads the
// item shown now.
class MasterRow final : public ui::Card
{
    Q_OBJECT

public:
    struct Kind
    {
        bool selectMode = false;
        bool canAdd = false;
        // A photo thumbnail fetches one item's photo, so a row with one shows that item only.
        qint64 photoOf = 0;
        bool operator==(const Kind &) const = default;
    };
    using PhotoFetch = std::function<QWidget *(qint64 id, QWidget *parent)>;

    static Kind kindOf(const PackingItem &item, bool selectMode, bool canAdd)
    {
        return {selectMode, canAdd, item.hasPhoto() ? item.id() : 0};
    }

    MasterRow(const Kind &kind, const PhotoFetch &photo, QWidget *parent = nullptr);

    // Everything the row shows comes from here, on a new row and on one shown again.
    void bind(const PackingItem &item, bool first, bool last, bool selected);
    const PackingItem &item() const { return m_item; }

Q_SIGNALS:
    void addPressed();
    void upPressed();
    void downPressed();
    void editPressed();
    void removePressed();
    void ticked(bool on);

protected:
    // A row the list puts aside (hidden) until it shows another item no longer goes by this one's
    // names, so that the item is found only where it is shown.
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void name(const QString &id);

    PackingItem m_item;
    // A row without a photo paints its item icon where its line keeps room for it (held by the
    // line): one widget less to make.
    ui::IconMarkItem *m_icon = nullptr;
    QVBoxLayout *m_texts = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QCheckBox *m_box = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QToolButton *m_edit = nullptr;
    QToolButton *m_remove = nullptr;
    ui::IconMark *m_handle = nullptr;
    // The arrows' looks as last drawn (0 not yet, 1 ink, 2 muted), so that a rebind draws only changes.
    int m_upLook = 0;
    int m_downLook = 0;
};
