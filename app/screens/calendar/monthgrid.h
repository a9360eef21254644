#pragma once

#include "platform/ui/card.h"

#include <QColor>
#include <QDate>
#include <QRect>

#include <functional>
#include <optional>

// One month of the trip calendar: its heading, the weekday initials and a grid of day cells
// tinted by the stop of the day, faded outside the trip and dotted where plans exist.
class MonthGrid final : public ui::Card
{
    Q_OBJECT
public:
    // What the calendar tells a month about each of its days.
    struct DayRules
    {
        std::function<std::optional<QColor>(const QDate &)> colorFor;
        std::function<bool(const QDate &)> hasPlans;
        std::function<bool(const QDate &)> inTrip;
    };

    // How a day's cell is drawn: its fill (invalid for none), the colour of its number, its dot.
    struct DayLook
    {
        QColor fill;
        QColor text;
        bool dot = false;
    };

    // `month`: any day of the month to show.
    MonthGrid(const QDate &month, DayRules rules, QWidget *parent = nullptr);

    QDate month() const { return m_month; }
    QString heading() const;
    // Empty cells before the 1st: the week starts on Monday.
    int leadingBlanks() const;
    DayLook lookOf(const QDate &day) const;

    // The painted grid and a day's cell in its coordinates (empty for a day of another month).
    QWidget *dayGrid() const { return m_grid; }
    QRect cellRect(const QDate &day) const;

Q_SIGNALS:
    void dayTapped(const QDate &day);

private:
    QDate m_month;
    DayRules m_rules;
    QWidget *m_grid = nullptr;
};
