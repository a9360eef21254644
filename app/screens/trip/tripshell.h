#pragma once

#include "platform/ui/page.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class QLabel;
class Session;
class TileGrid;
class TripContext;
class TripGraphSource;
class TripTile;
namespace ui {
class LoadSwitch;
class ScrollColumn;
}

// The hub of one trip: loads the trip graph, shows the dates and stops, sixteen tiles that open
// the trip's screens (with counts from the graph) and the members panel, and loads the graph
// again whenever a screen opened from it closes.
class TripShell final : public ui::Page
{
    Q_OBJECT
public:
    TripShell(Session &session, qint64 tripId, QWidget *parent = nullptr);
    ~TripShell() override;

    // A context over this hub's graph; every context made here answers from the latest load.
    TripContext context() const;

    qint64 tripId() const { return m_tripId; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    bool hasGraph() const;

Q_SIGNALS:
    // After every load, successful or not, once the hub shows its outcome.
    void loadFinished();

private:
    QCoro::Task<> load();
    QCoro::Task<> open(QWidget *screen);
    void openTile(int index);
    void redraw();
    void refreshTiles();

    Session *m_session;
    qint64 m_tripId;
    std::shared_ptr<TripGraphSource> m_source;
    bool m_loading = true;
    std::optional<QString> m_error;

    ui::LoadSwitch *m_loader = nullptr;
    ui::ScrollColumn *m_column = nullptr;
    QWidget *m_headerBox = nullptr;
    QLabel *m_header = nullptr;
    TileGrid *m_grid = nullptr;
    QWidget *m_people = nullptr;
};
