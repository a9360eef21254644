/*
 * Holds dated stops and works out their dates from a trip's raw stop records. deriveLocations()
 * sorts the stops and walks them with a cursor, the day on which a stop without its own date would
 * start. Each dated stop moves the cursor, so the dates depend on the order of the stops.
 */
#include "app/core/triplocation.h"

#include "app/core/dates.h"

#include <algorithm>

TripLocation::TripLocation(Json raw, QDate start, QDate end)
    : m_raw(std::move(raw))
    , m_start(start)
    , m_end(end)
{
}

qint64 TripLocation::id() const
{
    return pickInt(m_raw, {"id"}).value_or(0);
}

QString TripLocation::name() const
{
    return pickStr(m_raw, {"name", "place"}).value_or(QStringLiteral("Stop"));
}

std::optional<QString> TripLocation::shareOverride() const
{
    return pickStr(m_raw, {"share_override", "shareOverride"});
}

bool TripLocation::covers(const QDate &day) const
{
    // A stay of 2 nights from 1 June covers three days: 1, 2 and 3 June.
    return day >= m_start && day <= m_end;
}

namespace {

// "start_date", or "startDate" when that is missing or null; its text parsed as a date.
std::optional<QDate> ownStart(const Json &stop)
{
    if (!stop.is_object())
        return std::nullopt;
    auto it = stop.find("start_date");
    if (it == stop.end() || it->is_null())
        it = stop.find("startDate");
    if (it == stop.end())
        return std::nullopt;
    const auto parsed = parseDate(*it);
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

} // namespace

std::vector<TripLocation> deriveLocations(const std::vector<Json> &stops, std::optional<QDate> tripStart)
{
    // Sorting pointers avoids moving whole JSON records around; they stay valid because stops is
    // not changed here.
    std::vector<const Json *> sorted;
    sorted.reserve(stops.size());
    for (const auto &stop : stops)
        sorted.push_back(&stop);
    // A stop without a sort order counts as 0, and stops with equal order keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json *a, const Json *b) {
        return pickInt(*a, {"sort_order", "sortOrder"}).value_or(0)
            < pickInt(*b, {"sort_order", "sortOrder"}).value_or(0);
    });

    std::vector<TripLocation> result;
    std::optional<QDate> cursor = tripStart;
    if (cursor && !cursor->isValid())
        cursor.reset();
    for (const Json *stop : sorted) {
        const qint64 nights = pickInt(*stop, {"nights"}).value_or(0);
        // A stop's own date wins over the cursor, so gaps and overlaps between stops are kept as
        // given.
        const std::optional<QDate> start = ownStart(*stop) ? ownStart(*stop) : cursor;
        // Without a start the cursor is empty too, and stays so until a stop brings its own date.
        if (!start)
            continue;
        // Calendar days: a daylight-saving change inside the stay still moves by whole days.
        const QDate end = start->addDays(nights);
        result.emplace_back(*stop, *start, end);
        // 1 June with 2 nights ends on 3 June, and the next stop starts on 4 June. If the end is
        // out of QDate's range, the chain breaks here.
        cursor = end.isValid() ? std::optional<QDate>(end.addDays(1)) : std::nullopt;
    }
    return result;
}

std::vector<TripLocation> deriveLocations(const std::vector<Json> &stops,
                                          const std::optional<QDateTime> &tripStart)
{
    // date() is the calendar day in the date-time's own time zone; nothing is converted.
    return deriveLocations(stops, tripStart ? std::optional<QDate>(tripStart->date()) : std::nullopt);
}
