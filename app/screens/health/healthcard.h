#pragma once

#include "app/core/json.h"
#include "platform/ui/card.h"

class HealthRow;

// A card of one of the health screen's lists: one row, and the record it shows, which a press on
// the row acts on. The card is given another record as the list scrolls.
class HealthCard final : public ui::Card
{
    Q_OBJECT
public:
    HealthCard(const QString &objectName, const QString &rowName, QWidget *parent = nullptr);

    HealthRow *row() const { return m_row; }
    const Json &record() const { return m_record; }
    void setRecord(Json record) { m_record = std::move(record); }

private:
    HealthRow *m_row = nullptr;
    Json m_record;
};
