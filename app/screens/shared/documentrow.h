#pragma once

#include "app/screens/shared/docentry.h"
#include "app/screens/shared/uploadbox.h"

#include <QWidget>

#include <memory>

class ElidedLabel;
class QLabel;
class QMenu;
class QToolButton;
namespace ui {
class IconMarkItem;
}

// One file of an upload box: its icon, name and size line, and its Open, Move and Remove buttons.
// A row is made for one kind (whether it has Open and Move) and shows any file of that kind: the
// box shows another file in it as the list scrolls, so every press reads the file shown now.
class DocumentRow final : public QWidget
{
    Q_OBJECT

public:
    DocumentRow(bool withOpen, bool withMove, QWidget *parent = nullptr);
    ~DocumentRow() override;

    // Whether a row of this kind shows the file: Open and Move are for saved files only.
    static bool hasOpen(bool canOpen, const DocEntry &entry) { return canOpen && !entry.pending; }
    static bool hasMove(bool canMove, const DocEntry &entry) { return canMove && !entry.pending; }
    // The line under the name: a pending note and the size, those there are; empty for neither.
    static QString subtitleOf(const DocEntry &entry);

    // Everything the row shows comes from here, on a new row and on one shown again.
    void bind(const DocEntry &entry, bool enabled);
    // The Move menu, one entry per target; kept while the targets stay the same.
    void setMoveTargets(const QList<UploadBox::MoveTarget> &targets, quint64 revision);
    const DocEntry &entry() const { return m_entry; }
    bool hasOpenButton() const { return m_open != nullptr; }
    bool hasMoveButton() const { return m_move != nullptr; }
    // Brings the Move menu's entries up to the targets given last; the menu does so as it opens.
    void showMoveTargets();

Q_SIGNALS:
    void openPressed();
    void removePressed();
    void movePicked(const QString &target);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DocEntry m_entry;
    quint64 m_targetsRevision = 0;
    // What the Move menu's entries show, one target an entry.
    QList<UploadBox::MoveTarget> m_targets;
    // The targets given last, which the menu shows once it opens.
    QList<UploadBox::MoveTarget> m_wanted;
    bool m_menuStale = false;
    // The file icon, painted by the row in the room its layout keeps for it; held by the layout.
    ui::IconMarkItem *m_icon = nullptr;
    ElidedLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_open = nullptr;
    QToolButton *m_move = nullptr;
    // The Move button's menu: a window of its own, so not a child of the row (see the constructor).
    std::unique_ptr<QMenu> m_moveMenu;
    QToolButton *m_remove = nullptr;
};
