#pragma once

#include "app/core/json.h"
#include "app/core/trip.h"
#include "app/core/triplocation.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class ApiClient;
class Session;
class TripGraphSource;

// The view over an open trip that every trip screen gets: the session, the trip id, the hub's
// latest loaded graph and the reload that asks the hub to fetch it again. Copies are cheap and
// all answer from the same graph. Every accessor reads the current graph afresh.
class TripContext
{
public:
    TripContext(Session &session, qint64 tripId, std::shared_ptr<TripGraphSource> source);

    Session &session() const { return *m_session; }
    ApiClient &api() const;
    qint64 tripId() const { return m_tripId; }

    // The hub's latest loaded graph (an empty map before the first load), held for as long as
    // the caller keeps the pointer. A new object after every completed load, the same between.
    std::shared_ptr<const Json> graph() const;
    quint64 generation() const;
    // Emits graphReplaced() whenever a load completes.
    TripGraphSource *source() const { return m_source.get(); }

    // Runs the hub's load; completes when the hub holds the new graph or has recorded the
    // failure. Never fails.
    QCoro::Task<> reload() const;

    std::vector<Json> listOf(std::string_view key) const;
    // The number of records listOf(key) would give, without copying them.
    int countOf(std::string_view key) const;
    // The records listOf(key) gives, read in place from a graph (graph()): they live as long as it.
    static std::vector<const Json *> recordsIn(const Json &graph, std::string_view key);

    Json tripRaw() const;
    Trip trip() const;
    std::vector<Json> locations() const { return listOf("locations"); }
    std::vector<Json> legs() const { return listOf("legs"); }
    std::vector<Json> stays() const { return listOf("stays"); }
    std::vector<Json> activities() const { return listOf("activities"); }
    std::vector<Json> ideas() const { return listOf("ideas"); }
    std::vector<Json> expenses() const { return listOf("expenses"); }
    std::vector<Json> shopping() const { return listOf("shopping"); }
    std::vector<Json> connections() const { return listOf("connections"); }
    std::vector<Json> members() const { return listOf("members"); }
    std::vector<Json> albums() const { return listOf("albums"); }
    std::vector<Json> timelines() const { return listOf("timelines"); }
    std::vector<Json> attachments() const { return listOf("attachments"); }
    std::vector<Json> addressBook() const { return listOf("address_book"); }

    std::vector<TripLocation> derivedLocations() const;
    std::optional<TripLocation> locationCovering(const QDate &day) const;

    // "Added by me" for the signed-in user's records, "Added by <name>" for a named member's;
    // nothing when the record names no author or no named member matches.
    std::optional<QString> addedByLabel(const Json &record) const;

    int documentCount() const;
    qint64 photoCount() const;
    int unreadTimelineCount() const;

private:
    Session *m_session;
    qint64 m_tripId;
    std::shared_ptr<TripGraphSource> m_source;
};
