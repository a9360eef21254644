/*
 * Runs the handler on a mouse release inside the card and on Return, Enter or Space. It is called
 * unchecked, so it must not be empty.
 */
#include "app/screens/shared/tappablecard.h"

#include <QKeyEvent>
#include <QMouseEvent>

TappableCard::TappableCard(std::function<void()> onTap, QWidget *parent)
    : ui::Card(parent)
    , m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TappableCard::mouseReleaseEvent(QMouseEvent *event)
{
    ui::Card::mouseReleaseEvent(event);
    // Dragging off the card before letting go cancels the tap.
    if (rect().contains(event->position().toPoint()))
        m_onTap();
}

void TappableCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        m_onTap();
        return;
    }
    ui::Card::keyPressEvent(event);
}
