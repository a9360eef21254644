/*
 * Shows a trip as a column of month grids, with a stop legend on top when there are stops.
 * rebuild() copies dates, stops and activities out of the trip context and then creates the
 * widgets, and it runs again whenever the graph is replaced. The grids keep no trip data: they ask
 * this screen about each day through callbacks, so the cached members must be filled before the
 * grids are made. A tapped day comes back to tapDay(), which runs the day sheet and then the
 * activity editor.
 */
#include "app/screens/calendar/calendarscreen.h"

#include "app/core/dates.h"
#include "app/screens/calendar/daysheet.h"
#include "app/screens/calendar/monthgrid.h"
#include "app/screens/calendar/stoplegend.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/itinerary/activitysheet.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scrollcolumn.h"

#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMaxContentWidth = 560;

// The activity's planned day: "act_date", or "actDate" when that is missing or null.
std::optional<QDate> plannedDay(const Json &activity)
{
    auto it = activity.find("act_date");
    if (it == activity.end() || it->is_null())
        it = activity.find("actDate");
    if (it == activity.end())
        return std::nullopt;
    // An activity whose date does not parse is filed under no day, so no cell or day sheet on this
    // screen shows it.
    const auto parsed = parseDate(*it);
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

// Folds an invalid date into "no date", so the rest of the screen has a single case to test for.
std::optional<QDate> dayOf(const std::optional<QDateTime> &value)
{
    if (!value || !value->date().isValid())
        return std::nullopt;
    return value->date();
}

} // namespace

// The page is created without a parent, so the caller takes ownership.
QWidget *createCalendarScreen(const TripContext &context)
{
    return new CalendarScreen(context);
}

CalendarScreen::CalendarScreen(const TripContext &context, std::function<QDate()> today, QWidget *parent)
    : ui::Page(parent), m_ctx(context), m_today(std::move(today))
{
    setObjectName(QStringLiteral("CalendarScreen"));
    setTitle(QStringLiteral("Calendar"));
    setTitleBottom(tripHomeBarBottom());
    // An empty function, which is the default argument, falls back to the system date.
    if (!m_today)
        m_today = [] { return QDate::currentDate(); };

    m_list = new ui::ScrollColumn;
    m_list->setObjectName(QStringLiteral("calendarList"));
    m_list->setMaximumContentWidth(kMaxContentWidth);
    setBody(m_list);

    // A reload after an edit hands every context of the hub the new graph.
    connect(m_ctx.source(), &TripGraphSource::graphReplaced, this, &CalendarScreen::rebuild);
    rebuild();
}

// colorFor() and the legend both index this list by stop position modulo its size, which keeps
// them in agreement. With seven colours, the eighth stop (index 7) starts again at the first.
const std::vector<QColor> &CalendarScreen::stopPalette()
{
    static const std::vector<QColor> palette = {
        QColor::fromRgba(theme::primary), QColor::fromRgba(0xFF0EA5E9), QColor::fromRgba(0xFF14B8A6),
        QColor::fromRgba(0xFF8B5CF6),     QColor::fromRgba(0xFFF59E0B), QColor::fromRgba(0xFFEC4899),
        QColor::fromRgba(0xFF65A30D),
    };
    return palette;
}

std::vector<QDate> CalendarScreen::months() const
{
    if (!m_tripStart || !m_tripEnd) {
        const QDate today = m_today();
        return {QDate(today.year(), today.month(), 1)};
    }
    std::vector<QDate> result;
    // Both ends are moved to the first of their month before comparing. A trip from 30 January to
    // 2 March gives 1 January, 1 February and 1 March; stepping from the 30th would be cut short
    // by February. An end in an earlier month than the start gives an empty list.
    const QDate last(m_tripEnd->year(), m_tripEnd->month(), 1);
    for (QDate month(m_tripStart->year(), m_tripStart->month(), 1); month <= last; month = month.addMonths(1))
        result.push_back(month);
    return result;
}

std::optional<QColor> CalendarScreen::colorFor(const QDate &day) const
{
    const auto &palette = stopPalette();
    // When several stops cover a day, the earliest in m_stops wins.
    for (std::size_t i = 0; i < m_stops.size(); ++i) {
        if (m_stops[i].covers(day))
            return palette[i % palette.size()];
    }
    return std::nullopt;
}

bool CalendarScreen::inTrip(const QDate &day) const
{
    // Without both dates there is no range to be outside of, so no day is faded. Otherwise the
    // first and last day both count as inside.
    if (!m_tripStart || !m_tripEnd)
        return true;
    return day >= *m_tripStart && day <= *m_tripEnd;
}

// Returns copies, so the list stays usable if rebuild() replaces m_activities while tapDay() is
// waiting on a sheet.
std::vector<Json> CalendarScreen::activitiesOn(const QDate &day) const
{
    std::vector<Json> result;
    const auto it = m_activitiesByDay.constFind(day);
    if (it == m_activitiesByDay.constEnd())
        return result;
    for (std::size_t index : *it)
        result.push_back(m_activities[index]);
    return result;
}

QString CalendarScreen::legendLabel(const TripLocation &stop) const
{
    return stop.name() + u": " + fmtDate(stop.start()) + u" → " + fmtDate(stop.end());
}

void CalendarScreen::rebuild()
{
    const Trip trip = m_ctx.trip();
    m_tripStart = dayOf(trip.startDate());
    m_tripEnd = dayOf(trip.endDate());
    m_stops = m_ctx.derivedLocations();
    m_activities = m_ctx.activities();
    // The map holds positions in the old activity list, so it must be emptied whenever that list
    // is replaced.
    m_activitiesByDay.clear();
    for (std::size_t i = 0; i < m_activities.size(); ++i) {
        if (const auto day = plannedDay(m_activities[i]))
            m_activitiesByDay[*day].push_back(i);
    }

    // Keep the reader where they were when a reload redraws the months.
    const int scrolled = m_list->verticalScrollBar()->value();
    QVBoxLayout *column = m_list->column();
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater() keeps the widget alive until control returns to the event loop, so one
            // whose signal is still being handled is not destroyed beneath its handler. Hiding it
            // keeps it off the screen until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    if (!m_stops.empty()) {
        QList<StopLegend::Entry> entries;
        const auto &palette = stopPalette();
        for (std::size_t i = 0; i < m_stops.size(); ++i)
            entries.append({palette[i % palette.size()], legendLabel(m_stops[i])});
        m_list->addWidget(new StopLegend(std::move(entries)));
    }

    // Each grid gets its own copy of these callbacks, which read the screen's members at the time
    // of the call, not at the time the grid is built.
    const MonthGrid::DayRules rules{
        [this](const QDate &day) { return colorFor(day); },
        [this](const QDate &day) { return m_activitiesByDay.contains(day); },
        [this](const QDate &day) { return inTrip(day); },
    };
    for (const QDate &month : months()) {
        auto *grid = new MonthGrid(month, rules);
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // being awaited.
        connect(grid, &MonthGrid::dayTapped, this, [this](const QDate &day) { tapDay(day); });
        m_list->addWidget(grid);
    }
    m_list->addStretch();

    // A scroll bar clamps its value to its range, and the new widgets have not been laid out yet.
    // Waiting for the event loop lets the range grow before the old position is restored.
    if (scrolled > 0) {
        QPointer<ui::ScrollColumn> list(m_list);
        QTimer::singleShot(0, this, [list, scrolled] {
            if (list)
                list->verticalScrollBar()->setValue(scrolled);
        });
    }
    Q_EMIT rebuilt();
}

QCoro::Task<> CalendarScreen::tapDay(QDate day)
{
    QPointer<CalendarScreen> self(this);
    // Stop and activities are captured before the sheet opens, because the returned index refers
    // to this very list even if the graph is reloaded meanwhile.
    const std::optional<TripLocation> stop = m_ctx.locationCovering(day);
    const std::vector<Json> activities = activitiesOn(day);
    const auto choice = co_await showDaySheet(this, day, stop, activities);
    if (!choice || !self || !ui::Navigator::isMounted(self))
        co_return;
    if (choice->activity) {
        // showDaySheet() returns only indexes within the list it was given, so no range check is
        // needed here.
        const std::optional<Json> existing = activities[*choice->activity];
        co_await showActivitySheet(this, m_ctx, existing);
        co_return;
    }
    // Stays empty on a day no stop covers; the editor then opens with the date preset alone.
    std::optional<qint64> stopId;
    if (stop)
        stopId = stop->id();
    const std::optional<QDate> presetDate = day;
    co_await showActivitySheet(this, m_ctx, std::nullopt, presetDate, stopId);
}
