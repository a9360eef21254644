#pragma once

#include "app/core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

// The trip graph of one hub, shared by every TripContext that hub makes. The graph object is
// replaced exactly when a load completes and kept between loads, so a widget can tell a newly
// loaded graph by the object's identity or by the generation number.
class TripGraphSource final : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<>()>;

    TripGraphSource();

    // The latest loaded graph; an empty map until the first load succeeds. Never null.
    std::shared_ptr<const Json> graph() const { return m_graph; }
    // 0 until the first load succeeds; one more on every completed load.
    quint64 generation() const { return m_generation; }
    bool hasGraph() const { return m_generation > 0; }

    // Puts a newly loaded graph in place and tells the listeners.
    void replace(Json graph);

    // The hub's load. Runs it and completes once the hub holds the new graph or has recorded
    // the failure; completes at once when the hub is gone. Never fails.
    void setLoader(Loader loader) { m_loader = std::move(loader); }
    QCoro::Task<> reload();

Q_SIGNALS:
    void graphReplaced();

private:
    std::shared_ptr<const Json> m_graph;
    quint64 m_generation = 0;
    Loader m_loader;
};
