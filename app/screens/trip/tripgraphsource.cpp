#include "app/screens/trip/tripgraphsource.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTripGraph, "roamwell.trip")

TripGraphSource::TripGraphSource() : m_graph(std::make_shared<const Json>(Json::object())) {}

void TripGraphSource::replace(Json graph)
{
    m_graph = std::make_shared<const Json>(std::move(graph));
    ++m_generation;
    Q_EMIT graphReplaced();
}

QCoro::Task<> TripGraphSource::reload()
{
    if (!m_loader)
        co_return;
    // A copy: the loader may be replaced or the source released while the load runs.
    const Loader loader = m_loader;
    try {
        co_await loader();
    } catch (const std::exception &e) {
        // The hub records its own failures; anything reaching here is a defect, not a failed load.
        qCWarning(lcTripGraph) << "trip reload failed:" << e.what();
    }
}
