/*
 * Works out a stay's dates by parsing the stored text on demand, comparing the results and writing
 * a new check-out back as text. forNewStay() and setCheckIn() apply the check-out rules.
 * setCheckOut() and importValues() only store values and may mark the check-out as manual, which
 * setCheckIn() respects while it still lies after the check-in.
 */
#include "app/screens/lodging/staydates.h"

#include "app/core/dates.h"

namespace {

std::optional<QDateTime> parsed(const std::optional<QString> &value)
{
    return value ? parseDateText(*value) : std::nullopt;
}

// `date` at `time`, in the zone the date-time it came from was read in.
QDateTime at(const QDateTime &from, const QDate &date, const QTime &time)
{
    QDateTime result = from;
    result.setDate(date);
    result.setTime(time);
    return result;
}

// The calendar day after `from`'s at the same wall-clock time: adding 86,400 seconds would land
// an hour off on the day the clocks change.
QDateTime nextDayAt(const QDateTime &from, const QTime &time)
{
    return at(from, from.date().addDays(1), time);
}

} // namespace

StayDates StayDates::forNewStay(std::optional<QString> checkIn, std::optional<QString> checkOut,
                                const std::optional<QDateTime> &tripStart, const std::optional<QDateTime> &tripEnd)
{
    if (!checkIn && tripStart)
        checkIn = isoLocal(at(*tripStart, tripStart->date(), QTime(15, 0)));
    if (!checkOut && tripEnd)
        checkOut = isoLocal(at(*tripEnd, tripEnd->date(), QTime(11, 0)));
    const auto in = parsed(checkIn);
    const auto out = parsed(checkOut);
    // A trip that starts and ends on 1 June gives 15:00 in and 11:00 out on that day, so the
    // check-out becomes 2 June 11:00.
    if (in && out && !(*out > *in))
        checkOut = isoLocal(nextDayAt(*in, QTime(11, 0)));
    return StayDates(std::move(checkIn), std::move(checkOut), false);
}

void StayDates::setCheckIn(std::optional<QString> value, const std::optional<QDateTime> &tripEnd)
{
    m_checkIn = std::move(value);
    const auto in = parsed(m_checkIn);
    if (!in)
        return;
    const auto out = parsed(m_checkOut);
    // A manual check-out stays only while it is later than the new check-in; otherwise it is
    // worked out again below.
    if (out && m_manualCheckOut && *out > *in)
        return;
    // The old check-out's hour and minute carry over to the new day.
    const QTime time = out ? QTime(out->time().hour(), out->time().minute()) : QTime(11, 0);
    QDateTime result;
    if (tripEnd && *tripEnd > *in)
        result = at(*tripEnd, tripEnd->date(), time);
    else
        result = nextDayAt(*in, time);
    // With the trip ending 5 June 18:00, a check-in on 5 June 15:00 and 11:00 as the time, the
    // result is 5 June 11:00, so 6 June is taken.
    if (!(result > *in))
        result = nextDayAt(*in, time);
    m_checkOut = isoLocal(result);
}

void StayDates::setCheckOut(std::optional<QString> value)
{
    m_checkOut = std::move(value);
    m_manualCheckOut = true;
}

void StayDates::importValues(std::optional<QString> checkIn, std::optional<QString> checkOut, bool byHand)
{
    if (checkIn)
        m_checkIn = std::move(checkIn);
    if (checkOut)
        m_checkOut = std::move(checkOut);
    if (byHand)
        m_manualCheckOut = true;
}

std::optional<QString> StayDates::startDate() const
{
    const auto in = parsed(m_checkIn);
    if (!in)
        return std::nullopt;
    return ymd(*in);
}

std::optional<int> StayDates::nights() const
{
    const auto in = parsed(m_checkIn);
    const auto out = parsed(m_checkOut);
    if (!in || !out)
        return std::nullopt;
    // Calendar days: a night across a clock change is still one night.
    const qint64 days = in->date().daysTo(out->date());
    return days < 0 ? 0 : int(days);
}
