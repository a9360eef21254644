/*
 * Builds a card around one empty, unclickable row; content and record are set later, when a list
 * shows it.
 */
#include "app/screens/health/healthcard.h"

#include "app/screens/health/healthrow.h"

HealthCard::HealthCard(const QString &objectName, const QString &rowName, QWidget *parent)
    : ui::Card(parent)
{
    setObjectName(objectName);
    setPadding(8);
    m_row = new HealthRow(QString(), QColor(), QString(), QString(), QString(), this);
    m_row->setObjectName(rowName);
    addWidget(m_row);
}
