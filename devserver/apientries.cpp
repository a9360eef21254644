// Trip entries, their documents and e-mail links, trip documents, connections and the shopping list.
#include "devserver/apiserver.h"

#include <QUrl>

namespace devserver {

namespace {

// Maps each record kind to the scope word its documents store in scope_kind, for instance
// "activities" to "activity". It also serves as the list of kinds that can own documents. The
// values differ from one another, and kindOfScope relies on that to turn a scope back into one
// kind.
const QHash<QString, QString> &scopeOfKind()
{
    // Built once, on the first call, so handing out a reference is fine for the life of the
    // program.
    static const QHash<QString, QString> scopes{
        {QStringLiteral("activities"), QStringLiteral("activity")}, {QStringLiteral("ideas"), QStringLiteral("idea")},
        {QStringLiteral("legs"), QStringLiteral("leg")},            {QStringLiteral("stays"), QStringLiteral("stay")},
        {QStringLiteral("expenses"), QStringLiteral("expense")},    {QStringLiteral("shopping"), QStringLiteral("shopping")},
    };
    return scopes;
}

// Searches the map by value: "leg" gives "legs". A word that is no entry scope, "trip" included,
// gives an empty string, and callers must test for that before they use the result as a kind.
QString kindOfScope(const QString &scope)
{
    return scopeOfKind().key(scope);
}

// Shopping is in the map because its items own documents, yet it is refused here. Its own routes
// strip the pickup keys and keep the linked expense in step, which the general entry routes do not
// do.
QString entryKind(const Call &c)
{
    const QString kind = c.param(QStringLiteral("kind"));
    if (!scopeOfKind().contains(kind) || kind == QLatin1String("shopping"))
        throw HttpError{404, QStringLiteral("Unknown kind of entry.")};
    return kind;
}

// Keys only the server writes; a caller's map never sets them.
const char *const serverKeys[] = {"id", "trip_id", "created_by_user_id", "created_at", "updated_at", "documents",
                                  "email_links", "shopping_item_id", "timeline_id", "timeline_title"};
// State that belongs to picking an item up. Creating or editing a shopping item drops these keys
// from the caller's map, so an amount or an expense link can only come from the pickup route and
// syncPickupExpense.
const char *const pickupKeys[] = {"picked_up", "picked_up_by_name", "picked_up_by_user_id", "picked_up_date",
                                  "amount_cents", "expense_id"};

// Works on a copy and leaves keys it does not know in place, so the app may store fields the
// server never reads. Handlers call this first and then set created_by_user_id and the time
// themselves.
Json callerFields(const Json &body)
{
    Json out = body;
    for (const char *key : serverKeys)
        out.erase(key);
    return out;
}

// Missing and null values pass, since a cleared field is legal. A number with a fraction is
// refused: 12 passes, 12.5 does not. Sign and size are not looked at. Call it before any write, so
// that a refused body leaves nothing stored.
void checkTypes(const Json &body)
{
    for (const char *key : {"amount_cents", "cost_cents", "nights", "sort_order", "location_id", "quantity"}) {
        auto it = body.find(key);
        if (it != body.end() && !it->is_null() && !it->is_number_integer())
            throw HttpError{400, QStringLiteral("%1 must be a whole number.").arg(QLatin1String(key))};
    }
    auto name = body.find("name");
    if (name != body.end() && !name->is_null() && !name->is_string())
        throw HttpError{400, QStringLiteral("name must be text.")};
    requireDate(body, "expense_date");
}

// Missing, null and "" are blank. A 0, a false, an empty list or a string of spaces counts as
// filled in, so an import does not overwrite a cost of 0.
bool blank(const Json &obj, const std::string &key)
{
    auto it = obj.find(key);
    return it == obj.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty());
}

} // namespace

// Picks out the keys a client gets to see and takes the id from the record. The stored bytes are
// not part of it; they are fetched by the download routes.
Json ApiServer::documentJson(const Record &doc) const
{
    Json j{{"id", doc.id}};
    for (const char *key : {"name", "mime", "size_bytes", "scope_kind", "scope_id", "created_by_user_id", "created_at"}) {
        // Keys may be absent, as scope_id is on a trip document, and operator[] on a const Json
        // must not be asked for a missing key.
        if (doc.body.contains(key))
            j[key] = doc.body[key];
    }
    return j;
}

// A scopeId of 0 means the trip itself, whose documents have the trip's id as their parent. The
// result is not filtered by visibility: callers either have checked the entry already or test each
// trip document themselves.
QList<Record> ApiServer::documentsOf(qint64 tripId, const QString &scopeKind, qint64 scopeId)
{
    const qint64 parent = scopeId ? scopeId : tripId;
    // The cache answers only for the trip it was made for; any other trip goes to the store. Both
    // ways select by parent alone, so scope_kind is compared afterwards.
    const QList<Record> all = m_cache && m_cache->m_tripId == tripId
        ? m_cache->m_documents.value(parent)
        : m_store->records(QStringLiteral("document"), {tripId, 0, parent});
    QList<Record> out;
    for (const Record &doc : all) {
        if (text(doc.body, "scope_kind") == scopeKind)
            out.append(doc);
    }
    return out;
}

// Turns a record into its reply form: the body, the record's id and, for kinds found in
// scopeOfKind, a documents list that is gathered afresh each time. It does no access check, so
// pass only records that came through entry() or visibleTo, or that the caller has just made.
Json ApiServer::entryJson(const Record &r)
{
    Json j = r.body;
    j["id"] = r.id;
    const QString scope = scopeOfKind().value(r.kind);
    if (!scope.isEmpty()) {
        Json docs = Json::array();
        for (const Record &doc : documentsOf(r.tripId, scope, r.id))
            docs.push_back(documentJson(doc));
        j["documents"] = docs;
    }
    return j;
}

// The gate for every route that names an entry. A missing entry, one of another trip and one
// hidden from the caller all end in the same 404, so the answer does not reveal that a hidden
// entry exists.
Record ApiServer::entry(const Call &c, qint64 tripId, const QString &kind, qint64 id)
{
    auto r = m_store->record(id, kind);
    if (!r || r->tripId != tripId || !visibleTo(*r, sectionOf(kind), c.userId))
        throw HttpError{404, QStringLiteral("That entry no longer exists.")};
    return *r;
}

// Stores one upload under an entry, or under the trip when scopeId is 0. It checks no rights, so
// the route must have called requireContributor and resolved the entry. With mimeWhenGiven a
// missing type is kept as an empty string instead of becoming application/octet-stream.
Reply ApiServer::uploadDocument(const Call &c, qint64 tripId, const QString &scopeKind, qint64 scopeId, bool mimeWhenGiven)
{
    const Json &b = object(c);
    const QString name = text(b, "name").trimmed();
    if (name.isEmpty() || !b["name"].is_string())
        throw HttpError{400, QStringLiteral("A document needs a name.")};
    // Decoding comes before the insert, so an upload that fails here leaves no document record
    // behind.
    const QByteArray data = decodeUpload(b.contains("data_base64") ? b["data_base64"] : Json(), "data_base64");
    QString mime = text(b, "mime");
    if (mime.isEmpty() && !mimeWhenGiven)
        mime = QStringLiteral("application/octet-stream");
    Json doc{{"name", toStd(name)}, {"mime", toStd(mime)}, {"size_bytes", data.size()}, {"scope_kind", toStd(scopeKind)}};
    // Only documents of an entry carry scope_id. For a trip document the parent id passed to
    // insert is the trip's own.
    if (scopeKind != QLatin1String("trip"))
        doc["scope_id"] = scopeId;
    doc["created_by_user_id"] = c.userId;
    doc["created_at"] = toStd(nowText());
    const qint64 id = m_store->insert(QStringLiteral("document"), tripId, c.userId, scopeId ? scopeId : tripId, doc);
    // The bytes are filed under the id that insert has just returned, which is why the record has
    // to exist first. The download routes look them up by that same id.
    m_store->setBlob(id, data);
    return Reply::json(documentJson(*m_store->record(id, QStringLiteral("document"))), 201);
}

// Finds a document only through the place it belongs to: trip, scope and parent must all match.
// Document 12 of leg 5 therefore gives a 404 when asked for through leg 6. Text that is no id ends
// in the same 404.
Record ApiServer::reachableDocument(const Call &c, qint64 tripId, const QString &scopeKind, qint64 scopeId,
                                   const QString &docId)
{
    const auto id = idFromText(docId);
    auto doc = id ? m_store->record(*id, QStringLiteral("document")) : std::nullopt;
    // An entry's documents go with the entry, which the caller has checked; a trip document is
    // reachable only where the trip's list shows it.
    if (!doc || doc->tripId != tripId || text(doc->body, "scope_kind") != scopeKind
        || doc->parentId != (scopeId ? scopeId : tripId)
        || (!scopeId && !visibleTo(*doc, sectionOf(QStringLiteral("document")), c.userId)))
        throw HttpError{404, QStringLiteral("That document no longer exists.")};
    return *doc;
}

Reply ApiServer::downloadDocument(const Call &c, qint64 tripId, const QString &scopeKind, qint64 scopeId,
                                  const QString &docId)
{
    // A document record without stored bytes is answered with an empty body rather than an error.
    const Record doc = reachableDocument(c, tripId, scopeKind, scopeId, docId);
    // Stored files go back as plain bytes; the caller knows what it asked for.
    return Reply::bytes(m_store->blob(doc.id).value_or(QByteArray()), "application/octet-stream");
}

// Asks for contributor rights itself, so routes that hand over to it need no more than a member
// check of their own.
Reply ApiServer::deleteDocument(const Call &c, qint64 tripId, const QString &scopeKind, qint64 scopeId, const QString &docId)
{
    requireContributor(c, tripId);
    m_store->remove(reachableDocument(c, tripId, scopeKind, scopeId, docId).id);
    return Reply::ok();
}

// Brings the expense of a shopping item in line with the item. Picked up with an amount means one
// linked expense, created or updated; anything else means none. It changes item.body only in
// memory, so callers must store the item afterwards or the new expense_id is lost.
void ApiServer::syncPickupExpense(Record &item, qint64 actor)
{
    const qint64 linked = integer(item.body, "expense_id");
    auto expense = linked ? m_store->record(linked, QStringLiteral("expenses")) : std::nullopt;
    const bool picked = item.body.value("picked_up", false) == true;
    // The test is for the key, not its value, so an amount of 0 still gets an expense. When the
    // item is unpicked or has no amount, the linked expense is removed and the link set to null.
    if (!picked || !item.body.contains("amount_cents")) {
        if (expense)
            m_store->remove(expense->id);
        item.body["expense_id"] = nullptr;
        return;
    }
    // Starting from the stored expense keeps fields that were edited there, such as split. Name,
    // amount, category, payer and date are overwritten from the item at each sync.
    Json e = expense ? expense->body : Json::object();
    e["name"] = item.body.value("name", Json("Shopping"));
    e["amount_cents"] = item.body["amount_cents"];
    e["category"] = item.body.contains("category") && !blank(item.body, "category") ? item.body["category"] : Json("Shopping");
    e["payer_name"] = item.body.value("picked_up_by_name", Json(""));
    e["expense_date"] = item.body.value("picked_up_date", Json());
    if (!e.contains("split"))
        e["split"] = 1;
    // The link back to the item. Deleting the expense through the entry routes uses it to find the
    // item and clear its expense_id.
    e["shopping_item_id"] = item.id;
    if (!expense) {
        e["created_by_user_id"] = actor;
        e["created_at"] = toStd(nowText());
        item.body["expense_id"] = m_store->insert(QStringLiteral("expenses"), item.tripId, actor, 0, e);
    } else {
        expense->body = e;
        m_store->update(*expense);
    }
    // Reached only when an expense was added or changed; the removal branch has returned before
    // this.
    checkExpenseTotal(item.tripId);
}

// Handlers read the ids, check the caller's role and then load the entry through entry(). Reading
// takes a member; each change takes a contributor, checked in the route or, for deleting
// documents, in deleteDocument. Everything under items/:kind shares the kinds of entryKind, while
// shopping has its own routes further down.
void ApiServer::addEntryRoutes()
{
    m_router.add("POST", QStringLiteral("trips/:t/items/:kind"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireContributor(c, t);
        Json body = callerFields(object(c));
        checkTypes(body);
        body["created_by_user_id"] = c.userId;
        body["created_at"] = toStd(nowText());
        // An expense needs somebody who paid. Any one of the three payer keys is enough; if all
        // are blank, the caller's display name is put in.
        if (kind == QLatin1String("expenses") && blank(body, "payer_name") && blank(body, "payer")
            && blank(body, "payer_participant_id"))
            body["payer_name"] = toStd(displayName(c.userId));
        const qint64 id = m_store->insert(kind, t, c.userId, 0, body);
        if (kind == QLatin1String("expenses"))
            checkExpenseTotal(t);
        return Reply::json(entryJson(entry(c, t, kind, id)), 201);
    });

    m_router.add("PUT", QStringLiteral("trips/:t/items/:kind/:e"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireContributor(c, t);
        Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        Json body = callerFields(object(c));
        checkTypes(body);
        // The editors send every field they own and leave cleared ones out, so the caller's map
        // replaces the entry; what the server itself recorded stays.
        for (const char *key : serverKeys) {
            // Without this an edit would cut the ties held in shopping_item_id and timeline_id,
            // because callerFields has just removed those keys from the new body.
            if (r.body.contains(key))
                body[key] = r.body[key];
        }
        // An expense keeps its payer and date when the caller leaves them out. Sending the key
        // with null does clear it, as only absence is tested. Other fields left out, category for
        // instance, are gone after the edit.
        if (kind == QLatin1String("expenses")) {
            for (const char *key : {"payer_name", "payer", "payer_participant_id", "expense_date"}) {
                if (!body.contains(key) && r.body.contains(key))
                    body[key] = r.body[key];
            }
        }
        // Set after the loop over serverKeys, which would otherwise put the old time back.
        body["updated_at"] = toStd(nowText());
        r.body = body;
        m_store->update(r);
        if (kind == QLatin1String("expenses"))
            checkExpenseTotal(t);
        return Reply::json(entryJson(r));
    });

    m_router.add("DELETE", QStringLiteral("trips/:t/items/:kind/:e"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireContributor(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        // An expense that came from a picked-up item is still named in that item's expense_id. The
        // link is cleared so that the item does not point to a removed record; the item itself
        // stays picked up.
        if (kind == QLatin1String("expenses")) {
            if (auto item = m_store->record(integer(r.body, "shopping_item_id"), QStringLiteral("shopping"))) {
                item->body["expense_id"] = nullptr;
                m_store->update(*item);
            }
        }
        m_store->remove(r.id);
        return Reply::ok();
    });

    // Documents of an entry.
    m_router.add("GET", QStringLiteral("trips/:t/items/:kind/:e/documents"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireMember(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        // The documents key is sure to be there, since entryKind lets through only kinds that have
        // a document scope.
        return Reply::json(Json{{"documents", entryJson(r)["documents"]}});
    });
    m_router.add("POST", QStringLiteral("trips/:t/items/:kind/:e/documents"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireContributor(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        return uploadDocument(c, t, scopeOfKind().value(kind), r.id, false);
    });
    m_router.add("GET", QStringLiteral("trips/:t/items/:kind/:e/documents/:doc"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireMember(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        return downloadDocument(c, t, scopeOfKind().value(kind), r.id, c.param(QStringLiteral("doc")));
    });
    m_router.add("DELETE", QStringLiteral("trips/:t/items/:kind/:e/documents/:doc"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        // Membership is enough to get this far; deleteDocument then insists on a contributor.
        requireMember(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        return deleteDocument(c, t, scopeOfKind().value(kind), r.id, c.param(QStringLiteral("doc")));
    });

    // E-mail and guest-portal links of an entry.
    auto linkOf = [this](const Call &c, qint64 t, const Record &r) {
        const auto id = idFromText(c.param(QStringLiteral("link")));
        auto link = id ? m_store->record(*id, QStringLiteral("email_link")) : std::nullopt;
        if (!link || link->tripId != t || link->parentId != r.id)
            throw HttpError{404, QStringLiteral("That link no longer exists.")};
        return *link;
    };
    m_router.add("GET", QStringLiteral("trips/:t/items/:kind/:e/email-links"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireMember(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        Json links = Json::array();
        for (const Record &l : m_store->records(QStringLiteral("email_link"), {t, 0, r.id}))
            links.push_back(l.body);
        return Reply::json(Json{{"email_links", links}});
    });
    m_router.add("POST", QStringLiteral("trips/:t/items/:kind/:e/email-links"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireContributor(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        const Json &b = object(c);
        const QString url = text(b, "url").trimmed();
        const QUrl parsed(url, QUrl::StrictMode);
        // A host and a web scheme are both needed: a mailto address is a valid URL but has no
        // host, and a bare site name is read as a path. QUrl lowers the case of the scheme, so
        // HTTPS in capitals passes. What gets stored is the trimmed text as typed, not the parsed
        // form.
        if (url.isEmpty() || !parsed.isValid() || parsed.host().isEmpty()
            || (parsed.scheme() != QLatin1String("https") && parsed.scheme() != QLatin1String("http")))
            throw HttpError{400, QStringLiteral("Links must be web addresses (https://…).")};
        QString label = text(b, "label").trimmed();
        if (label.isEmpty())
            label = QStringLiteral("Link");
        // imported_at stays null until the link is imported or marked as such.
        Json link{{"label", toStd(label)}, {"url", toStd(url)}, {"imported_at", nullptr},
                  {"created_by_user_id", c.userId}, {"created_at", toStd(nowText())}};
        const qint64 id = m_store->insert(QStringLiteral("email_link"), t, c.userId, r.id, link);
        return Reply::json(m_store->record(id, QStringLiteral("email_link"))->body, 201);
    });
    m_router.add("DELETE", QStringLiteral("trips/:t/items/:kind/:e/email-links/:link"), [this, linkOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireContributor(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        m_store->remove(linkOf(c, t, r).id);
        return Reply::ok();
    });
    m_router.add("POST", QStringLiteral("trips/:t/items/:kind/:e/email-links/:link/mark-imported"), [this, linkOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireContributor(c, t);
        const Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        Record link = linkOf(c, t, r);
        // Records only that the link was dealt with; the entry is not touched. Marking it again
        // replaces the time.
        link.body["imported_at"] = toStd(nowText());
        m_store->update(link);
        return Reply::json(link.body);
    });
    m_router.add("POST", QStringLiteral("trips/:t/items/:kind/:e/email-links/:link/import"), [this, linkOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        const QString kind = entryKind(c);
        requireContributor(c, t);
        Record r = entry(c, t, kind, idParam(c, QStringLiteral("e")));
        Record link = linkOf(c, t, r);
        // Loaded on the first import and kept from then on. The keys are whole addresses, so a
        // link must match one exactly, to the last slash.
        static const Json fixtures = loadFixture(QStringLiteral(":/devserver/link-imports.json"));
        auto it = fixtures.find(link.body.value("url", std::string()));
        // An unknown address is a normal answer with an empty applied list, not an error. The link
        // keeps its imported_at as it was, so it can be tried again.
        if (it == fixtures.end() || !it->is_object()) {
            return Reply::json(Json{{"import", {{"applied", Json::array()},
                                                {"reason", "Reading links is not available on the development server "
                                                           "(only its sample portal can be read). The link stays saved."}}},
                                    {"item", entryJson(r)}});
        }
        // Only blank fields are filled in; what the traveller typed wins.
        Json applied = Json::array();
        // If the entry has a name but no address and the sample holds both, only the address is
        // taken and applied is ["address"].
        for (auto field = it->begin(); field != it->end(); ++field) {
            if (blank(r.body, field.key())) {
                r.body[field.key()] = field.value();
                applied.push_back(field.key());
            }
        }
        if (!applied.empty())
            m_store->update(r);
        // The link counts as imported even when nothing was blank; only the entry's own update is
        // skipped in that case.
        link.body["imported_at"] = toStd(nowText());
        m_store->update(link);
        const std::string reason = applied.empty() ? "Every field this link holds is already filled in."
                                                   : "Filled in the blank fields from the guest portal.";
        return Reply::json(Json{{"import", {{"applied", applied}, {"reason", reason}}}, {"item", entryJson(r)}});
    });

    // Trip documents.
    m_router.add("GET", QStringLiteral("trips/:t/documents"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        // Kept in a local for the whole handler, because documentsOf prefers a cache of the same
        // trip over asking the store.
        const TripCache cache(*this, t);
        Json docs = Json::array();
        for (const Record &doc : documentsOf(t, QStringLiteral("trip"), 0)) {
            // Tested one by one here, since a trip document has no entry whose visibility would
            // cover it.
            if (visibleTo(doc, sectionOf(QStringLiteral("document")), c.userId))
                docs.push_back(documentJson(doc));
        }
        return Reply::json(Json{{"documents", docs}});
    });
    m_router.add("POST", QStringLiteral("trips/:t/documents"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        return uploadDocument(c, t, QStringLiteral("trip"), 0, false);
    });
    m_router.add("GET", QStringLiteral("trips/:t/documents/:doc"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        return downloadDocument(c, t, QStringLiteral("trip"), 0, c.param(QStringLiteral("doc")));
    });
    m_router.add("DELETE", QStringLiteral("trips/:t/documents/:doc"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        // No role check is needed before this call, as deleteDocument starts with one.
        return deleteDocument(c, t, QStringLiteral("trip"), 0, c.param(QStringLiteral("doc")));
    });
    m_router.add("POST", QStringLiteral("trips/:t/documents/:doc/move"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        // Looked up by id alone, for the path does not say whether the document now belongs to the
        // trip or to an entry. That is why the trip is compared next and the source is checked
        // separately below.
        auto doc = m_store->record(idParam(c, QStringLiteral("doc")), QStringLiteral("document"));
        if (!doc || doc->tripId != t)
            throw HttpError{404, QStringLiteral("That document no longer exists.")};
        // Only a document the caller can reach may move, so a hidden one is not shown by moving it.
        const QString from = text(doc->body, "scope_kind");
        if (from == QLatin1String("trip")) {
            // Called only for the 404 it throws; the document is already at hand. The call to
            // entry() in the other branch serves the same purpose.
            reachableDocument(c, t, from, 0, QString::number(doc->id));
        } else {
            const QString fromKind = kindOfScope(from);
            if (fromKind.isEmpty())
                throw HttpError{404, QStringLiteral("That document no longer exists.")};
            entry(c, t, fromKind, doc->parentId);
        }
        const Json &b = object(c);
        QString scope = text(b, "scope_kind");
        // Callers may send the kind or the scope word: "legs" becomes "leg", while "leg" and
        // "trip" pass unchanged.
        if (scopeOfKind().contains(scope))
            scope = scopeOfKind().value(scope);
        if (scope == QLatin1String("trip")) {
            doc->parentId = t;
            doc->body["scope_kind"] = "trip";
            doc->body.erase("scope_id");
        } else {
            const QString kind = kindOfScope(scope);
            if (kind.isEmpty())
                throw HttpError{400, QStringLiteral("Documents can move to the trip or to one of its entries.")};
            const qint64 target = integer(b, "scope_id");
            if (target <= 0)
                throw HttpError{400, QStringLiteral("scope_id is missing.")};
            // Going through entry() keeps the target inside this trip and visible to the caller,
            // so a document cannot be moved into another trip or onto a hidden entry.
            const Record r = entry(c, t, kind, target);
            // parentId and scope_id have to change together: lists and access checks go by
            // parentId and scope_kind, while clients are shown scope_id. The bytes stay where they
            // are, since the document keeps its id.
            doc->parentId = r.id;
            doc->body["scope_kind"] = toStd(scope);
            doc->body["scope_id"] = r.id;
        }
        m_store->update(*doc);
        return Reply::json(documentJson(*doc));
    });

    // Connection notes of outside services.
    m_router.add("GET", QStringLiteral("trips/:t/connections"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        Json list = Json::array();
        for (const Record &r : m_store->records(QStringLiteral("connections"), {t, 0, 0}))
            list.push_back(r.body);
        return Reply::json(Json{{"connections", list}});
    });
    m_router.add("POST", QStringLiteral("trips/:t/connections"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        // Notes are free in form: apart from the server's own keys the caller's map is stored as
        // it comes, with no type checks.
        Json body = callerFields(object(c));
        body["created_by_user_id"] = c.userId;
        body["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("connections"), t, c.userId, 0, body);
        return Reply::json(m_store->record(id, QStringLiteral("connections"))->body, 201);
    });

    // Shopping list.
    m_router.add("POST", QStringLiteral("trips/:t/shopping"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        Json body = callerFields(object(c));
        // Done before checkTypes, so a stray amount_cents of the wrong type is ignored rather than
        // refused.
        for (const char *key : pickupKeys)
            body.erase(key);
        checkTypes(body);
        if (text(body, "name").trimmed().isEmpty())
            throw HttpError{400, QStringLiteral("Say what to get.")};
        body["picked_up"] = false;
        body["created_by_user_id"] = c.userId;
        body["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("shopping"), t, c.userId, 0, body);
        return Reply::json(entryJson(entry(c, t, QStringLiteral("shopping"), id)), 201);
    });
    m_router.add("PUT", QStringLiteral("trips/:t/shopping/:s"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        Record item = entry(c, t, QStringLiteral("shopping"), idParam(c, QStringLiteral("s")));
        Json body = callerFields(object(c));
        for (const char *key : pickupKeys)
            body.erase(key);
        checkTypes(body);
        // The name may be left out of a partial update, but if it is sent it must hold more than
        // spaces.
        if (body.contains("name") && text(body, "name").trimmed().isEmpty())
            throw HttpError{400, QStringLiteral("Say what to get.")};
        // Partial updates (the sharing toggle sends one key) change only what they name.
        for (auto it = body.begin(); it != body.end(); ++it)
            item.body[it.key()] = it.value();
        // Has to run before the update, because it writes expense_id into the item. It also
        // carries a new name or category over to the expense of an item that is already picked up.
        syncPickupExpense(item, c.userId);
        m_store->update(item);
        return Reply::json(entryJson(item));
    });
    m_router.add("DELETE", QStringLiteral("trips/:t/shopping/:s"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        const Record item = entry(c, t, QStringLiteral("shopping"), idParam(c, QStringLiteral("s")));
        // The expense goes with its item. The lookup skips a link whose expense no longer exists.
        if (const qint64 linked = integer(item.body, "expense_id"); linked && m_store->record(linked, QStringLiteral("expenses")))
            m_store->remove(linked);
        m_store->remove(item.id);
        return Reply::ok();
    });
    m_router.add("POST", QStringLiteral("trips/:t/shopping/:s/pickup"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        Record item = entry(c, t, QStringLiteral("shopping"), idParam(c, QStringLiteral("s")));
        const Json &b = object(c);
        // Stricter than checkTypes: a null amount is refused here, and an item without a price
        // must leave the key out.
        if (b.contains("amount_cents") && !b["amount_cents"].is_number_integer())
            throw HttpError{400, QStringLiteral("amount_cents must be a whole number.")};
        requireDate(b, "date");
        item.body["picked_up"] = true;
        item.body["picked_up_by_name"] = toStd(text(b, "picked_up_by_name"));
        item.body["picked_up_by_user_id"] = c.userId;
        // Without a date the server's current day is used, in the form 2024-05-31.
        item.body["picked_up_date"] = b.contains("date") && b["date"].is_string() ? b["date"] : Json(toStd(now().date().toString(Qt::ISODate)));
        // Picking up again replaces the earlier amount. If the second call has none, the old one
        // is erased and the sync below removes the expense.
        if (b.contains("amount_cents"))
            item.body["amount_cents"] = b["amount_cents"];
        else
            item.body.erase("amount_cents");
        syncPickupExpense(item, c.userId);
        m_store->update(item);
        return Reply::json(entryJson(item));
    });
    m_router.add("POST", QStringLiteral("trips/:t/shopping/:s/unpick"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        Record item = entry(c, t, QStringLiteral("shopping"), idParam(c, QStringLiteral("s")));
        item.body["picked_up"] = false;
        // With the amount gone and picked_up false, the sync that follows removes the linked
        // expense and sets expense_id to null.
        for (const char *key : {"picked_up_by_name", "picked_up_by_user_id", "picked_up_date", "amount_cents"})
            item.body.erase(key);
        syncPickupExpense(item, c.userId);
        m_store->update(item);
        return Reply::json(entryJson(item));
    });
    m_router.add("GET", QStringLiteral("trips/:t/shopping/:s/documents"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record item = entry(c, t, QStringLiteral("shopping"), idParam(c, QStringLiteral("s")));
        return Reply::json(Json{{"documents", entryJson(item)["documents"]}});
    });
    m_router.add("POST", QStringLiteral("trips/:t/shopping/:s/documents"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        const Record item = entry(c, t, QStringLiteral("shopping"), idParam(c, QStringLiteral("s")));
        // The last argument is true here, unlike for other entries: a missing type is stored as an
        // empty string.
        return uploadDocument(c, t, QStringLiteral("shopping"), item.id, true);
    });
    m_router.add("GET", QStringLiteral("trips/:t/shopping/:s/documents/:doc"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record item = entry(c, t, QStringLiteral("shopping"), idParam(c, QStringLiteral("s")));
        return downloadDocument(c, t, QStringLiteral("shopping"), item.id, c.param(QStringLiteral("doc")));
    });
    m_router.add("DELETE", QStringLiteral("trips/:t/shopping/:s/documents/:doc"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record item = entry(c, t, QStringLiteral("shopping"), idParam(c, QStringLiteral("s")));
        return deleteDocument(c, t, QStringLiteral("shopping"), item.id, c.param(QStringLiteral("doc")));
    });
}

} // namespace devserver
