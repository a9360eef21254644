#pragma once

#include "app/core/json.h"
#include "app/core/triplocation.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>
#include <vector>

class QWidget;

// What the traveller picked in a day sheet: one of the day's plans, or adding a new one.
struct DaySheetChoice
{
    // Index into the activities the sheet was opened with; none for "Add a plan for this day".
    std::optional<std::size_t> activity;
};

// The bottom sheet of one calendar day: the date, the stop being stayed at, the day's plans and
// the button that adds one. Completes when it closes; nothing when it was dismissed.
QCoro::Task<std::optional<DaySheetChoice>> showDaySheet(QWidget *context, QDate day, std::optional<TripLocation> stop,
                                                        std::vector<Json> activities);
