/*
 * Lets the user drag a row by its handle: a left press picks the row, and the release works out
 * its new position and reports it. The rows shown here do not change order, so the owner has to
 * show the new one.
 */
#include "app/screens/packing/grouprows.h"

#include <QMouseEvent>
#include <QVBoxLayout>

GroupRows::GroupRows(Moved moved, QWidget *parent)
    : QWidget(parent)
    , m_moved(std::move(moved))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void GroupRows::addRow(QWidget *row, QWidget *handle)
{
    // The handle remembers its row's index, which stays right because rows are only ever appended.
    handle->setProperty("groupRow", int(m_rows.size()));
    handle->setCursor(Qt::OpenHandCursor);
    handle->installEventFilter(this);
    m_rows.append(row);
    m_column->addWidget(row);
}

int GroupRows::count() const
{
    return int(m_rows.size());
}

// Counts the other rows whose middle lies above y. With three rows 40 high and row 0 dragged, y =
// 70 is past row 1 only and gives 1.
int GroupRows::positionAt(int y) const
{
    int position = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (i == m_dragging)
            continue;
        if (y > m_rows[i]->geometry().center().y())
            ++position;
    }
    return std::min(position, int(m_rows.size()) - 1);
}

bool GroupRows::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QWidget *>(watched);
    if (!handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_dragging = handle->property("groupRow").toInt();
            handle->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging >= 0) {
            const int from = m_dragging;
            const QPoint local = mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            const int to = positionAt(local.y());
            // Cleared only after positionAt, which leaves the dragged row out of its count.
            m_dragging = -1;
            handle->setCursor(Qt::OpenHandCursor);
            if (to != from && m_moved)
                m_moved(from, to);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}
