#include "platform/ui/card.h"

#include <QVBoxLayout>

namespace ui {

Card::Card(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(8);
}

void Card::addWidget(QWidget *widget, int stretch)
{
    m_column->addWidget(widget, stretch);
}

void Card::setPadding(int padding)
{
    m_column->setContentsMargins(padding, padding, padding, padding);
}

void Card::setColor(const QColor &color)
{
    setStyleSheet(QStringLiteral("ui--Card { background: %1; }").arg(color.name(QColor::HexArgb)));
}

} // namespace ui
