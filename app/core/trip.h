#pragma once

#include "app/core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A trip record; every getter reads the record afresh.
class Trip
{
public:
    explicit Trip(Json raw) : m_raw(std::move(raw)) {}

    const Json &raw() const { return m_raw; }
    qint64 id() const;
    QString name() const; // "Untitled trip" when absent
    std::optional<QDateTime> startDate() const;
    std::optional<QDateTime> endDate() const;
    std::optional<qint64> budgetCents() const;
    std::optional<qint64> participants() const;
    std::optional<QString> currency() const;
    std::optional<qint64> locationCount() const;

private:
    Json m_raw;
};
