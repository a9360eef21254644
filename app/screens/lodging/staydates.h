#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A stay's check-in and check-out while its sheet is open: the defaults a new stay takes from
// the trip's dates, the check-out that follows a moved check-in until it is set by hand, and the
// start date and nights saved with the stay. Values that do not parse are kept as they are and
// only switch the rules off.
class StayDates
{
public:
    StayDates(std::optional<QString> checkIn, std::optional<QString> checkOut, bool manualCheckOut)
        : m_checkIn(std::move(checkIn)), m_checkOut(std::move(checkOut)), m_manualCheckOut(manualCheckOut)
    {
    }

    // A new stay: the check-in at 15:00 on the trip's first day, the check-out at 11:00 on its
    // last, and a check-out not after the check-in moved to 11:00 the next day.
    static StayDates forNewStay(std::optional<QString> checkIn, std::optional<QString> checkOut,
                                const std::optional<QDateTime> &tripStart, const std::optional<QDateTime> &tripEnd);

    const std::optional<QString> &checkIn() const { return m_checkIn; }
    const std::optional<QString> &checkOut() const { return m_checkOut; }
    bool manualCheckOut() const { return m_manualCheckOut; }

    void setCheckIn(std::optional<QString> value, const std::optional<QDateTime> &tripEnd);
    void setCheckOut(std::optional<QString> value);
    // Imported values (none keeps a value): no rule runs; `byHand` marks the check-out as set by hand.
    void importValues(std::optional<QString> checkIn, std::optional<QString> checkOut, bool byHand);

    // "2025-06-01" of the check-in, when it parses.
    std::optional<QString> startDate() const;
    // Whole days between the two dates (times of day do not count), never below 0.
    std::optional<int> nights() const;

private:
    std::optional<QString> m_checkIn;
    std::optional<QString> m_checkOut;
    bool m_manualCheckOut = false;
};
