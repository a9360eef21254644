#pragma once

#include "app/core/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// One dated stop of a trip's itinerary: its record and its first and last calendar day.
class TripLocation
{
public:
    TripLocation(Json raw, QDate start, QDate end);

    const Json &raw() const { return m_raw; }
    QDate start() const { return m_start; }
    QDate end() const { return m_end; }

    qint64 id() const;
    QString name() const;
    std::optional<QString> shareOverride() const; // "share", "dont_share" or nothing

    // Whether the calendar day lies within start..end, both ends included.
    bool covers(const QDate &day) const;
    bool covers(const QDateTime &day) const { return covers(day.date()); }

private:
    Json m_raw;
    QDate m_start;
    QDate m_end;
};

// The dated stops of a trip: stops sorted by sort order (stable), each starting on its own
// start date or on the day after the previous stop ends (the trip start for the first), ending
// its nights later in calendar days. A stop with neither date is left out.
std::vector<TripLocation> deriveLocations(const std::vector<Json> &stops, std::optional<QDate> tripStart);
std::vector<TripLocation> deriveLocations(const std::vector<Json> &stops,
                                          const std::optional<QDateTime> &tripStart);
