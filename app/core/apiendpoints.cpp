// The endpoint methods of ApiClient: each builds its path and body, sends one request through a
// verb and gives the reply the shape its callers rely on.
#include "app/core/apiclient.h"

#include "app/core/apifailure.h"
#include "app/core/numbertext.h"

namespace {


// Returns the exception instead of throwing it, so that the throw stands visibly at each call
// site. malformed("a list") reads "The server sent an unexpected reply (expected a list)."
MalformedReplyError malformed(const char *expected)
{
    return MalformedReplyError(QStringLiteral("The server sent an unexpected reply (expected %1).")
                                   .arg(QLatin1StringView(expected)));
}

// object: the reply must be a map.
Json object(Json value)
{
    // decode() gives null for a 2xx reply that is empty or not JSON, so such a reply is rejected
    // here too.
    if (!value.is_object())
        throw malformed("a JSON object");
    return value;
}

// object or empty.
Json objectOrEmpty(Json value)
{
    // The lenient partner of object(): null, a list or a plain value becomes an empty map, so a
    // 2xx reply without a body still counts as success.
    return value.is_object() ? std::move(value) : Json::object();
}

// list, or list under key (then under fallbackKey when given).
// NOTE: plain key arguments rather than an initializer list: GCC 12 cannot copy one into a
// coroutine frame.
Json listUnder(Json value, const char *key, const char *fallbackKey = nullptr)
{
    // A bare list is taken whole. In a map, key is tried before fallbackKey, and an entry that is
    // not a list is passed over: with "email_links" and "links", {"email_links": null, "links":
    // [1]} gives [1]. Anything else gives an empty list, so this helper does not throw on a wrong
    // shape.
    if (value.is_array())
        return value;
    if (value.is_object()) {
        for (const char *k : {key, fallbackKey}) {
            // fallbackKey is null when the caller gave none, and a null pointer must not reach
            // find().
            if (!k)
                continue;
            const auto it = value.find(k);
            if (it != value.end() && it->is_array())
                return *it;
        }
    }
    return Json::array();
}

// strict list under key: the reply must be a map whose entry is a list, missing or null.
Json strictListUnder(const Json &value, const char *key)
{
    // Unlike listUnder(), a bare list is an error here. {"items": null} and {} both give an empty
    // list, while {"items": 5} throws MalformedReplyError.
    if (!value.is_object())
        throw malformed("a JSON object");
    const auto it = value.find(key);
    if (it == value.end() || it->is_null())
        return Json::array();
    if (!it->is_array())
        throw malformed("a list");
    return *it;
}

// QString::number() writes plain digits without locale grouping, so the result can go into a path
// without encoding.
QString num(qint64 id)
{
    return QString::number(id);
}

// Starts from an explicit array so that no ids are sent as [] and not as null. Order and
// duplicates are kept.
Json idList(const QList<qint64> &ids)
{
    Json list = Json::array();
    for (const qint64 id : ids)
        list.push_back(id);
    return list;
}

// Trip 7 gives "/trips/7", without a trailing slash; callers add the slash with their own suffix.
QString trip(qint64 tripId)
{
    return QStringLiteral("/trips/") + num(tripId);
}

// Document ids stay JSON values because the caller passes them on as received. An unusable one
// throws ApiException(0) while the path is being built, so no request goes out.
QString docSegment(const Json &docId)
{
    return ApiClient::idSegment(docId, QStringLiteral("document id"));
}

// Same rule as docSegment(), but the error message names the link id.
QString linkSegment(const Json &linkId)
{
    return ApiClient::idSegment(linkId, QStringLiteral("link id"));
}

// The base64 text is copied in as given, with no check or re-encoding. An absent mime leaves the
// key out, while an empty one would be sent as an empty string; callers that don't want that pass
// it through unlessEmpty() first.
Json documentBody(const QString &name, const QByteArray &base64, const std::optional<QString> &mime)
{
    Json body = Json::object();
    body["name"] = toJson(name);
    body["data_base64"] = base64.toStdString();
    if (mime)
        body["mime"] = toJson(*mime);
    return body;
}

// Bridges callers whose mime is a plain QString to documentBody(), where only an absent value
// drops the key.
std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Photo endpoints use other key names than documentBody(), and both keys are sent even when
// photoName is empty.
Json photoBody(const QByteArray &base64, const QString &photoName)
{
    Json body = Json::object();
    body["photo_base64"] = base64.toStdString();
    body["photo_name"] = toJson(photoName);
    return body;
}

} // namespace

// ---- Session ----

QCoro::Task<Json> ApiClient::signIn(QString email, QString password)
{
    // The reply map goes back untouched. Nothing here calls setToken(), so later requests carry a
    // new token only after the caller has stored it.
    Json body = Json::object();
    body["email"] = toJson(email);
    body["password"] = toJson(password);
    co_return object(co_await post(QStringLiteral("/auth/signin"), std::move(body)));
}

// The reply must be a map, as for signIn(), and the token is likewise left for the caller to set.
QCoro::Task<Json> ApiClient::signUp(QString email, QString displayName, QString password)
{
    Json body = Json::object();
    body["email"] = toJson(email);
    body["display_name"] = toJson(displayName);
    body["password"] = toJson(password);
    co_return object(co_await post(QStringLiteral("/auth/signup"), std::move(body)));
}

// Sends the same three fields as signUp() and differs only in the path.
QCoro::Task<Json> ApiClient::claim(QString email, QString displayName, QString password)
{
    Json body = Json::object();
    body["email"] = toJson(email);
    body["display_name"] = toJson(displayName);
    body["password"] = toJson(password);
    co_return object(co_await post(QStringLiteral("/auth/claim"), std::move(body)));
}

// The server's own message is preferred. A reply that is not a map, or whose message is missing or
// null, gives the fixed sentence below; a message with no text form gives an empty string. A
// refused request throws inside post() and reaches neither.
QCoro::Task<QString> ApiClient::forgotPassword(QString email)
{
    Json body = Json::object();
    body["email"] = toJson(email);
    const Json reply = co_await post(QStringLiteral("/auth/forgot-password"), std::move(body));
    if (reply.is_object()) {
        const auto it = reply.find("message");
        if (it != reply.end() && !it->is_null())
            co_return jsonText(*it).value_or(QString());
    }
    co_return QStringLiteral("If an account has that email, a reset link is on its way");
}

// The reset token travels in the body and is separate from the bearer token, which headers() still
// adds if one is set.
QCoro::Task<Json> ApiClient::resetPassword(QString resetToken, QString newPassword)
{
    Json body = Json::object();
    body["token"] = toJson(resetToken);
    body["new_password"] = toJson(newPassword);
    co_return object(co_await post(QStringLiteral("/auth/reset-password"), std::move(body)));
}

// Requires a map, so an empty 2xx reply throws MalformedReplyError instead of passing as an
// account without data.
QCoro::Task<Json> ApiClient::account()
{
    co_return object(co_await get(QStringLiteral("/account")));
}

// ---- Account and trips ----

QCoro::Task<> ApiClient::changePassword(QString currentPassword, QString newPassword)
{
    Json body = Json::object();
    body["current_password"] = toJson(currentPassword);
    body["new_password"] = toJson(newPassword);
    // The reply value is dropped, but awaiting it still matters: a status outside 2xx is rethrown
    // here as ApiException. The other methods that return no value report failure the same way.
    co_await post(QStringLiteral("/auth/change-password"), std::move(body));
}

// The preferences are sent exactly as passed in; no keys are added or checked.
QCoro::Task<> ApiClient::saveNotificationPrefs(Json prefs)
{
    co_await put(QStringLiteral("/account/notification-preferences"), std::move(prefs));
}

// Sends the stored device token, so setDeviceToken() has to run before this call; otherwise
// DefaultDeviceToken goes out. The platform is fixed.
QCoro::Task<> ApiClient::registerDevice(QString deviceLabel)
{
    Json body = Json::object();
    body["platform"] = "macos";
    body["token"] = toJson(m_deviceToken);
    body["device_label"] = toJson(deviceLabel);
    co_await post(QStringLiteral("/devices"), std::move(body));
}

// Accepts either a bare list or one under "trips". Any other 2xx reply reads as having no trips.
QCoro::Task<Json> ApiClient::trips()
{
    co_return listUnder(co_await get(QStringLiteral("/trips")), "trips");
}

// The trip's own path, without a suffix, returns the whole map; a missing map is an error because
// there is no sensible empty trip.
QCoro::Task<Json> ApiClient::tripGraph(qint64 tripId)
{
    co_return object(co_await get(trip(tripId)));
}

// ---- Trip entries ----

QCoro::Task<Json> ApiClient::createItem(qint64 tripId, QString kind, Json entry)
{
    // entryBase() needs an entry id, which a new entry does not have yet, so the collection path
    // is built here. The kind still goes through idSegment(), and an empty kind throws before
    // anything is sent.
    const QString path = trip(tripId) + u"/items/" + idSegment(toJson(kind), QStringLiteral("entry kind"));
    co_return object(co_await post(path, std::move(entry)));
}

// entryBase() encodes the kind and throws ApiException(0) when it is empty, "." or "..", so a bad
// kind fails before the PUT.
QCoro::Task<> ApiClient::updateItem(qint64 tripId, QString kind, qint64 entryId, Json entry)
{
    co_await put(entryBase(tripId, kind, entryId), std::move(entry));
}

// Any JSON in the reply is ignored; returning normally means the server answered with a 2xx
// status.
QCoro::Task<> ApiClient::deleteItem(qint64 tripId, QString kind, qint64 entryId)
{
    co_await del(entryBase(tripId, kind, entryId));
}

// For trip 7, kind "stays" and entry 3 this reads "/trips/7/items/stays/3/documents". A reply of
// an unexpected shape gives an empty list.
QCoro::Task<Json> ApiClient::documents(qint64 tripId, QString kind, qint64 entryId)
{
    co_return listUnder(co_await get(entryBase(tripId, kind, entryId) + u"/documents"), "documents");
}

QCoro::Task<Json> ApiClient::uploadDocument(qint64 tripId, QString kind, qint64 entryId, QString name,
                                            QByteArray base64, QString mime)
{
    // An empty mime is left out of the body. The upload counts as done on any 2xx status, so an
    // unexpected reply shape gives an empty map and no exception.
    co_return objectOrEmpty(co_await post(entryBase(tripId, kind, entryId) + u"/documents",
                                          documentBody(name, base64, unlessEmpty(mime))));
}

// Uses getBytes() because the reply is the file itself; a JSON verb would turn a body that isn't
// JSON into null.
QCoro::Task<QByteArray> ApiClient::downloadDocument(qint64 tripId, QString kind, qint64 entryId, Json docId)
{
    co_return co_await getBytes(entryBase(tripId, kind, entryId) + u"/documents/" + docSegment(docId));
}

// docSegment() encodes the id, so an id containing a slash stays one path segment and cannot
// address another resource.
QCoro::Task<> ApiClient::deleteDocument(qint64 tripId, QString kind, qint64 entryId, Json docId)
{
    co_await del(entryBase(tripId, kind, entryId) + u"/documents/" + docSegment(docId));
}

// An expense is a trip entry of the fixed kind "expenses", so these four methods match the general
// document methods with that kind filled in. Expense 3 of trip 7 gives
// "/trips/7/items/expenses/3/documents".
QCoro::Task<Json> ApiClient::expenseDocuments(qint64 tripId, qint64 expenseId)
{
    co_return listUnder(co_await get(entryBase(tripId, QStringLiteral("expenses"), expenseId) + u"/documents"),
                        "documents");
}

QCoro::Task<Json> ApiClient::uploadExpenseDocument(qint64 tripId, qint64 expenseId, QString name,
                                                   QByteArray base64, QString mime)
{
    // As in uploadDocument(), an empty mime is dropped and a reply that is not a map becomes an
    // empty one.
    co_return objectOrEmpty(co_await post(entryBase(tripId, QStringLiteral("expenses"), expenseId) + u"/documents",
                                          documentBody(name, base64, unlessEmpty(mime))));
}

QCoro::Task<QByteArray> ApiClient::downloadExpenseDocument(qint64 tripId, qint64 expenseId, Json docId)
{
    co_return co_await getBytes(entryBase(tripId, QStringLiteral("expenses"), expenseId) + u"/documents/"
                                + docSegment(docId));
}

QCoro::Task<> ApiClient::deleteExpenseDocument(qint64 tripId, qint64 expenseId, Json docId)
{
    co_await del(entryBase(tripId, QStringLiteral("expenses"), expenseId) + u"/documents/" + docSegment(docId));
}

// ---- E-mail links ----

QCoro::Task<Json> ApiClient::emailLinks(qint64 tripId, QString kind, qint64 entryId)
{
    // The one caller that passes a fallback key: the list may stand under "email_links" or,
    // failing that, under "links".
    co_return listUnder(co_await get(entryBase(tripId, kind, entryId) + u"/email-links"),
                        "email_links", "links");
}

// The parameter url hides the member function url() inside this body. Both fields are sent even
// when empty, and the reply must be a map.
QCoro::Task<Json> ApiClient::addEmailLink(qint64 tripId, QString kind, qint64 entryId, QString label, QString url)
{
    Json body = Json::object();
    body["label"] = toJson(label);
    body["url"] = toJson(url);
    co_return object(co_await post(entryBase(tripId, kind, entryId) + u"/email-links", std::move(body)));
}

QCoro::Task<> ApiClient::deleteEmailLink(qint64 tripId, QString kind, qint64 entryId, Json linkId)
{
    co_await del(entryBase(tripId, kind, entryId) + u"/email-links/" + linkSegment(linkId));
}

// post() takes a body, so an endpoint that needs no input gets an empty map, sent as {}. The
// result is lenient: a reply that is not a map becomes an empty one.
QCoro::Task<Json> ApiClient::importEmailLink(qint64 tripId, QString kind, qint64 entryId, Json linkId)
{
    co_return objectOrEmpty(co_await post(entryBase(tripId, kind, entryId) + u"/email-links/"
                                              + linkSegment(linkId) + u"/import",
                                          Json::object()));
}

// Works like importEmailLink() with another final segment, but the reply content is dropped.
QCoro::Task<> ApiClient::markEmailLinkImported(qint64 tripId, QString kind, qint64 entryId, Json linkId)
{
    co_await post(entryBase(tripId, kind, entryId) + u"/email-links/" + linkSegment(linkId) + u"/mark-imported",
                  Json::object());
}

// ---- Trip documents ----

QCoro::Task<Json> ApiClient::tripDocuments(qint64 tripId)
{
    // Trip documents hang directly under the trip, without the "/items/{kind}/{id}" part that
    // entry documents have.
    co_return listUnder(co_await get(trip(tripId) + u"/documents"), "documents");
}

// The body is the same as for entry documents, including the omitted empty mime.
QCoro::Task<Json> ApiClient::uploadTripDocument(qint64 tripId, QString name, QByteArray base64, QString mime)
{
    co_return objectOrEmpty(
        co_await post(trip(tripId) + u"/documents", documentBody(name, base64, unlessEmpty(mime))));
}

QCoro::Task<QByteArray> ApiClient::downloadTripDocument(qint64 tripId, Json docId)
{
    co_return co_await getBytes(trip(tripId) + u"/documents/" + docSegment(docId));
}

QCoro::Task<> ApiClient::deleteTripDocument(qint64 tripId, Json docId)
{
    co_await del(trip(tripId) + u"/documents/" + docSegment(docId));
}

// scope_id is sent only when the caller gives one; an absent id leaves the key out instead of
// sending null. An id of 0 is present and is sent.
QCoro::Task<> ApiClient::moveDocument(qint64 tripId, Json docId, QString scopeKind, std::optional<qint64> scopeId)
{
    Json body = Json::object();
    body["scope_kind"] = toJson(scopeKind);
    if (scopeId)
        body["scope_id"] = *scopeId;
    co_await post(trip(tripId) + u"/documents/" + docSegment(docId) + u"/move", std::move(body));
}

// ---- Connections, flights, exports ----

QCoro::Task<Json> ApiClient::connections(qint64 tripId)
{
    // Lenient on shape: a bare list, a list under "connections", or an empty list for anything
    // else.
    co_return listUnder(co_await get(trip(tripId) + u"/connections"), "connections");
}

QCoro::Task<Json> ApiClient::addConnection(qint64 tripId, Json note)
{
    co_return objectOrEmpty(co_await post(trip(tripId) + u"/connections", std::move(note)));
}

// The lookup is a POST with its terms in the body, not a GET with a query. The date text is passed
// through unchecked, so the caller is responsible for its format.
QCoro::Task<Json> ApiClient::lookupFlight(QString flightNumber, QString date)
{
    Json body = Json::object();
    body["flight_number"] = toJson(flightNumber);
    body["date"] = toJson(date);
    co_return objectOrEmpty(co_await post(QStringLiteral("/flights/lookup"), std::move(body)));
}

// The useful part is nested under "statement", and subMap() takes it out of the reply.
QCoro::Task<Json> ApiClient::exportStatement(qint64 tripId)
{
    co_return subMap(co_await get(trip(tripId) + u"/budget/export-statement"), "statement");
}

// CSV is not JSON, so it has to come through getBytes(), which also leaves its character encoding
// untouched.
QCoro::Task<QByteArray> ApiClient::exportExpensesCsv(qint64 tripId)
{
    co_return co_await getBytes(trip(tripId) + u"/budget/export.csv");
}

// ---- Packing ----

QCoro::Task<Json> ApiClient::packing(qint64 tripId)
{
    // Here the trip id belongs in the query and not in the path: trip 7 gives
    // "/packing?trip_id=7". url() adds the question mark and encodes the pair.
    QueryParams query;
    query.append({QStringLiteral("trip_id"), num(tripId)});
    co_return object(co_await get(QStringLiteral("/packing"), std::move(query)));
}

// New items are addressed through their list, while updating and deleting below need the item id
// alone.
QCoro::Task<Json> ApiClient::addPackingItem(qint64 listId, Json item)
{
    co_return object(co_await post(u"/packing/lists/" + num(listId) + u"/items", std::move(item)));
}

QCoro::Task<> ApiClient::updatePackingItem(qint64 itemId, Json item)
{
    co_await put(u"/packing/items/" + num(itemId), std::move(item));
}

QCoro::Task<> ApiClient::deletePackingItem(qint64 itemId)
{
    co_await del(u"/packing/items/" + num(itemId));
}

// photoBody() supplies the keys photo_base64 and photo_name; the image must already be base64.
QCoro::Task<> ApiClient::uploadPackingPhoto(qint64 itemId, QByteArray base64, QString photoName)
{
    co_await post(u"/packing/items/" + num(itemId) + u"/photo", photoBody(base64, photoName));
}

// The PUT body holds just the sharing flag, with no other property of the list.
QCoro::Task<> ApiClient::setPackingListSharing(qint64 listId, bool shared)
{
    Json body = Json::object();
    body["shared_to_trip"] = shared;
    co_await put(u"/packing/lists/" + num(listId), std::move(body));
}

// An empty selection is sent as an empty array. The result is read strictly: a reply that isn't a
// map, or whose "items" is something other than a list or null, throws MalformedReplyError.
QCoro::Task<Json> ApiClient::importMaster(qint64 listId, QList<qint64> masterItemIds)
{
    Json body = Json::object();
    body["master_item_ids"] = idList(masterItemIds);
    co_return strictListUnder(co_await post(u"/packing/lists/" + num(listId) + u"/import-master", std::move(body)),
                              "items");
}

// Strict, unlike trips(): a bare list is refused, so a malformed reply cannot pass for an empty
// inventory. A missing or null "items" does give an empty list.
QCoro::Task<Json> ApiClient::masterItems()
{
    co_return strictListUnder(co_await get(QStringLiteral("/packing/master")), "items");
}

// Master items live under "/packing/master/items", apart from the per-list items under
// "/packing/items", so the two kinds of id must not be mixed.
QCoro::Task<Json> ApiClient::createMasterItem(Json item)
{
    co_return object(co_await post(QStringLiteral("/packing/master/items"), std::move(item)));
}

QCoro::Task<> ApiClient::updateMasterItem(qint64 itemId, Json item)
{
    co_await put(u"/packing/master/items/" + num(itemId), std::move(item));
}

QCoro::Task<> ApiClient::deleteMasterItem(qint64 itemId)
{
    co_await del(u"/packing/master/items/" + num(itemId));
}

QCoro::Task<> ApiClient::uploadMasterPhoto(qint64 itemId, QByteArray base64, QString photoName)
{
    co_await post(u"/packing/master/items/" + num(itemId) + u"/photo", photoBody(base64, photoName));
}

QCoro::Task<QByteArray> ApiClient::downloadMasterPhoto(qint64 itemId)
{
    co_return co_await getBytes(u"/packing/master/items/" + num(itemId) + u"/photo");
}

// The position in the array carries the new order, so itemIds must be in the wanted sequence;
// idList() keeps it.
QCoro::Task<> ApiClient::reorderMaster(QList<qint64> itemIds)
{
    Json body = Json::object();
    body["item_ids"] = idList(itemIds);
    co_await post(QStringLiteral("/packing/master/reorder"), std::move(body));
}

// ---- Shopping ----

QCoro::Task<Json> ApiClient::createShoppingItem(qint64 tripId, Json item)
{
    // Shopping paths start with the trip, so the update, delete and pickup calls below need both
    // the trip id and the item id.
    co_return object(co_await post(trip(tripId) + u"/shopping", std::move(item)));
}

QCoro::Task<> ApiClient::updateShoppingItem(qint64 tripId, qint64 itemId, Json item)
{
    co_await put(trip(tripId) + u"/shopping/" + num(itemId), std::move(item));
}

QCoro::Task<> ApiClient::deleteShoppingItem(qint64 tripId, qint64 itemId)
{
    co_await del(trip(tripId) + u"/shopping/" + num(itemId));
}

QCoro::Task<> ApiClient::pickupShopping(qint64 tripId, qint64 itemId, Json pickup)
{
    co_await post(trip(tripId) + u"/shopping/" + num(itemId) + u"/pickup", std::move(pickup));
}

// The counterpart of pickupShopping(); it takes no details, so an empty map is posted.
QCoro::Task<> ApiClient::unpickShopping(qint64 tripId, qint64 itemId)
{
    co_await post(trip(tripId) + u"/shopping/" + num(itemId) + u"/unpick", Json::object());
}

// Read strictly, where documents() is lenient: a bare list or a wrongly typed "documents" entry
// throws.
QCoro::Task<Json> ApiClient::shoppingDocuments(qint64 tripId, qint64 itemId)
{
    co_return strictListUnder(co_await get(trip(tripId) + u"/shopping/" + num(itemId) + u"/documents"),
                              "documents");
}

// The optional mime goes to documentBody() directly, without unlessEmpty(), so an empty text is
// sent and only an absent one is left out. The reply must be a map, unlike the other document
// uploads.
QCoro::Task<Json> ApiClient::uploadShoppingDocument(qint64 tripId, qint64 itemId, QString name,
                                                    QByteArray base64, std::optional<QString> mime)
{
    co_return object(co_await post(trip(tripId) + u"/shopping/" + num(itemId) + u"/documents",
                                   documentBody(name, base64, mime)));
}

QCoro::Task<QByteArray> ApiClient::downloadShoppingDocument(qint64 tripId, qint64 itemId, Json docId)
{
    co_return co_await getBytes(trip(tripId) + u"/shopping/" + num(itemId) + u"/documents/" + docSegment(docId));
}

QCoro::Task<> ApiClient::deleteShoppingDocument(qint64 tripId, qint64 itemId, Json docId)
{
    co_await del(trip(tripId) + u"/shopping/" + num(itemId) + u"/documents/" + docSegment(docId));
}

// ---- Members and invitations ----

QCoro::Task<Json> ApiClient::members(qint64 tripId)
{
    // Accepts a bare list or one under "members"; other shapes give an empty list.
    co_return listUnder(co_await get(trip(tripId) + u"/members"), "members");
}

QCoro::Task<std::vector<Json>> ApiClient::listInvites(qint64 tripId)
{
    const Json reply = co_await get(trip(tripId) + u"/invites");
    // The contains() test has to come first: reply is const, and operator[] on a const value must
    // not be used with a missing key. Without the entry the result is an empty vector.
    co_return reply.is_object() && reply.contains("invites") ? asMapList(reply["invites"]) : std::vector<Json>();
}

// The returned value is the "invite" part of the reply, not the whole reply.
QCoro::Task<Json> ApiClient::invite(qint64 tripId, QString email, QString role)
{
    Json body = Json::object();
    body["email"] = toJson(email);
    body["role"] = toJson(role);
    co_return subMap(co_await post(trip(tripId) + u"/invites", std::move(body)), "invite");
}

QCoro::Task<> ApiClient::revokeInvite(qint64 tripId, qint64 inviteId)
{
    co_await del(trip(tripId) + u"/invites/" + num(inviteId));
}

// ---- Sharing ----

QCoro::Task<Json> ApiClient::mySharing(qint64 tripId)
{
    // An empty or oddly shaped reply reads as a map with no settings, so callers must cope with
    // missing sections.
    co_return objectOrEmpty(co_await get(trip(tripId) + u"/sharing"));
}

// One section is changed per call. The value is a free JSON value, passed on without a type check.
QCoro::Task<> ApiClient::setSharing(qint64 tripId, QString section, Json shared)
{
    Json body = Json::object();
    body["section"] = toJson(section);
    body["shared"] = std::move(shared);
    co_await post(trip(tripId) + u"/sharing", std::move(body));
}

// ---- Address book ----

QCoro::Task<Json> ApiClient::addressBook(qint64 tripId)
{
    co_return objectOrEmpty(co_await get(trip(tripId) + u"/address-book"));
}

// Returns the "entry" part of the reply, as do setAddressPhoto() and shareMyContact().
QCoro::Task<Json> ApiClient::addMetContact(qint64 tripId, Json contact)
{
    co_return subMap(co_await post(trip(tripId) + u"/address-book/entries", std::move(contact)), "entry");
}

// This photo endpoint expects the keys name and data_base64, so photoBody() with its photo_ keys
// does not fit and the body is built here.
QCoro::Task<Json> ApiClient::setAddressPhoto(qint64 tripId, qint64 entryId, QByteArray base64, QString fileName)
{
    Json body = Json::object();
    body["name"] = toJson(fileName);
    body["data_base64"] = base64.toStdString();
    co_return subMap(co_await post(trip(tripId) + u"/address-book/entries/" + num(entryId) + u"/photo",
                                   std::move(body)),
                     "entry");
}

QCoro::Task<QByteArray> ApiClient::addressVCard(qint64 tripId, qint64 entryId)
{
    co_return co_await getBytes(trip(tripId) + u"/address-book/entries/" + num(entryId) + u"/vcard");
}

QCoro::Task<Json> ApiClient::shareMyContact(qint64 tripId, Json card)
{
    co_return subMap(co_await post(trip(tripId) + u"/address-book/share", std::move(card)), "entry");
}

// Returns the decoded reply with no shape check, so the caller may receive null when the body is
// empty.
QCoro::Task<Json> ApiClient::unshareMyContact(qint64 tripId)
{
    co_return co_await del(trip(tripId) + u"/address-book/share");
}

// ---- Health ----

QCoro::Task<Json> ApiClient::myHealth()
{
    // The health paths carry neither a trip id nor a user id; reading another member's data goes
    // through the trip's emergency sheet methods instead.
    co_return object(co_await get(QStringLiteral("/health")));
}

QCoro::Task<> ApiClient::saveHealthProfile(Json profile)
{
    co_await put(QStringLiteral("/health/profile"), std::move(profile));
}

QCoro::Task<> ApiClient::uploadInsuranceCard(QByteArray base64, QString photoName)
{
    co_await post(QStringLiteral("/health/insurance-card/photo"), photoBody(base64, photoName));
}

// Creating requires a map in reply, whereas updating and deleting below report nothing beyond
// success or an exception.
QCoro::Task<Json> ApiClient::addMedication(Json medication)
{
    co_return object(co_await post(QStringLiteral("/health/medications"), std::move(medication)));
}

QCoro::Task<> ApiClient::updateMedication(qint64 medicationId, Json medication)
{
    co_await put(u"/health/medications/" + num(medicationId), std::move(medication));
}

QCoro::Task<> ApiClient::deleteMedication(qint64 medicationId)
{
    co_await del(u"/health/medications/" + num(medicationId));
}

QCoro::Task<Json> ApiClient::addHealthContact(Json contact)
{
    co_return object(co_await post(QStringLiteral("/health/contacts"), std::move(contact)));
}

QCoro::Task<> ApiClient::updateHealthContact(qint64 contactId, Json contact)
{
    co_await put(u"/health/contacts/" + num(contactId), std::move(contact));
}

QCoro::Task<> ApiClient::deleteHealthContact(qint64 contactId)
{
    co_await del(u"/health/contacts/" + num(contactId));
}

// Both ids are needed, since the sheet is reached through the user's membership of this trip.
QCoro::Task<Json> ApiClient::emergencySheet(qint64 tripId, qint64 userId)
{
    co_return subMap(co_await get(trip(tripId) + u"/members/" + num(userId) + u"/emergency-sheet"), "sheet");
}

// The reply itself must be a map, or MalformedReplyError is thrown. Within it a missing, null or
// non-textual card_text gives an empty string, so empty means there is no card to show.
QCoro::Task<QString> ApiClient::emergencyCardText(qint64 tripId, qint64 userId)
{
    const Json reply = object(co_await get(trip(tripId) + u"/members/" + num(userId) + u"/emergency-sheet/card"));
    const auto it = reply.find("card_text");
    if (it == reply.end() || it->is_null())
        co_return QString();
    co_return jsonText(*it).value_or(QString());
}

QCoro::Task<QByteArray> ApiClient::memberInsuranceCard(qint64 tripId, qint64 userId)
{
    co_return co_await getBytes(trip(tripId) + u"/members/" + num(userId) + u"/emergency-sheet/insurance-card");
}

// ---- Albums ----

QCoro::Task<Json> ApiClient::createAlbum(qint64 tripId, QString name)
{
    // The name is sent as given, even when empty; refusing it is left to the server.
    Json body = Json::object();
    body["name"] = toJson(name);
    co_return object(co_await post(trip(tripId) + u"/albums", std::move(body)));
}

QCoro::Task<Json> ApiClient::addPhotos(qint64 tripId, qint64 albumId, std::vector<Json> photos)
{
    Json body = Json::object();
    // Parentheses matter: they convert the vector into one array, while braces could be read as a
    // list holding that array. An empty vector is sent as [].
    body["photos"] = Json(std::move(photos));
    co_return strictListUnder(co_await post(trip(tripId) + u"/albums/" + num(albumId) + u"/photos", std::move(body)),
                              "photos");
}

QCoro::Task<QByteArray> ApiClient::downloadPhoto(qint64 tripId, qint64 albumId, qint64 photoId)
{
    // All three ids are numbers, so the path needs no encoding.
    co_return co_await getBytes(trip(tripId) + u"/albums/" + num(albumId) + u"/photos/" + num(photoId));
}

QCoro::Task<> ApiClient::deletePhoto(qint64 tripId, qint64 albumId, qint64 photoId)
{
    co_await del(trip(tripId) + u"/albums/" + num(albumId) + u"/photos/" + num(photoId));
}

// ---- Timelines ----

QCoro::Task<std::vector<Json>> ApiClient::timelines(qint64 tripId)
{
    const Json reply = co_await get(trip(tripId) + u"/timelines");
    // Same guard as in listInvites(): a reply that is no map, or has no "timelines", gives an
    // empty vector instead of an exception.
    co_return reply.is_object() && reply.contains("timelines") ? asMapList(reply["timelines"]) : std::vector<Json>();
}

QCoro::Task<Json> ApiClient::createTimeline(qint64 tripId, Json timeline)
{
    co_return subMap(co_await post(trip(tripId) + u"/timelines", std::move(timeline)), "timeline");
}

// Hands back the whole map and not just a list, so anything the server sends beside the posts is
// kept.
QCoro::Task<Json> ApiClient::timelinePosts(qint64 tripId, qint64 timelineId)
{
    co_return objectOrEmpty(co_await get(trip(tripId) + u"/timelines/" + num(timelineId) + u"/posts"));
}

QCoro::Task<Json> ApiClient::addTimelinePost(qint64 tripId, qint64 timelineId, Json post)
{
    // The parameter post hides the member function of that name, so the verb has to be called
    // through this.
    co_return subMap(co_await this->post(trip(tripId) + u"/timelines/" + num(timelineId) + u"/posts", std::move(post)),
                     "post");
}

// Passes the decoded reply on unchecked, so an empty 2xx reply arrives as null.
QCoro::Task<Json> ApiClient::deleteTimelinePost(qint64 tripId, qint64 timelineId, qint64 postId)
{
    co_return co_await del(trip(tripId) + u"/timelines/" + num(timelineId) + u"/posts/" + num(postId));
}

QCoro::Task<QByteArray> ApiClient::timelineMedia(qint64 tripId, qint64 timelineId, qint64 mediaId)
{
    co_return co_await getBytes(trip(tripId) + u"/timelines/" + num(timelineId) + u"/media/" + num(mediaId));
}

QCoro::Task<Json> ApiClient::timelineEvent(qint64 tripId, qint64 timelineId)
{
    co_return objectOrEmpty(co_await get(trip(tripId) + u"/timelines/" + num(timelineId) + u"/event"));
}

// The path says rides, but the created record is read from the reply's "leg" entry.
QCoro::Task<Json> ApiClient::addEventRide(qint64 tripId, qint64 timelineId, Json ride)
{
    co_return subMap(co_await post(trip(tripId) + u"/timelines/" + num(timelineId) + u"/rides", std::move(ride)),
                     "leg");
}

// Joining and leaving share one path: POST joins and DELETE undoes it. Both return the "timeline"
// part of the reply.
QCoro::Task<Json> ApiClient::joinTimeline(qint64 tripId, qint64 timelineId)
{
    co_return subMap(co_await post(trip(tripId) + u"/timelines/" + num(timelineId) + u"/join", Json::object()),
                     "timeline");
}

QCoro::Task<Json> ApiClient::unjoinTimeline(qint64 tripId, qint64 timelineId)
{
    co_return subMap(co_await del(trip(tripId) + u"/timelines/" + num(timelineId) + u"/join"), "timeline");
}

// ---- Places ----

QCoro::Task<PlaceDetails> ApiClient::placeDetails(QString name, double latitude, double longitude,
                                                  std::optional<QString> address)
{
    // The values go in as plain text because encodeQuery() handles the escaping; encoding them
    // here would do it twice.
    QueryParams query;
    query.append({QStringLiteral("name"), name});
    query.append({QStringLiteral("lat"), formatNumber(latitude)});
    query.append({QStringLiteral("lng"), formatNumber(longitude)});
    // An empty address is treated like an absent one, so the parameter is dropped and not sent
    // blank.
    if (address && !address->isEmpty())
        query.append({QStringLiteral("address"), *address});
    const Json reply = co_await get(QStringLiteral("/places/details"), std::move(query));
    // No shape check happens here: fromJson() gets whatever decode() returned, including null for
    // an empty or non-JSON reply.
    co_return PlaceDetails::fromJson(reply);
}
