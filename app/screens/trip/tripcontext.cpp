/*
 * Answers questions about an open trip from the graph held by a shared TripGraphSource. A list
 * accessor takes the current graph pointer, finds the list under its key through listIn(), then
 * counts, copies or searches the objects in it; a missing key or a value that is no list reads as
 * an empty list. Nothing is cached, so two calls made around a reload can answer from different
 * graphs.
 */
#include "app/screens/trip/tripcontext.h"

#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"

#include <cmath>
#include <limits>

namespace {

// The list under key, or nullptr when the graph holds no list there.
const Json *listIn(const Json &graph, std::string_view key)
{
    if (!graph.is_object())
        return nullptr;
    const auto it = graph.find(key);
    if (it == graph.end() || !it->is_array())
        return nullptr;
    // Points into the graph itself, so the caller has to hold the graph's shared_ptr for as long
    // as it uses the result.
    return &*it;
}

int countMaps(const Json *list)
{
    if (!list)
        return 0;
    int n = 0;
    for (const Json &item : *list) {
        // Items that are not objects are passed over: a list of two objects and a null counts 2.
        if (item.is_object())
            ++n;
    }
    return n;
}

} // namespace

TripContext::TripContext(Session &session, qint64 tripId, std::shared_ptr<TripGraphSource> source)
    : m_session(&session), m_tripId(tripId), m_source(std::move(source))
{
    Q_ASSERT(m_source);
}

ApiClient &TripContext::api() const
{
    return m_session->api();
}

std::shared_ptr<const Json> TripContext::graph() const
{
    return m_source->graph();
}

quint64 TripContext::generation() const
{
    return m_source->generation();
}

QCoro::Task<> TripContext::reload() const
{
    // The frame keeps the source alive even when this context goes away during the load.
    const std::shared_ptr<TripGraphSource> source = m_source;
    co_await source->reload();
}

std::vector<Json> TripContext::listOf(std::string_view key) const
{
    const auto graph = m_source->graph();
    const Json *list = listIn(*graph, key);
    return list ? asMapList(*list) : std::vector<Json>();
}

std::vector<const Json *> TripContext::recordsIn(const Json &graph, std::string_view key)
{
    std::vector<const Json *> records;
    if (const Json *list = listIn(graph, key)) {
        for (const Json &item : *list) {
            if (item.is_object())
                records.push_back(&item);
        }
    }
    return records;
}

int TripContext::countOf(std::string_view key) const
{
    const auto graph = m_source->graph();
    return countMaps(listIn(*graph, key));
}

// Copies the object under "trip". Without one, the whole graph stands for the trip, so before the
// first load this gives an empty map and trip() wraps that.
Json TripContext::tripRaw() const
{
    const auto graph = m_source->graph();
    if (graph->is_object()) {
        const auto it = graph->find("trip");
        if (it != graph->end() && it->is_object())
            return *it;
    }
    return *graph;
}

Trip TripContext::trip() const
{
    return Trip(tripRaw());
}

std::vector<TripLocation> TripContext::derivedLocations() const
{
    return deriveLocations(locations(), trip().startDate());
}

std::optional<TripLocation> TripContext::locationCovering(const QDate &day) const
{
    // The range-for keeps the returned vector alive, and the match is moved out of it. When
    // several stops cover the day, the first in derived order wins.
    for (TripLocation &location : derivedLocations()) {
        if (location.covers(day))
            return std::move(location);
    }
    return std::nullopt;
}

std::optional<QString> TripContext::addedByLabel(const Json &record) const
{
    const auto author = pickInt(record, {"created_by_user_id", "createdByUserId"});
    if (!author)
        return std::nullopt;
    // Tested before the member list, so the user's own records get their label even when the graph
    // holds no members.
    const auto &me = m_session->user();
    if (me && me->id && *me->id == *author)
        return QStringLiteral("Added by me");
    const auto graph = m_source->graph();
    const Json *members = listIn(*graph, "members");
    if (!members)
        return std::nullopt;
    for (const Json &member : *members) {
        // Both sides are optionals: a member without any of these ids compares unequal to the
        // author and is skipped.
        if (!member.is_object() || pickInt(member, {"user_id", "userId", "id"}) != author)
            continue;
        // A matching member without a name does not end the search; a later entry with the same id
        // may still supply one.
        if (const auto name = pickStr(member, {"display_name", "displayName"}))
            return QStringLiteral("Added by ") + *name;
    }
    return std::nullopt;
}

int TripContext::documentCount() const
{
    const auto graph = m_source->graph();
    int n = 0;
    if (const Json *attachments = listIn(*graph, "attachments")) {
        for (const Json &doc : *attachments) {
            if (!doc.is_object())
                continue;
            const auto scope = doc.find("scope_kind");
            // Counts attachments whose scope is absent, null or "trip". Those with another scope
            // are left out; files of the four record lists below are counted from each record's
            // own "documents". Two trip attachments and one stay with three documents give 5.
            if (scope == doc.end() || scope->is_null() || (scope->is_string() && scope->get_ref<const std::string &>() == "trip"))
                ++n;
        }
    }
    for (std::string_view key : {"stays", "legs", "shopping", "expenses"}) {
        const Json *records = listIn(*graph, key);
        if (!records)
            continue;
        for (const Json &record : *records) {
            if (!record.is_object())
                continue;
            const auto docs = record.find("documents");
            if (docs != record.end() && docs->is_array())
                n += countMaps(&*docs);
        }
    }
    return n;
}

qint64 TripContext::photoCount() const
{
    const auto graph = m_source->graph();
    const Json *albums = listIn(*graph, "albums");
    if (!albums)
        return 0;
    qint64 total = 0;
    for (const Json &album : *albums) {
        if (!album.is_object())
            continue;
        const auto count = album.find("photo_count");
        if (count == album.end())
            continue;
        if (count->is_number_integer()) {
            total += count->get<qint64>();
        } else if (count->is_number_float()) {
            // Cut towards zero; a value no integer can hold counts nothing.
            const double value = std::trunc(count->get<double>());
            // The bound keeps the cast below within range: 12.9 adds 12, while NaN, infinity or
            // 3e9 adds nothing. Integer counts take the branch above and have no such limit.
            if (std::isfinite(value) && std::abs(value) < double(std::numeric_limits<qint32>::max()))
                total += qint64(value);
        }
    }
    return total;
}

int TripContext::unreadTimelineCount() const
{
    const auto graph = m_source->graph();
    const Json *timelines = listIn(*graph, "timelines");
    if (!timelines)
        return 0;
    int n = 0;
    for (const Json &timeline : *timelines) {
        if (!timeline.is_object())
            continue;
        const auto unread = timeline.find("unread");
        // The type is checked first because get<bool>() throws on a value of another type.
        if (unread != timeline.end() && unread->is_boolean() && unread->get<bool>())
            ++n;
    }
    return n;
}
