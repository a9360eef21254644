// Packing lists (per member and trip), the personal master inventory.
#include "devserver/apiserver.h"

#include <algorithm>

namespace devserver {

namespace {

// Keys that a caller may not set. callerItem removes them, so a client that sends back an item it
// was given cannot overwrite the id, the list link, the photo flag or the computed viewer names.
const char *const itemServerKeys[] = {"id", "list_id", "created_by_user_id", "created_at", "has_photo",
                                      "photo_name", "viewer_names", "owner_user_id"};
// Fields that import-master copies from an inventory item into a packing item. A key missing here
// is not carried over by that copy loop; the photo and its name are handled separately there.
const char *const masterFields[] = {"name", "quantity", "detail", "storage_location", "serial_number",
                                    "loaned_to", "group_name", "owner", "notes"};

// Turns a request body into something that can be stored: works on a copy, drops the server's
// keys, then checks types and throws a 400 on the first bad one. It does not require a name; the
// routes do that, because creating and updating differ there.
Json callerItem(const Json &body)
{
    Json out = body;
    for (const char *key : itemServerKeys)
        out.erase(key);
    for (const char *key : {"quantity", "sort_order"}) {
        // Null passes, so a caller can blank a value. 3 is accepted, while 2.5 and "3" are
        // refused. The contains test comes first because indexing a non-const Json with an absent
        // key would add that key as null.
        if (out.contains(key) && !out[key].is_null() && !out[key].is_number_integer())
            throw HttpError{400, QStringLiteral("%1 must be a whole number.").arg(QLatin1String(key))};
    }
    if (out.contains("name") && !out["name"].is_null() && !out["name"].is_string())
        throw HttpError{400, QStringLiteral("name must be text.")};
    if (out.contains("viewer_user_ids")) {
        const Json &ids = out["viewer_user_ids"];
        // Null and an empty array both pass; one element that is not an integer refuses the whole
        // list.
        if (!ids.is_null() && (!ids.is_array() || !std::all_of(ids.begin(), ids.end(), [](const Json &v) { return v.is_number_integer(); })))
            throw HttpError{400, QStringLiteral("viewer_user_ids must be a list of user ids.")};
    }
    return out;
}

// Orders by sort_order, then by record id. The id also serves as the fallback for sort_order, and
// the tie-break keeps the result the same on each call when two items share a number.
void sortItems(QList<Record> &items)
{
    std::stable_sort(items.begin(), items.end(), [](const Record &a, const Record &b) {
        const qint64 sa = integer(a.body, "sort_order", a.id);
        const qint64 sb = integer(b.body, "sort_order", b.id);
        return sa != sb ? sa < sb : a.id < b.id;
    });
}

// Decides whether a user may see one item, assuming the list itself is already known to be visible
// to them. The owner passes, and so does everyone when the item is not marked private; otherwise
// the viewer's id must be in viewer_user_ids.
bool canSeeItem(const Record &item, qint64 viewer)
{
    if (item.ownerId == viewer || item.body.value("is_private", false) != true)
        return true;
    const Json ids = item.body.value("viewer_user_ids", Json::array());
    // The stored value can be null, since callerItem lets null through, so the array test must
    // come before the search. A private item without a list is visible to its owner only.
    return ids.is_array() && std::any_of(ids.begin(), ids.end(), [viewer](const Json &v) {
        return v.is_number_integer() && v.get<qint64>() == viewer;
    });
}

} // namespace

// Builds the reply form of an item from a copy of its body, so the values added here are not
// stored. A tripId of 0 means there is no trip to check viewers against, as for master items.
Json ApiServer::packingItemJson(const Record &item, qint64 tripId)
{
    Json j = item.body;
    j["id"] = item.id;
    j["has_photo"] = j.value("has_photo", false) == true;
    if (j.contains("viewer_user_ids") && j["viewer_user_ids"].is_array()) {
        Json names = Json::array();
        for (const Json &id : j["viewer_user_ids"]) {
            // Viewers without a role in the trip are left out, so viewer_names can be shorter than
            // viewer_user_ids and the two must not be matched by position.
            if (id.is_number_integer() && (!tripId || !role(tripId, id.get<qint64>()).isEmpty()))
                names.push_back(toStd(displayName(id.get<qint64>())));
        }
        j["viewer_names"] = names;
    }
    return j;
}

// Registers the routes. The helper lambdas below are locals, so handlers capture them by value; a
// reference would dangle once this method returns.
void ApiServer::addPackingRoutes()
{
    auto ownList = [this](const Call &c, qint64 id) {
        auto list = m_store->record(id, QStringLiteral("packing_list"));
        // A missing list and someone else's list give the same 404, so the reply does not reveal
        // that the id exists. ownItem follows the same rule.
        if (!list || list->ownerId != c.userId)
            throw HttpError{404, QStringLiteral("That packing list no longer exists.")};
        return *list;
    };
    auto ownItem = [this](const Call &c, const QString &kind) {
        auto item = m_store->record(idParam(c, QStringLiteral("i")), kind);
        if (!item || item->ownerId != c.userId)
            throw HttpError{404, QStringLiteral("That item no longer exists.")};
        return *item;
    };
    // Takes the record by value because it changes the body before writing it back. The caller
    // must have checked ownership already; both photo upload routes do so through ownItem.
    auto setPhoto = [this](const Call &c, Record item) {
        const Json &b = object(c);
        // The contains test is needed because b is const, and indexing a const Json with an absent
        // key is undefined behaviour.
        const QByteArray data = decodeUpload(b.contains("photo_base64") ? b["photo_base64"] : Json(), "photo_base64");
        m_store->setBlob(item.id, data);
        item.body["has_photo"] = true;
        QString name = text(b, "photo_name").trimmed();
        item.body["photo_name"] = toStd(name.isEmpty() ? QStringLiteral("photo.jpg") : name);
        m_store->update(item);
        return Reply::ok();
    };
    // Does no access check of its own, so each route must settle that before calling it.
    auto photoOf = [this](const Record &item) {
        auto data = m_store->blob(item.id);
        if (!data)
            throw HttpError{404, QStringLiteral("This item has no photo.")};
        return Reply::bytes(*data, "application/octet-stream");
    };

    m_router.add("GET", QStringLiteral("packing"), [this](Call &c) {
        const auto trip = idFromText(queryValue(c, QStringLiteral("trip_id")));
        if (!trip)
            throw HttpError{400, QStringLiteral("trip_id is missing.")};
        const qint64 t = *trip;
        // Membership is checked before anything else because this GET can write: it may insert a
        // starter list below.
        requireMember(c, t);
        // The three numbers filter by trip, owner and parent record, and 0 leaves that part open.
        auto mine = m_store->records(QStringLiteral("packing_list"), {t, c.userId, 0});
        if (mine.isEmpty()) {
            // Every member starts with one list of their own for the trip.
            m_store->insert(QStringLiteral("packing_list"), t, c.userId, 0,
                            Json{{"name", "My list"}, {"trip_id", t}, {"shared_to_trip", false}});
            // Read again so that the loop below works on stored records, the same as for a member
            // who already had lists.
            mine = m_store->records(QStringLiteral("packing_list"), {t, c.userId, 0});
        }
        Json myLists = Json::array();
        for (const Record &list : mine) {
            auto items = m_store->records(QStringLiteral("packing_item"), {0, 0, list.id});
            sortItems(items);
            Json js = Json::array();
            for (const Record &item : items)
                js.push_back(packingItemJson(item, t));
            myLists.push_back(Json{{"list", list.body}, {"items", js}});
        }
        Json shared = Json::array();
        for (const Record &list : m_store->records(QStringLiteral("packing_list"), {t, 0, 0})) {
            // Skips the caller's own lists, which are already in my_lists, those not shared, and
            // those whose owner no longer has a role in the trip.
            if (list.ownerId == c.userId || list.body.value("shared_to_trip", false) != true
                || role(t, list.ownerId).isEmpty())
                continue;
            auto items = m_store->records(QStringLiteral("packing_item"), {0, 0, list.id});
            sortItems(items);
            Json js = Json::array();
            for (const Record &item : items) {
                // Private items are left out without any sign in the reply that something was
                // withheld.
                if (canSeeItem(item, c.userId))
                    js.push_back(packingItemJson(item, t));
            }
            const std::string owner = toStd(displayName(list.ownerId));
            Json lj = list.body;
            // Added to a copy for the reply; the stored list does not carry the owner's name.
            lj["owner_name"] = owner;
            shared.push_back(Json{{"list", lj}, {"owner_display_name", owner}, {"items", js}});
        }
        return Reply::json(Json{{"my_lists", myLists}, {"shared_lists", shared}});
    });

    m_router.add("PUT", QStringLiteral("packing/lists/:l"), [this, ownList](Call &c) {
        Record list = ownList(c, idParam(c, QStringLiteral("l")));
        const Json &b = object(c);
        if (!b.contains("shared_to_trip") || !b["shared_to_trip"].is_boolean())
            throw HttpError{400, QStringLiteral("shared_to_trip must be true or false.")};
        // Only this flag is taken from the request; other keys in it are ignored.
        list.body["shared_to_trip"] = b["shared_to_trip"];
        m_store->update(list);
        return Reply::json(list.body);
    });

    m_router.add("POST", QStringLiteral("packing/lists/:l/items"), [this, ownList](Call &c) {
        const Record list = ownList(c, idParam(c, QStringLiteral("l")));
        Json body = callerItem(object(c));
        if (text(body, "name").trimmed().isEmpty())
            throw HttpError{400, QStringLiteral("An item needs a name.")};
        // The count puts a new item at the end: with items 0, 1 and 2 it gets 3. After a deletion
        // the number can equal an existing one, and sortItems then decides by id.
        if (!body.contains("sort_order"))
            body["sort_order"] = m_store->count(QStringLiteral("packing_item"), {0, 0, list.id});
        // Set after callerItem, which would have removed these keys.
        body["list_id"] = list.id;
        body["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("packing_item"), list.tripId, c.userId, list.id, body);
        return Reply::json(packingItemJson(*m_store->record(id, QStringLiteral("packing_item")), list.tripId), 201);
    });

    m_router.add("PUT", QStringLiteral("packing/items/:i"), [this, ownItem](Call &c) {
        Record item = ownItem(c, QStringLiteral("packing_item"));
        const Json body = callerItem(object(c));
        // A name is checked only when sent, because an update may carry just the fields that
        // change.
        if (body.contains("name") && text(body, "name").trimmed().isEmpty())
            throw HttpError{400, QStringLiteral("An item needs a name.")};
        // Merges key by key: {"quantity": 2} changes the quantity and keeps the rest. A null is
        // stored as null and does not remove the key.
        for (auto it = body.begin(); it != body.end(); ++it)
            item.body[it.key()] = it.value();
        // Checked after the merge, so it sees the final state. Making an item public drops its
        // viewers, even ones sent in the same request, and making it private again later does not
        // bring the old ones back.
        if (item.body.value("is_private", false) != true)
            item.body.erase("viewer_user_ids");
        m_store->update(item);
        return Reply::json(packingItemJson(item, item.tripId));
    });

    m_router.add("DELETE", QStringLiteral("packing/items/:i"), [this, ownItem](Call &c) {
        // ownItem throws before remove is reached when the item is not the caller's.
        m_store->remove(ownItem(c, QStringLiteral("packing_item")).id);
        return Reply::ok();
    });

    m_router.add("POST", QStringLiteral("packing/items/:i/photo"), [ownItem, setPhoto](Call &c) {
        return setPhoto(c, ownItem(c, QStringLiteral("packing_item")));
    });

    m_router.add("GET", QStringLiteral("packing/items/:i/photo"), [this, photoOf](Call &c) {
        auto item = m_store->record(idParam(c, QStringLiteral("i")), QStringLiteral("packing_item"));
        bool allowed = item && item->ownerId == c.userId;
        if (item && !allowed) {
            // Others see a photo only on a list shared with their trip, and not on a private item.
            auto list = m_store->record(item->parentId, QStringLiteral("packing_list"));
            // The same sharing flag and canSeeItem rule as in the trip listing, with the role test
            // applied to the requester. When one of them fails, the answer is the same 404 as for
            // a missing item.
            allowed = list && list->body.value("shared_to_trip", false) == true && !role(list->tripId, c.userId).isEmpty()
                && canSeeItem(*item, c.userId);
        }
        if (!allowed)
            throw HttpError{404, QStringLiteral("That item no longer exists.")};
        return photoOf(*item);
    });

    m_router.add("POST", QStringLiteral("packing/lists/:l/import-master"), [this, ownList](Call &c) {
        const Record list = ownList(c, idParam(c, QStringLiteral("l")));
        const Json &b = object(c);
        if (!b.contains("master_item_ids") || !b["master_item_ids"].is_array())
            throw HttpError{400, QStringLiteral("master_item_ids must be a list.")};
        // Imported items follow the existing ones: with 3 already in the list, the first gets 3
        // and the next 4.
        qint64 order = m_store->count(QStringLiteral("packing_item"), {0, 0, list.id});
        Json created = Json::array();
        for (const Json &id : b["master_item_ids"]) {
            // The type test guards get, and a value that is not an integer ends in the same 400 as
            // an unknown id. An id listed twice is imported twice.
            auto master = id.is_number_integer() ? m_store->record(id.get<qint64>(), QStringLiteral("master_item")) : std::nullopt;
            if (!master || master->ownerId != c.userId)
                throw HttpError{400, QStringLiteral("One of those inventory items no longer exists.")};
            Json item = Json::object();
            for (const char *key : masterFields) {
                // Fields the inventory item lacks stay absent in the copy instead of becoming
                // null.
                if (master->body.contains(key))
                    item[key] = master->body[key];
            }
            item["packed"] = false;
            item["is_private"] = false;
            item["sort_order"] = order++;
            item["list_id"] = list.id;
            item["master_item_id"] = master->id;
            item["created_at"] = toStd(nowText());
            const qint64 newId = m_store->insert(QStringLiteral("packing_item"), list.tripId, c.userId, list.id, item);
            // The photo is stored under the new item's own id, so this has to wait until the
            // insert has returned that id. Uploading a new photo to one item later leaves the
            // other's unchanged.
            if (auto photo = m_store->blob(master->id)) {
                m_store->setBlob(newId, *photo);
                Record r = *m_store->record(newId, QStringLiteral("packing_item"));
                r.body["has_photo"] = true;
                r.body["photo_name"] = master->body.value("photo_name", Json("photo.jpg"));
                m_store->update(r);
            }
            // Read back once more so that the reply includes the photo flag when one was copied.
            created.push_back(packingItemJson(*m_store->record(newId, QStringLiteral("packing_item")), list.tripId));
        }
        return Reply::json(Json{{"items", created}});
    });

    // The master inventory belongs to its user alone.
    m_router.add("GET", QStringLiteral("packing/master"), [this](Call &c) {
        // Inventory records are stored with trip 0 and parent 0, so the owner is the only thing
        // that selects them.
        auto items = m_store->records(QStringLiteral("master_item"), {0, c.userId, 0});
        sortItems(items);
        Json list = Json::array();
        for (const Record &item : items)
            list.push_back(packingItemJson(item, 0));
        return Reply::json(Json{{"items", list}});
    });
    m_router.add("POST", QStringLiteral("packing/master/items"), [this](Call &c) {
        Json body = callerItem(object(c));
        if (text(body, "name").trimmed().isEmpty())
            throw HttpError{400, QStringLiteral("An item needs a name.")};
        if (!body.contains("sort_order"))
            body["sort_order"] = m_store->count(QStringLiteral("master_item"), {0, c.userId, 0});
        body["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("master_item"), 0, c.userId, 0, body);
        return Reply::json(packingItemJson(*m_store->record(id, QStringLiteral("master_item")), 0), 201);
    });
    m_router.add("PUT", QStringLiteral("packing/master/items/:i"), [this, ownItem](Call &c) {
        Record item = ownItem(c, QStringLiteral("master_item"));
        const Json body = callerItem(object(c));
        if (body.contains("name") && text(body, "name").trimmed().isEmpty())
            throw HttpError{400, QStringLiteral("An item needs a name.")};
        // The same merge as for packing items: keys that are not sent keep their stored values.
        for (auto it = body.begin(); it != body.end(); ++it)
            item.body[it.key()] = it.value();
        m_store->update(item);
        return Reply::json(packingItemJson(item, 0));
    });
    m_router.add("DELETE", QStringLiteral("packing/master/items/:i"), [this, ownItem](Call &c) {
        m_store->remove(ownItem(c, QStringLiteral("master_item")).id);
        return Reply::ok();
    });
    m_router.add("POST", QStringLiteral("packing/master/items/:i/photo"), [ownItem, setPhoto](Call &c) {
        return setPhoto(c, ownItem(c, QStringLiteral("master_item")));
    });
    // Ownership is the only way in here; there is no shared path as there is for packing item
    // photos.
    m_router.add("GET", QStringLiteral("packing/master/items/:i/photo"), [ownItem, photoOf](Call &c) {
        return photoOf(ownItem(c, QStringLiteral("master_item")));
    });
    m_router.add("POST", QStringLiteral("packing/master/reorder"), [this](Call &c) {
        const Json &b = object(c);
        if (!b.contains("item_ids") || !b["item_ids"].is_array())
            throw HttpError{400, QStringLiteral("item_ids must be a list.")};
        // The position in the request becomes the sort_order: [9, 4, 7] gives 9 the value 0, 4 the
        // value 1 and 7 the value 2. Items not named keep their old number and can tie with these,
        // which sortItems settles by id. For a repeated id the last position counts.
        qint64 order = 0;
        for (const Json &id : b["item_ids"]) {
            auto item = id.is_number_integer() ? m_store->record(id.get<qint64>(), QStringLiteral("master_item")) : std::nullopt;
            if (!item || item->ownerId != c.userId)
                throw HttpError{400, QStringLiteral("One of those inventory items no longer exists.")};
            item->body["sort_order"] = order++;
            m_store->update(*item);
        }
        return Reply::ok();
    });
}

} // namespace devserver
