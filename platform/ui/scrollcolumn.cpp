/*
 * Nests two widgets in the scroll area. The outer one follows the viewport's width, and the side
 * margins of its layout centre the inner one, whose own layout holds the added widgets. centre()
 * works those margins out again on each resize and whenever the maximum width changes.
 */
#include "platform/ui/scrollcolumn.h"

#include "platform/ui/listscrollbar.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace ui {

ScrollColumn::ScrollColumn(QWidget *parent) : QScrollArea(parent)
{
    // Lets the scroll area stretch the outer widget to the viewport; without it the margins set by
    // centre() would not match the visible width.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBar(new ListScrollBar);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("scrollColumnViewport"));
    m_centre = new QVBoxLayout(outer);
    m_centre->setContentsMargins(0, 0, 0, 0);
    m_inner = new QWidget(outer);
    m_inner->setObjectName(QStringLiteral("scrollColumnContent"));
    m_centre->addWidget(m_inner);
    m_column = new QVBoxLayout(m_inner);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    setWidget(outer);
}

void ScrollColumn::addWidget(QWidget *widget, Qt::Alignment alignment)
{
    m_column->addWidget(widget, 0, alignment);
}

void ScrollColumn::addSpacing(int size)
{
    m_column->addSpacing(size);
}

void ScrollColumn::addStretch(int stretch)
{
    m_column->addStretch(stretch);
}

void ScrollColumn::setPadding(int padding)
{
    m_column->setContentsMargins(padding, padding, padding, padding);
}

void ScrollColumn::setSpacing(int spacing)
{
    m_column->setSpacing(spacing);
}

void ScrollColumn::setMaximumContentWidth(int width)
{
    m_maxWidth = width;
    // Applied at once, since a new limit brings no resize event of its own.
    centre();
}

void ScrollColumn::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    centre();
}

void ScrollColumn::centre()
{
    // Margins rather than an alignment, so that the column still fills narrower windows.
    const int side = m_maxWidth > 0 ? qMax(0, (viewport()->width() - m_maxWidth) / 2) : 0;
    // With a limit of 600, a viewport 1000 wide gets 200 on each side and one 500 wide gets 0. A
    // limit of 0 or less means no limit.
    m_centre->setContentsMargins(side, 0, side, 0);
}

void ScrollColumn::clear()
{
    // takeAt() hands over the layout item but not its widget, so the two are deleted separately; a
    // spacing or stretch has no widget.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace ui
