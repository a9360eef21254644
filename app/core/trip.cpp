/*
 * Gives typed read access to a trip record held as JSON, looked up in m_raw on each call. Only the
 * id and the name have defaults; the other getters return an empty optional when there is no
 * value.
 */
#include "app/core/trip.h"

#include "app/core/dates.h"

namespace {

// The date under snake, or under camel when snake is missing or null.
std::optional<QDateTime> dateOf(const Json &raw, const char *snake, const char *camel)
{
    if (!raw.is_object())
        return std::nullopt;
    auto it = raw.find(snake);
    if (it == raw.end() || it->is_null())
        it = raw.find(camel);
    // Only a missing or null entry leads to the second key; a malformed date under the first is
    // not retried.
    return it == raw.end() ? std::nullopt : parseDate(*it);
}

} // namespace

qint64 Trip::id() const
{
    return pickInt(m_raw, {"id"}).value_or(0);
}

QString Trip::name() const
{
    return pickStr(m_raw, {"name"}).value_or(QStringLiteral("Untitled trip"));
}

std::optional<QDateTime> Trip::startDate() const
{
    return dateOf(m_raw, "start_date", "startDate");
}

std::optional<QDateTime> Trip::endDate() const
{
    return dateOf(m_raw, "end_date", "endDate");
}

std::optional<qint64> Trip::budgetCents() const
{
    // An optional keeps "no budget set" apart from a budget of 0.
    return pickInt(m_raw, {"budget_cents", "budgetCents"});
}

std::optional<qint64> Trip::participants() const
{
    return pickInt(m_raw, {"participants"});
}

std::optional<QString> Trip::currency() const
{
    return pickStr(m_raw, {"currency"});
}

std::optional<qint64> Trip::locationCount() const
{
    return pickInt(m_raw, {"location_count", "locationCount"});
}
