#pragma once

#include "app/core/trip.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <functional>
#include <optional>
#include <vector>

class QStackedLayout;
class Session;
namespace ui {
class ScrollColumn;
}

// The first screen of a signed-in user: their trips as the server lists them, "New trip", and
// the way into each trip's hub and into the account screen.
class TripsHomeScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit TripsHomeScreen(Session &session, QWidget *parent = nullptr);

    // "Today" for the new-trip date picker; tests pin it.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    const std::vector<Trip> &trips() const { return m_trips; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }

    // Reloads the list (pull-to-refresh, "Retry", after a trip is created).
    QCoro::Task<> load();

Q_SIGNALS:
    // After every load, once the list, the empty text or the error shows.
    void loadFinished();

private:
    QCoro::Task<> newTrip();
    void openTrip(qint64 tripId);
    void redraw();

    Session *m_session;
    std::function<QDate()> m_today;
    std::vector<Trip> m_trips;
    bool m_loading = true;
    std::optional<QString> m_error;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinnerPage = nullptr;
    ui::ScrollColumn *m_list = nullptr;
};
