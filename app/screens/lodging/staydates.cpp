#include "app/screens/lodging/staydates.h"

#include "app/core/dates.h"

namespace {

constexpr qint64 kDay = 86400;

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
    if (in && out && !(*out > *in))
        checkOut = isoLocal(at(*in, in->date(), QTime(11, 0)).addSecs(kDay));
    return StayDates(std::move(checkIn), std::move(checkOut), false);
}

void StayDates::setCheckIn(std::optional<QString> value, const std::optional<QDateTime> &tripEnd)
{
    m_checkIn = std::move(value);
    const auto in = parsed(m_checkIn);
    if (!in)
        return;
    const auto out = parsed(m_checkOut);
    if (out && m_manualCheckOut && *out > *in)
        return;
    const QTime time = out ? QTime(out->time().hour(), out->time().minute()) : QTime(11, 0);
    QDateTime result;
    if (tripEnd && *tripEnd > *in)
        result = at(*tripEnd, tripEnd->date(), time);
    else
        result = at(*in, in->date(), time).addSecs(kDay);
    if (!(result > *in))
        result = at(*in, in->date(), time).addSecs(kDay);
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
    const qint64 seconds = at(*in, in->date(), QTime(0, 0)).secsTo(at(*out, out->date(), QTime(0, 0)));
    const qint64 days = seconds / kDay;
    return days < 0 ? 0 : int(days);
}
