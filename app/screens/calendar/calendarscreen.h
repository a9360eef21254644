#pragma once

#include "app/core/json.h"
#include "app/core/triplocation.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QColor>
#include <QDate>
#include <QHash>

#include <functional>
#include <optional>
#include <vector>

class MonthGrid;
class StopLegend;

namespace ui {
class ScrollColumn;
}

// The trip month by month: days tinted by the stop that covers them, faded outside the trip,
// dotted where plans exist; a day opens a sheet with its stop and plans.
class CalendarScreen final : public ui::Page
{
    Q_OBJECT
public:
    // `today` gives the month shown for a trip without dates; tests pin it.
    explicit CalendarScreen(const TripContext &context, std::function<QDate()> today = {}, QWidget *parent = nullptr);

    const TripContext &context() const { return m_ctx; }

    // The first day of every month shown, in order.
    std::vector<QDate> months() const;
    // The palette colour of the first stop covering the day, if any.
    std::optional<QColor> colorFor(const QDate &day) const;
    bool inTrip(const QDate &day) const;
    // The day's activities in graph order.
    std::vector<Json> activitiesOn(const QDate &day) const;

    // Opens the day sheet, then the activity editor for what was chosen in it; completes once
    // the editor has closed and any save and reload have finished.
    QCoro::Task<> tapDay(QDate day);

    // The stop palette, in the order stops take their colours.
    static const std::vector<QColor> &stopPalette();

Q_SIGNALS:
    // After every rebuild from the trip graph.
    void rebuilt();

private:
    void rebuild();
    QString legendLabel(const TripLocation &stop) const;

    TripContext m_ctx;
    std::function<QDate()> m_today;
    ui::ScrollColumn *m_list = nullptr;

    // What the current build read from the graph.
    std::optional<QDate> m_tripStart;
    std::optional<QDate> m_tripEnd;
    std::vector<TripLocation> m_stops;
    std::vector<Json> m_activities;
    // Indexes into m_activities by the calendar day they are planned on.
    QHash<QDate, std::vector<std::size_t>> m_activitiesByDay;
};
