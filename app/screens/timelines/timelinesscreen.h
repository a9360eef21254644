#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

namespace ui {
class LoadSwitch;
class LongList;
class RecordListModel;
}

// The trip's group timelines as cards: opens a timeline's thread and creates new timelines.
class TimelinesScreen final : public ui::Page
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit TimelinesScreen(const TripContext &context, QWidget *parent = nullptr);

    // The current date and time the start pickers open on; tests put their own in.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    bool isLoading() const { return m_loading; }
    // The list the cards show: the loaded one, or the trip graph's until a load has succeeded.
    std::vector<Json> shownList() const;

    // The timeline list is fetched again (also the refresh action and the loader's retry).
    QCoro::Task<> load();

Q_SIGNALS:
    void loadFinished();

private:
    QCoro::Task<> openThread(Json timeline);
    QCoro::Task<> createSheet();
    void showList();
    QWidget *timelineCard(const Json &timeline);
    QWidget *rowFor(int row);

    TripContext m_context;
    Clock m_clock;
    std::optional<std::vector<Json>> m_loaded;
    bool m_loading = true;
    std::optional<QString> m_error;

    // The records the list's rows are made from, in the order shown.
    std::vector<Json> m_shown;

    ui::LoadSwitch *m_loader = nullptr;
    ui::RecordListModel *m_model = nullptr;
    ui::LongList *m_list = nullptr;
};
