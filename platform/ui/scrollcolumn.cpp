#include "platform/ui/scrollcolumn.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui {

ScrollColumn::ScrollColumn(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("scrollColumnViewport"));
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(0, 0, 0, 0);
    m_inner = new QWidget(outer);
    m_inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addWidget(m_inner, 0, Qt::AlignHCenter | Qt::AlignTop);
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
    m_inner->setMaximumWidth(width);
}

void ScrollColumn::clear()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace ui
