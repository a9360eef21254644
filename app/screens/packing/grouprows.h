#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

// The rows of one group, reordered by dragging a row's handle: on release the row moves to the
// place under the pointer, and the owner hears (old position, new position).
class GroupRows final : public QWidget
{
public:
    using Moved = std::function<void(int from, int to)>;
    explicit GroupRows(Moved moved, QWidget *parent = nullptr);

    void addRow(QWidget *row, QWidget *handle);
    int count() const;
    // The position a row dropped at this local height takes.
    int positionAt(int y) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Moved m_moved;
    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_rows;
    int m_dragging = -1;
};
