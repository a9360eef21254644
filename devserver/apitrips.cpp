// Trips, the trip graph, sharing visibility, budget exports, flight lookup and place details.
#include "devserver/apiserver.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace devserver {

namespace {

// Amounts are added up per trip and per payer, and a payer's sum is set against the even share;
// keeping the absolute total of a trip's expenses within half the 64-bit range keeps every one
// of those sums and differences in range, whichever expenses a member can see.
constexpr qint64 maxTripExpenseTotal = std::numeric_limits<qint64>::max() / 2;

// A sum that could not be represented is refused rather than wrapped around.
qint64 checkedSum(qint64 a, qint64 b)
{
    // The builtin reports overflow instead of performing it, so the test is defined even at the
    // limits. The exception ends the request with a 400.
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        throw HttpError{400, QStringLiteral("The expenses of this trip add up to more than can be counted.")};
    return out;
}

QString money(qint64 cents)
{
    // Unsigned, so the most negative amount has a magnitude too.
    const quint64 a = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    // The remainder is padded to two digits: 123456 gives "1234.56" and -5 gives "-0.05". The sign
    // is added separately because -5 / 100 is 0 and would lose it.
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char('.')
        + QString::number(a % 100).rightJustified(2, QLatin1Char('0'));
}

QString csvCell(QString value)
{
    // Spreadsheets run a cell that starts like this as a formula; a leading apostrophe keeps it text.
    if (!value.isEmpty() && QStringView(u"=+-@\t\r").contains(value.front()))
        value.prepend(QLatin1Char('\''));
    if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n'))
        || value.contains(QLatin1Char('\r'))) {
        // Quoting comes after the apostrophe so that the apostrophe lands inside the quotes:
        // =A1,B1 becomes "'=A1,B1". Inner quotes are doubled, as CSV readers expect.
        QString quoted = value;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return value;
}

// A yes/no field as the app may send it (a boolean or a number); missing or anything else: fallback.
bool flag(const Json &obj, const char *key, bool fallback)
{
    // Strings are not interpreted: "false" gives the fallback, whereas 0 gives false and any other
    // number true.
    auto it = obj.find(key);
    if (it == obj.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0;
    return fallback;
}

bool splitOf(const Json &expense)
{
    // An expense is split unless it says otherwise. statement() and the CSV export both ask here,
    // so they agree on which expenses are shared.
    return flag(expense, "split", true);
}

} // namespace

Json ApiServer::tripJson(const Record &t)
{
    // Works on a copy of the stored body: the id, owner and location count are worked out for each
    // reply, and the defaults below are not written back.
    Json j = t.body;
    j["id"] = t.id;
    const auto members = m_store->members(t.id);
    for (const auto &m : members) {
        if (m.second == QLatin1String("owner"))
            j["owner_id"] = m.first;
    }
    j["location_count"] = m_store->count(QStringLiteral("locations"), {t.id, 0, 0});
    // Without a stored number the size of the member list is used, so the figure follows people
    // joining or leaving; a stored number stays fixed.
    if (!j.contains("participants") || j["participants"].is_null())
        j["participants"] = members.size();
    if (!j.contains("currency") || j["currency"].is_null())
        j["currency"] = "USD";
    return j;
}

QString ApiServer::sectionOf(const QString &kind) const
{
    static const QHash<QString, QString> sections{
        {QStringLiteral("locations"), QStringLiteral("itinerary_calendar")},
        {QStringLiteral("activities"), QStringLiteral("activities")},
        {QStringLiteral("stays"), QStringLiteral("stays_bookings")},
        {QStringLiteral("legs"), QStringLiteral("flights_legs")},
        {QStringLiteral("expenses"), QStringLiteral("expenses_budget")},
        {QStringLiteral("ideas"), QStringLiteral("ideas")},
        {QStringLiteral("document"), QStringLiteral("documents_attachments")},
        {QStringLiteral("photo"), QStringLiteral("photos")},
    };
    // A kind that is not listed, such as "shopping", gives an empty section, which visibleTo()
    // treats as shared unless the record's own override hides it.
    return sections.value(kind);
}

ApiServer::TripCache::TripCache(ApiServer &server, qint64 tripId)
    : m_server(server)
    , m_outer(server.m_cache)
    , m_tripId(tripId)
{
    // Keeps the first record for each owner, matching the uncached path in sectionShared(), which
    // also takes the first.
    for (const Record &r : server.m_store->records(QStringLiteral("sharing"), {tripId, 0, 0})) {
        if (!m_sharing.contains(r.ownerId))
            m_sharing.insert(r.ownerId, r.body);
    }
    for (const Record &doc : server.m_store->records(QStringLiteral("document"), {tripId, 0, 0}))
        m_documents[doc.parentId].append(doc);
    // Published last, so nothing can read a half-filled cache, and an exception while loading
    // leaves the server's pointer as it was.
    server.m_cache = this;
}

ApiServer::TripCache::~TripCache()
{
    // Restores the cache that was active before, so caches may be nested as long as they end in
    // reverse order, which local variables ensure.
    m_server.m_cache = m_outer;
}

bool ApiServer::sectionShared(qint64 tripId, qint64 userId, const QString &section)
{
    Json prefs;
    // A cache for another trip is ignored. A member without stored switches yields null here and
    // falls through to the default below.
    if (m_cache && m_cache->m_tripId == tripId) {
        prefs = m_cache->m_sharing.value(userId);
    } else {
        const auto records = m_store->records(QStringLiteral("sharing"), {tripId, userId, 0});
        if (!records.isEmpty())
            prefs = records.first().body;
    }
    if (prefs.is_object()) {
        auto it = prefs.find(toStd(section));
        if (it != prefs.end() && it->is_boolean())
            return it->get<bool>();
    }
    // With no stored boolean for the section, everything is shared except the inventory.
    return section != QLatin1String("inventory");
}

bool ApiServer::visibleTo(const Record &r, const QString &section, qint64 viewer)
{
    // Rules run from strongest to weakest: records without an owner and one's own are visible
    // whatever the switches say, then the record's override decides, and only then the owner's
    // switch for the section. A record marked "share" is therefore visible even if its owner has
    // turned the section off.
    if (r.ownerId == 0 || r.ownerId == viewer)
        return true;
    const QString override = text(r.body, "share_override");
    if (override == QLatin1String("dont_share"))
        return false;
    if (override == QLatin1String("share") || section.isEmpty())
        return true;
    return sectionShared(r.tripId, r.ownerId, section);
}

Json ApiServer::sharingPreferences(qint64 tripId, qint64 userId)
{
    // Goes through sectionShared() rather than the stored record, so sections the member never set
    // appear with their default value.
    Json list = Json::array();
    for (const char *section : sharingSections)
        list.push_back(Json{{"section", section}, {"shared", sectionShared(tripId, userId, QLatin1String(section))}});
    return list;
}

Json ApiServer::membersJson(qint64 tripId)
{
    Json list = Json::array();
    for (const auto &m : m_store->members(tripId)) {
        // A member whose account cannot be found is left out, so this list may be shorter than the
        // count tripJson() uses for participants.
        auto u = m_store->userById(m.first);
        if (!u)
            continue;
        list.push_back(Json{{"id", u->id}, {"user_id", u->id}, {"display_name", toStd(u->displayName)},
                            {"email", toStd(u->email)}, {"role", toStd(m.second)}});
    }
    return list;
}

Json ApiServer::graph(const Call &c, qint64 tripId)
{
    // Must live until the reply is built: the visibility checks below read the sharing switches
    // from it. Nothing in this method may write.
    const TripCache cache(*this, tripId);
    Json g = Json::object();
    g["trip"] = tripJson(trip(tripId));
    for (const char *kind : {"locations", "legs", "stays", "activities", "ideas", "expenses", "shopping"}) {
        Json list = Json::array();
        const QString k = QLatin1String(kind);
        for (const Record &r : m_store->records(k, {tripId, 0, 0})) {
            // Records are filtered for the calling user, so two members can get different graphs
            // of the same trip. Membership itself is not checked here; the route has to do that
            // first.
            if (visibleTo(r, sectionOf(k), c.userId))
                list.push_back(entryJson(r));
        }
        g[kind] = list;
    }
    Json connections = Json::array();
    for (const Record &r : m_store->records(QStringLiteral("connections"), {tripId, 0, 0}))
        connections.push_back(r.body);
    g["connections"] = connections;
    g["members"] = membersJson(tripId);
    Json albums = Json::array();
    for (const Record &r : m_store->records(QStringLiteral("album"), {tripId, 0, 0}))
        albums.push_back(albumJson(r, c.userId));
    g["albums"] = albums;
    Json timelines = Json::array();
    for (const Record &r : m_store->records(QStringLiteral("timeline"), {tripId, 0, 0}))
        timelines.push_back(timelineJson(r, c.userId));
    g["timelines"] = timelines;
    Json book = Json::array();
    for (const Record &r : m_store->records(QStringLiteral("address_entry"), {tripId, 0, 0}))
        book.push_back(addressEntryJson(r));
    g["address_book"] = book;
    Json attachments = Json::array();
    // These are the documents attached to the trip itself, and each still has to pass the sharing
    // rules of its owner.
    for (const Record &doc : documentsOf(tripId, QStringLiteral("trip"), 0)) {
        if (visibleTo(doc, sectionOf(QStringLiteral("document")), c.userId))
            attachments.push_back(documentJson(doc));
    }
    g["attachments"] = attachments;
    g["my_sharing_preferences"] = sharingPreferences(tripId, c.userId);
    return g;
}

Json ApiServer::statement(const Call &c, qint64 tripId)
{
    // Both exports are built here, and the sums cover only the expenses this caller may see, so
    // members with different access can get different totals.
    const TripCache cache(*this, tripId);
    const Record t = trip(tripId);
    const Json tj = tripJson(t);
    Json expenses = Json::array();
    qint64 total = 0;
    qint64 splitTotal = 0;
    std::vector<std::pair<QString, qint64>> paid;   // in order of first appearance
    std::map<QString, qint64> splitPaid;
    // A linear search keeps payers in the order they first appear, which a map would not. A name's
    // first amount needs no overflow check because nothing is added to it.
    auto addPaid = [&paid](const QString &name, qint64 cents) {
        for (auto &p : paid) {
            if (p.first == name) {
                p.second = checkedSum(p.second, cents);
                return;
            }
        }
        paid.emplace_back(name, cents);
    };
    for (const Record &r : m_store->records(QStringLiteral("expenses"), {tripId, 0, 0})) {
        // An excluded expense is missing from the list as well as from the sums, so the listed
        // rows add up to the total.
        if (!visibleTo(r, sectionOf(QStringLiteral("expenses")), c.userId) || flag(r.body, "exclude_from_total", false))
            continue;
        Json e = r.body;
        const qint64 cents = integer(e, "amount_cents");
        QString payer = text(e, "payer_name");
        if (payer.isEmpty())
            payer = text(e, "payer");
        if (payer.isEmpty())
            payer = QStringLiteral("Unknown payer");
        // The resolved name is written back into the copy, so the CSV export shows the same payer
        // under which the amount was summed.
        e["payer_name"] = toStd(payer);
        expenses.push_back(e);
        total = checkedSum(total, cents);
        addPaid(payer, cents);
        // Unsplit expenses count towards the total and the payer's sum but stay out of the
        // settling below.
        if (splitOf(e)) {
            splitTotal = checkedSum(splitTotal, cents);
            splitPaid[payer] = checkedSum(splitPaid[payer], cents);
        }
    }
    // Everyone on the trip shares split expenses evenly; payers outside the member list count too.
    QStringList people;
    for (const auto &m : membersJson(tripId))
        people.append(fromStd(m.value("display_name", std::string())));
    for (const auto &p : splitPaid) {
        if (!people.contains(p.first))
            people.append(p.first);
    }
    // The larger of the stated number and the known people is used, so a trip planned for 4 with 2
    // members splits by 4. At least 1, so the division below is always defined.
    const qint64 participants = std::max<qint64>(1, std::max<qint64>(integer(tj, "participants", 0), people.size()));
    const qint64 share = qint64(std::llround(double(splitTotal) / double(participants)));
    std::vector<std::pair<QString, qint64>> debtors, creditors;
    for (const QString &person : people) {
        // Positive means the person paid more than the share and is owed money, negative that they
        // owe. With 10000 cents paid by A for three people the share is 3333, so A stands at 6667
        // and the other two at -3333 each.
        const qint64 balance = checkedSum(splitPaid.count(person) ? splitPaid[person] : 0, -share);
        if (balance < 0)
            debtors.emplace_back(person, -balance);
        else if (balance > 0)
            creditors.emplace_back(person, balance);
    }
    Json settle = Json::array();
    size_t d = 0, k = 0;
    // Each round pays the smaller of the two open amounts, which brings at least one side to zero,
    // so the loop ends. In the example B and C each pay A 3333; the cent left over from rounding
    // stays with A because no debtor remains.
    while (d < debtors.size() && k < creditors.size()) {
        const qint64 amount = std::min(debtors[d].second, creditors[k].second);
        if (amount > 0)
            settle.push_back(Json{{"from", toStd(debtors[d].first)}, {"to", toStd(creditors[k].first)}, {"amount_cents", amount}});
        debtors[d].second -= amount;
        creditors[k].second -= amount;
        if (debtors[d].second == 0)
            ++d;
        if (creditors[k].second == 0)
            ++k;
    }
    Json byPayer = Json::array();
    for (const auto &p : paid)
        byPayer.push_back(Json{{"name", toStd(p.first)}, {"paid_cents", p.second}});
    // Throws a 401 when the account is gone, so no statement is produced for a user who cannot be
    // named.
    const User me = user(c.userId);
    return Json{{"trip", {{"id", tripId}, {"name", tj.value("name", Json())}, {"start_date", tj.value("start_date", Json())},
                          {"end_date", tj.value("end_date", Json())}, {"currency", tj.value("currency", Json())}}},
                {"exported_for", toStd(me.displayName.isEmpty() ? me.email : me.displayName)},
                {"exported_at", toStd(nowText())},
                {"expenses", expenses},
                {"stats", {{"total_cents", total}, {"split_total_cents", splitTotal}, {"participants", participants},
                           {"by_payer", byPayer}, {"per_person_share_cents", share}, {"settle_up", settle}}}};
}

void ApiServer::checkExpenseTotal(qint64 tripId)
{
    qint64 total = 0;
    for (const Record &r : m_store->records(QStringLiteral("expenses"), {tripId, 0, 0})) {
        const qint64 cents = integer(r.body, "amount_cents");
        // The two range tests come first so that std::abs() never gets the most negative value,
        // which has no positive counterpart. Subtracting from the limit instead of adding to the
        // total keeps the comparison itself from overflowing.
        if (cents < -maxTripExpenseTotal || cents > maxTripExpenseTotal || total > maxTripExpenseTotal - std::abs(cents))
            throw HttpError{400, QStringLiteral("That amount is too large: the trip's expenses would add up to more "
                                                "than can be counted.")};
        // Magnitudes are summed, so a refund does not make room for a larger expense. Otherwise a
        // member who cannot see the refund could get a sum beyond the limit.
        total += std::abs(cents);
    }
}

void ApiServer::addTripRoutes()
{
    m_router.add("GET", QStringLiteral("trips"), [this](Call &c) {
        Json list = Json::array();
        for (qint64 id : m_store->tripsOf(c.userId)) {
            if (auto t = m_store->record(id, QStringLiteral("trip")))
                list.push_back(tripJson(*t));
        }
        return Reply::json(Json{{"trips", list}});
    });

    m_router.add("POST", QStringLiteral("trips"), [this](Call &c) {
        const Json &b = object(c);
        const QString name = text(b, "name").trimmed();
        // The empty test must come first: it covers a missing key, for which the lookup after it
        // would be undefined. The type test is needed because text() would accept the number 5 as
        // "5".
        if (name.isEmpty() || !b["name"].is_string())
            throw HttpError{400, QStringLiteral("Give the trip a name.")};
        Json t{{"name", toStd(name)}};
        for (const char *key : {"start_date", "end_date"}) {
            if (!b.contains(key))
                continue;
            // Null and empty text pass as "no date" and are stored as sent; they give an invalid
            // QDate below, which skips the order check.
            requireDate(b, key);
            t[key] = b[key];
        }
        const QDate start = dateOf(t.value("start_date", Json())), end = dateOf(t.value("end_date", Json()));
        // Equal dates are allowed, so a trip may last a single day.
        if (start.isValid() && end.isValid() && start > end)
            throw HttpError{400, QStringLiteral("The trip cannot end before it starts.")};
        for (const char *key : {"budget_cents", "participants"}) {
            if (b.contains(key) && !b[key].is_null()) {
                // Stricter than integer(), which would take "3" or 3.7: a value of the wrong type
                // is refused here instead of being converted. Null counts as not given.
                if (!b[key].is_number_integer())
                    throw HttpError{400, QStringLiteral("%1 must be a whole number.").arg(QLatin1String(key))};
                t[key] = b[key];
            }
        }
        if (b.contains("currency") && b["currency"].is_string())
            t["currency"] = b["currency"];
        t["created_by_user_id"] = c.userId;
        t["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("trip"), 0, c.userId, 0, t);
        // Has to precede the reply, because tripJson() takes owner_id and the default participant
        // count from the member list.
        m_store->setMember(id, c.userId, QStringLiteral("owner"));
        // Every trip has one main timeline that everybody shares.
        m_store->insert(QStringLiteral("timeline"), id, c.userId, id,
                        Json{{"title", "Trip chat"}, {"is_main", true}, {"is_event", false},
                             {"created_by_user_id", c.userId}, {"created_at", toStd(nowText())}});
        // The record is read back from the store, so the answer has the same shape as in the trip
        // list, including the default currency.
        return Reply::json(tripJson(trip(id)), 201);
    });

    m_router.add("GET", QStringLiteral("trips/:t"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        // graph() trusts its caller on membership, so this check must stay ahead of it.
        requireMember(c, t);
        return Reply::json(graph(c, t));
    });

    m_router.add("GET", QStringLiteral("trips/:t/budget/export-statement"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        return Reply::json(Json{{"statement", statement(c, t)}});
    });

    m_router.add("GET", QStringLiteral("trips/:t/budget/export.csv"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        // Reuses the statement, so filtering, payer names and the number of participants match the
        // JSON export.
        const Json s = statement(c, t);
        const qint64 participants = std::max<qint64>(1, s["stats"].value("participants", qint64(1)));
        QString csv = QStringLiteral("date,payer,category,name,amount,split_share\r\n");
        for (const Json &e : s["expenses"]) {
            QString date = text(e, "expense_date");
            if (date.isEmpty())
                date = text(e, "created_at");
            const qint64 cents = integer(e, "amount_cents");
            // Each row is rounded on its own, so the shares need not add up to the statement's
            // per-person share: 1000 cents among three gives "3.33". An expense that is not split
            // leaves the cell empty.
            const QString share = splitOf(e) ? money(qint64(std::llround(double(cents) / double(participants)))) : QString();
            // Cutting to ten characters leaves the date of a timestamp: "2026-06-01T10:30:00Z"
            // becomes "2026-06-01". The amounts bypass csvCell() because it would put an
            // apostrophe before a minus sign and turn the number into text.
            csv += csvCell(date.left(10)) + QLatin1Char(',') + csvCell(text(e, "payer_name")) + QLatin1Char(',')
                + csvCell(text(e, "category")) + QLatin1Char(',') + csvCell(text(e, "name")) + QLatin1Char(',')
                + money(cents) + QLatin1Char(',') + share + QStringLiteral("\r\n");
        }
        return Reply::bytes(csv.toUtf8(), "text/csv; charset=utf-8");
    });

    m_router.add("POST", QStringLiteral("flights/lookup"), [this](Call &c) {
        const Json &b = object(c);
        QString number = text(b, "flight_number").toUpper();
        // Together with the upper-casing this lets "xy 12" find the key "XY12"; the normalized
        // form is also what the reply returns.
        number.remove(QLatin1Char(' '));
        const QString date = text(b, "date");
        // Loaded on the first lookup and kept for the life of the process. If the fixture cannot
        // be read this is an empty object, and each lookup gets the "offline" answer.
        static const Json flights = loadFixture(QStringLiteral(":/devserver/flights.json"));
        auto it = flights.find(toStd(number));
        // A miss is a normal answer with status 200 and available set to false, not an error. The
        // iterator may be dereferenced only after this test.
        if (number.isEmpty() || it == flights.end() || !QDate::fromString(date, Qt::ISODate).isValid())
            return Reply::json(Json{{"available", false},
                                    {"message", "Flight lookup is offline on the development server; "
                                                "only its sample flights can be looked up. Enter the details by hand."}});
        Json f = *it;
        Json flight{{"carrier", f.value("carrier", "")}, {"flight_number", toStd(number)},
                    {"from_place", f.value("from_place", "")}, {"to_place", f.value("to_place", "")}};
        const QDate day = QDate::fromString(date, Qt::ISODate);
        flight["depart_at"] = toStd(day.toString(Qt::ISODate) + QLatin1Char('T') + fromStd(f.value("depart_time", "00:00")));
        // The offset handles arrivals on a later day: departing 2026-06-30 with an offset of 1
        // arrives on 2026-07-01. Fixture times are joined on as they stand, without a zone.
        flight["arrive_at"] = toStd(day.addDays(f.value("arrive_day_offset", 0)).toString(Qt::ISODate) + QLatin1Char('T')
                                    + fromStd(f.value("arrive_time", "00:00")));
        flight["gate_origin"] = f.value("gate_origin", "");
        flight["status"] = f.value("status", "scheduled");
        return Reply::json(Json{{"available", true}, {"found", true}, {"flight", flight}});
    });

    m_router.add("GET", QStringLiteral("places/details"), [](Call &c) {
        const QString name = queryValue(c, QStringLiteral("name"));
        bool latOk = false, lngOk = false;
        const double lat = queryValue(c, QStringLiteral("lat")).toDouble(&latOk);
        const double lng = queryValue(c, QStringLiteral("lng")).toDouble(&lngOk);
        // The ok flags are needed because a missing or unreadable number converts to 0, which
        // would otherwise pass as a valid coordinate.
        if (name.trimmed().isEmpty() || !latOk || !lngOk || std::abs(lat) > 90 || std::abs(lng) > 180)
            throw HttpError{400, QStringLiteral("A place needs a name, lat and lng.")};
        Json place{{"name", toStd(name)}, {"lat", lat}, {"lng", lng}};
        const QString address = queryValue(c, QStringLiteral("address"));
        // The address is optional and appears in the reply only when one was sent.
        if (!address.isEmpty())
            place["address"] = toStd(address);
        // No outside review services are reachable from the development server.
        return Reply::json(Json{{"place", place},
                                {"reviews", {{"google", {{"status", "unavailable"}, {"reviews", Json::array()}}},
                                             {"yelp", {{"status", "unavailable"}, {"reviews", Json::array()}}}}},
                                {"cached", false}});
    });
}

} // namespace devserver
