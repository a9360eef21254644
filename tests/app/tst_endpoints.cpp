/*
 * Two tables drive the client's endpoint methods: one pins the request a call produces, the other
 * the value it makes of a given reply. Rows hold the call as a function that takes the client, and
 * small coroutine adapters bring the differing return types down to one type per table. The test
 * slot then builds its own transport and client, runs the call to its end and compares. For
 * requests the comparison is byte for byte; for replies the outcome, value or failure, is first
 * turned into a single string. A last test follows a server refusal through an endpoint that also
 * checks the reply's shape.
 */
#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/core/testing/recordingtransport.h"

#include "app/core/testing/taskresult.h"

#include <QTest>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<>(ApiClient &)>;
using ShapeCall = std::function<QCoro::Task<QString>(ApiClient &)>;

// Put in front of a row's path to form the full expected URL, which keeps the rows short and the
// prefix in one place.
const QByteArray Base("https://api.example.org/travel/api/v1");

// Builds request bodies from text. Key order must survive parsing, because the body column is
// compared as exact bytes.
Json j(const char *text)
{
    return Json::parse(text);
}

// Throws away the value so that calls with different result types fit the one Call type. Calls
// that already return an empty task are used without it. The task is taken by value, so the
// coroutine's own frame keeps it alive while it is awaited.
template<typename T>
QCoro::Task<> drop(QCoro::Task<T> task)
{
    // The task is move-only, hence the move. An exception from the call leaves through this line
    // and reaches runTask, so a failure is not dropped along with the value.
    co_await std::move(task);
}

QString describe(const Json &v)
{
    return QString::fromStdString(v.dump());
}

// Wrapped as a JSON array, a vector prints just like a list in a reply, and an empty one prints as
// [].
QString describe(const std::vector<Json> &v)
{
    return describe(Json(v));
}

// The prefix keeps a text result apart from a JSON one: the text 5 prints as text:5, the JSON
// number as 5.
QString describe(const QString &v)
{
    return u"text:"_qs + v;
}

// Latin-1 maps each byte to one character, so bytes that are not valid UTF-8 would still show up
// in the comparison.
QString describe(const QByteArray &v)
{
    return u"bytes:"_qs + QString::fromLatin1(v);
}

// Reports which parts are present, not what they contain.
QString describe(const PlaceDetails &d)
{
    return QStringLiteral("place=%1 google=%2 yelp=%3")
        .arg(d.place ? u"yes" : u"no", d.google ? u"yes" : u"no", d.yelp ? u"yes" : u"no");
}

// Picks the describe overload by result type at compile time. Those overloads must stand above
// this template: for a type such as std::vector, argument-dependent lookup does not search this
// unnamed namespace, so one added below would not be found.
template<typename T>
QCoro::Task<QString> described(QCoro::Task<T> task)
{
    co_return describe(co_await std::move(task));
}

// A task without a value has nothing to describe. This overload is preferred to the template
// because a non-template wins an otherwise equal match. It still awaits the task, so "none" means
// the call succeeded.
QCoro::Task<QString> described(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return u"none"_qs;
}

} // namespace

// Both function types are used as test columns and so need metatypes, declared at global scope.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ShapeCall)

// Every endpoint method against the recording transport: its verb, path, query and body, and
// the shape it gives the reply.
class TestEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests();
    void replyShapes_data();
    void replyShapes();
    void refusedRequestPassesThrough();
};

// The ids within a row mostly differ, such as 12 for the trip and 34 for the entry, so swapped
// arguments show up in the path. The first row's password is two spaces and must arrive untrimmed.
void TestEndpoints::requests_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("path"); // under the base URL, query included
    QTest::addColumn<QByteArray>("body"); // exact bytes; empty for none

    // The lambdas capture nothing and receive the client as an argument, because the rows outlive
    // this function while the client is created later for each row. Leaving out the last argument
    // means that no body is expected.
    auto row = [](const char *name, Call call, const char *verb, const char *path, const char *body = "") {
        QTest::newRow(name) << call << QByteArray(verb) << QByteArray(path) << QByteArray(body);
    };

    // Session.
    row("signIn", [](ApiClient &a) { return drop(a.signIn(u"a@b.example"_qs, u"  "_qs)); }, "POST", "/auth/signin",
        R"({"email":"a@b.example","password":"  "})");
    row("signUp", [](ApiClient &a) { return drop(a.signUp(u"a@b.example"_qs, u"Ann"_qs, u"pw"_qs)); }, "POST",
        "/auth/signup", R"({"email":"a@b.example","display_name":"Ann","password":"pw"})");
    // Same fields as signUp in the same order; the path alone tells the two calls apart.
    row("claim", [](ApiClient &a) { return drop(a.claim(u"a@b.example"_qs, u"Ann"_qs, u"pw"_qs)); }, "POST",
        "/auth/claim", R"({"email":"a@b.example","display_name":"Ann","password":"pw"})");
    row("forgotPassword", [](ApiClient &a) { return drop(a.forgotPassword(u"a@b.example"_qs)); }, "POST",
        "/auth/forgot-password", R"({"email":"a@b.example"})");
    // The first argument is the reset token, sent in the body under "token"; it is separate from
    // the bearer token in the header.
    row("resetPassword", [](ApiClient &a) { return drop(a.resetPassword(u"rt"_qs, u"np"_qs)); }, "POST",
        "/auth/reset-password", R"({"token":"rt","new_password":"np"})");
    row("account", [](ApiClient &a) { return drop(a.account()); }, "GET", "/account");

    // Account and trips.
    row("changePassword", [](ApiClient &a) { return a.changePassword(u"old"_qs, u"new"_qs); }, "POST",
        "/auth/change-password", R"({"current_password":"old","new_password":"new"})");
    row("saveNotificationPrefs", [](ApiClient &a) { return a.saveNotificationPrefs(j(R"({"trip_updates":true,"chat":false})")); },
        "PUT", "/account/notification-preferences", R"({"trip_updates":true,"chat":false})");
    // The caller supplies just the label. The client fills in the other two fields, so changing
    // either of them there breaks this row.
    row("registerDevice", [](ApiClient &a) { return a.registerDevice(u"Desk"_qs); }, "POST", "/devices",
        R"({"platform":"macos","token":"MOCK-DUMMY-DEVICE-ID-FOR-LOCAL-DEV-ONLY-ZZZZ","device_label":"Desk"})");
    row("trips", [](ApiClient &a) { return drop(a.trips()); }, "GET", "/trips");
    row("tripGraph", [](ApiClient &a) { return drop(a.tripGraph(12)); }, "GET", "/trips/12");

    // Trip entries.
    row("createItem", [](ApiClient &a) { return drop(a.createItem(12, u"activities"_qs, j(R"({"title":"Museum","cost_cents":1200})"))); },
        "POST", "/trips/12/items/activities", R"({"title":"Museum","cost_cents":1200})");
    // The path runs from trip to kind to entry id: 12, stays, 34. The map is sent as given,
    // without a wrapper.
    row("updateItem", [](ApiClient &a) { return a.updateItem(12, u"stays"_qs, 34, j(R"({"name":"Inn","nights":2})")); },
        "PUT", "/trips/12/items/stays/34", R"({"name":"Inn","nights":2})");
    row("deleteItem", [](ApiClient &a) { return a.deleteItem(12, u"legs"_qs, 34); }, "DELETE", "/trips/12/items/legs/34");

    // Entry documents.
    row("documents", [](ApiClient &a) { return drop(a.documents(12, u"stays"_qs, 34)); }, "GET",
        "/trips/12/items/stays/34/documents");
    // The file content arrives already in base64 and is passed on unchanged; the client must not
    // encode it a second time.
    row("uploadDocument", [](ApiClient &a) { return drop(a.uploadDocument(12, u"stays"_qs, 34, u"a.pdf"_qs, "QUJD", u"application/pdf"_qs)); },
        "POST", "/trips/12/items/stays/34/documents", R"({"name":"a.pdf","data_base64":"QUJD","mime":"application/pdf"})");
    // An empty MIME type leaves the key out altogether instead of sending an empty string. The
    // shopping upload further down behaves differently.
    row("uploadDocument-empty-mime", [](ApiClient &a) { return drop(a.uploadDocument(12, u"stays"_qs, 34, u"a.pdf"_qs, "QUJD", QString())); },
        "POST", "/trips/12/items/stays/34/documents", R"({"name":"a.pdf","data_base64":"QUJD"})");
    // Document ids may be text or numbers in JSON. Here the text d9 becomes the last segment
    // without its quotes; the next row does the same with the number 9.
    row("downloadDocument-text-id", [](ApiClient &a) { return drop(a.downloadDocument(12, u"stays"_qs, 34, Json("d9"))); },
        "GET", "/trips/12/items/stays/34/documents/d9");
    row("deleteDocument", [](ApiClient &a) { return a.deleteDocument(12, u"stays"_qs, 34, Json(9)); }, "DELETE",
        "/trips/12/items/stays/34/documents/9");
    // The expense calls take no kind: they use the entry document paths with "expenses" filled in.
    row("expenseDocuments", [](ApiClient &a) { return drop(a.expenseDocuments(12, 56)); }, "GET",
        "/trips/12/items/expenses/56/documents");
    row("uploadExpenseDocument", [](ApiClient &a) { return drop(a.uploadExpenseDocument(12, 56, u"r.jpg"_qs, "QUJD", QString())); },
        "POST", "/trips/12/items/expenses/56/documents", R"({"name":"r.jpg","data_base64":"QUJD"})");
    // The text "7" here and the number 7 in the next row have to give the same segment.
    row("downloadExpenseDocument", [](ApiClient &a) { return drop(a.downloadExpenseDocument(12, 56, Json("7"))); }, "GET",
        "/trips/12/items/expenses/56/documents/7");
    row("deleteExpenseDocument", [](ApiClient &a) { return a.deleteExpenseDocument(12, 56, Json(7)); }, "DELETE",
        "/trips/12/items/expenses/56/documents/7");

    // E-mail links.
    row("emailLinks", [](ApiClient &a) { return drop(a.emailLinks(12, u"legs"_qs, 34)); }, "GET",
        "/trips/12/items/legs/34/email-links");
    // The link travels inside a JSON string, so its ? and = stay as they are and are not
    // percent-encoded.
    row("addEmailLink", [](ApiClient &a) { return drop(a.addEmailLink(12, u"legs"_qs, 34, u"Booking"_qs, u"https://x.example/b?id=1"_qs)); },
        "POST", "/trips/12/items/legs/34/email-links", R"({"label":"Booking","url":"https://x.example/b?id=1"})");
    row("deleteEmailLink", [](ApiClient &a) { return a.deleteEmailLink(12, u"legs"_qs, 34, Json(5)); }, "DELETE",
        "/trips/12/items/legs/34/email-links/5");
    // An action without arguments still posts an empty JSON object, not an empty body. The same
    // holds for marking a link as imported, unpicking and joining.
    row("importEmailLink", [](ApiClient &a) { return drop(a.importEmailLink(12, u"legs"_qs, 34, Json("5"))); }, "POST",
        "/trips/12/items/legs/34/email-links/5/import", "{}");
    row("markEmailLinkImported", [](ApiClient &a) { return a.markEmailLinkImported(12, u"legs"_qs, 34, Json(5)); }, "POST",
        "/trips/12/items/legs/34/email-links/5/mark-imported", "{}");

    // Trip documents.
    row("tripDocuments", [](ApiClient &a) { return drop(a.tripDocuments(12)); }, "GET", "/trips/12/documents");
    row("uploadTripDocument", [](ApiClient &a) { return drop(a.uploadTripDocument(12, u"n.txt"_qs, "QUJD", u"text/plain"_qs)); },
        "POST", "/trips/12/documents", R"({"name":"n.txt","data_base64":"QUJD","mime":"text/plain"})");
    row("downloadTripDocument", [](ApiClient &a) { return drop(a.downloadTripDocument(12, Json("abc"))); }, "GET",
        "/trips/12/documents/abc");
    row("deleteTripDocument", [](ApiClient &a) { return a.deleteTripDocument(12, Json(3)); }, "DELETE", "/trips/12/documents/3");
    // Moving to the trip itself needs no target id, so scope_id is absent rather than null or 0.
    // The next row passes 34 and gets the key.
    row("moveDocument-to-trip", [](ApiClient &a) { return a.moveDocument(12, Json(3), u"trip"_qs); }, "POST",
        "/trips/12/documents/3/move", R"({"scope_kind":"trip"})");
    row("moveDocument-to-stay", [](ApiClient &a) { return a.moveDocument(12, Json(3), u"stay"_qs, 34); }, "POST",
        "/trips/12/documents/3/move", R"({"scope_kind":"stay","scope_id":34})");

    // Connections, flights, exports.
    row("connections", [](ApiClient &a) { return drop(a.connections(12)); }, "GET", "/trips/12/connections");
    row("addConnection", [](ApiClient &a) { return drop(a.addConnection(12, j(R"({"service":"tripit","label":"TripIt"})"))); },
        "POST", "/trips/12/connections", R"({"service":"tripit","label":"TripIt"})");
    // The space in the flight number is kept, since the value goes in the body and not in the URL.
    row("lookupFlight", [](ApiClient &a) { return drop(a.lookupFlight(u"UA 90"_qs, u"2025-06-01"_qs)); }, "POST",
        "/flights/lookup", R"({"flight_number":"UA 90","date":"2025-06-01"})");
    row("exportStatement", [](ApiClient &a) { return drop(a.exportStatement(12)); }, "GET",
        "/trips/12/budget/export-statement");
    row("exportExpensesCsv", [](ApiClient &a) { return drop(a.exportExpensesCsv(12)); }, "GET", "/trips/12/budget/export.csv");

    // Packing.
    row("packing", [](ApiClient &a) { return drop(a.packing(7)); }, "GET", "/packing?trip_id=7");
    // The 3 is the packing list's id, while updating and deleting address an item directly,
    // without its list.
    row("addPackingItem", [](ApiClient &a) { return drop(a.addPackingItem(3, j(R"({"name":"Socks","quantity":2})"))); },
        "POST", "/packing/lists/3/items", R"({"name":"Socks","quantity":2})");
    row("updatePackingItem", [](ApiClient &a) { return a.updatePackingItem(4, j(R"({"packed":true})")); }, "PUT",
        "/packing/items/4", R"({"packed":true})");
    row("deletePackingItem", [](ApiClient &a) { return a.deletePackingItem(4); }, "DELETE", "/packing/items/4");
    // The content comes before the name in the argument list. Both are strings, so the expected
    // body is what catches a swap.
    row("uploadPackingPhoto", [](ApiClient &a) { return a.uploadPackingPhoto(4, "QUJD", u"p.jpg"_qs); }, "POST",
        "/packing/items/4/photo", R"({"photo_base64":"QUJD","photo_name":"p.jpg"})");
    row("setPackingListSharing-true", [](ApiClient &a) { return a.setPackingListSharing(3, true); }, "PUT",
        "/packing/lists/3", R"({"shared_to_trip":true})");
    // False has to be sent explicitly; leaving the key out would not tell the server to stop
    // sharing.
    row("setPackingListSharing-false", [](ApiClient &a) { return a.setPackingListSharing(3, false); }, "PUT",
        "/packing/lists/3", R"({"shared_to_trip":false})");
    // The ids are given in descending order to show that they are passed on as listed, not sorted.
    row("importMaster", [](ApiClient &a) { return drop(a.importMaster(3, {9, 8})); }, "POST",
        "/packing/lists/3/import-master", R"({"master_item_ids":[9,8]})");

    // Master inventory.
    row("masterItems", [](ApiClient &a) { return drop(a.masterItems()); }, "GET", "/packing/master");
    row("createMasterItem", [](ApiClient &a) { return drop(a.createMasterItem(j(R"({"name":"Hat"})"))); }, "POST",
        "/packing/master/items", R"({"name":"Hat"})");
    row("updateMasterItem", [](ApiClient &a) { return a.updateMasterItem(5, j(R"({"name":"Cap"})")); }, "PUT",
        "/packing/master/items/5", R"({"name":"Cap"})");
    row("deleteMasterItem", [](ApiClient &a) { return a.deleteMasterItem(5); }, "DELETE", "/packing/master/items/5");
    row("uploadMasterPhoto", [](ApiClient &a) { return a.uploadMasterPhoto(5, "QUJD", u"h.png"_qs); }, "POST",
        "/packing/master/items/5/photo", R"({"photo_base64":"QUJD","photo_name":"h.png"})");
    row("downloadMasterPhoto", [](ApiClient &a) { return drop(a.downloadMasterPhoto(5)); }, "GET",
        "/packing/master/items/5/photo");
    // The order of the ids is the message itself here: 3, 1, 2 must arrive in exactly that
    // sequence.
    row("reorderMaster", [](ApiClient &a) { return a.reorderMaster({3, 1, 2}); }, "POST", "/packing/master/reorder",
        R"({"item_ids":[3,1,2]})");

    // Shopping.
    row("createShoppingItem", [](ApiClient &a) { return drop(a.createShoppingItem(12, j(R"({"name":"Sunscreen"})"))); },
        "POST", "/trips/12/shopping", R"({"name":"Sunscreen"})");
    // Shopping items are addressed through their trip, so both ids are needed: 12, then 8.
    row("updateShoppingItem", [](ApiClient &a) { return a.updateShoppingItem(12, 8, j(R"({"name":"SPF 50"})")); }, "PUT",
        "/trips/12/shopping/8", R"({"name":"SPF 50"})");
    row("deleteShoppingItem", [](ApiClient &a) { return a.deleteShoppingItem(12, 8); }, "DELETE", "/trips/12/shopping/8");
    row("pickupShopping", [](ApiClient &a) { return a.pickupShopping(12, 8, j(R"({"cost_cents":599})")); }, "POST",
        "/trips/12/shopping/8/pickup", R"({"cost_cents":599})");
    row("unpickShopping", [](ApiClient &a) { return a.unpickShopping(12, 8); }, "POST", "/trips/12/shopping/8/unpick", "{}");
    row("shoppingDocuments", [](ApiClient &a) { return drop(a.shoppingDocuments(12, 8)); }, "GET",
        "/trips/12/shopping/8/documents");
    // The MIME type is optional here, and an empty string counts as a value: the key is sent as
    // "". The next row passes no value, and the key disappears.
    row("uploadShoppingDocument-empty-mime-sent", [](ApiClient &a) { return drop(a.uploadShoppingDocument(12, 8, u"r.pdf"_qs, "QUJD", QString(u""_qs))); },
        "POST", "/trips/12/shopping/8/documents", R"({"name":"r.pdf","data_base64":"QUJD","mime":""})");
    row("uploadShoppingDocument-no-mime", [](ApiClient &a) { return drop(a.uploadShoppingDocument(12, 8, u"r.pdf"_qs, "QUJD", std::nullopt)); },
        "POST", "/trips/12/shopping/8/documents", R"({"name":"r.pdf","data_base64":"QUJD"})");
    row("downloadShoppingDocument", [](ApiClient &a) { return drop(a.downloadShoppingDocument(12, 8, Json("4"))); }, "GET",
        "/trips/12/shopping/8/documents/4");
    row("deleteShoppingDocument", [](ApiClient &a) { return a.deleteShoppingDocument(12, 8, Json(4)); }, "DELETE",
        "/trips/12/shopping/8/documents/4");

    // Members and invitations.
    row("members", [](ApiClient &a) { return drop(a.members(12)); }, "GET", "/trips/12/members");
    row("listInvites", [](ApiClient &a) { return drop(a.listInvites(12)); }, "GET", "/trips/12/invites");
    row("invite", [](ApiClient &a) { return drop(a.invite(12, u"b@c.example"_qs, u"editor"_qs)); }, "POST",
        "/trips/12/invites", R"({"email":"b@c.example","role":"editor"})");
    row("revokeInvite", [](ApiClient &a) { return a.revokeInvite(12, 6); }, "DELETE", "/trips/12/invites/6");

    // Sharing.
    row("mySharing", [](ApiClient &a) { return drop(a.mySharing(12)); }, "GET", "/trips/12/sharing");
    // The shared state is passed as a JSON value, and false must appear in the body as a plain
    // false, without quotes.
    row("setSharing", [](ApiClient &a) { return a.setSharing(12, u"packing"_qs, Json(false)); }, "POST",
        "/trips/12/sharing", R"({"section":"packing","shared":false})");

    // Address book.
    row("addressBook", [](ApiClient &a) { return drop(a.addressBook(12)); }, "GET", "/trips/12/address-book");
    row("addMetContact", [](ApiClient &a) { return drop(a.addMetContact(12, j(R"({"name":"Ana"})"))); }, "POST",
        "/trips/12/address-book/entries", R"({"name":"Ana"})");
    // The keys are name and data_base64, unlike the photo_ keys of the packing and insurance
    // uploads. The body puts the name first although the argument list puts the content first.
    row("setAddressPhoto", [](ApiClient &a) { return drop(a.setAddressPhoto(12, 4, "QUJD", u"a.jpg"_qs)); }, "POST",
        "/trips/12/address-book/entries/4/photo", R"({"name":"a.jpg","data_base64":"QUJD"})");
    row("addressVCard", [](ApiClient &a) { return drop(a.addressVCard(12, 4)); }, "GET",
        "/trips/12/address-book/entries/4/vcard");
    row("shareMyContact", [](ApiClient &a) { return drop(a.shareMyContact(12, j(R"({"phone":"+1 555"})"))); }, "POST",
        "/trips/12/address-book/share", R"({"phone":"+1 555"})");
    // Uses the same path as sharing and differs by verb. This delete hands back its decoded reply,
    // so it needs drop, whereas deleteItem returns no value.
    row("unshareMyContact", [](ApiClient &a) { return drop(a.unshareMyContact(12)); }, "DELETE", "/trips/12/address-book/share");

    // Health.
    row("myHealth", [](ApiClient &a) { return drop(a.myHealth()); }, "GET", "/health");
    row("saveHealthProfile", [](ApiClient &a) { return a.saveHealthProfile(j(R"({"blood_type":"O+"})")); }, "PUT",
        "/health/profile", R"({"blood_type":"O+"})");
    // The path has no id: the card belongs to the signed-in account. Reading another member's card
    // goes through the trip, as memberInsuranceCard below shows.
    row("uploadInsuranceCard", [](ApiClient &a) { return a.uploadInsuranceCard("QUJD", u"card.jpg"_qs); }, "POST",
        "/health/insurance-card/photo", R"({"photo_base64":"QUJD","photo_name":"card.jpg"})");
    row("addMedication", [](ApiClient &a) { return drop(a.addMedication(j(R"({"name":"Ibuprofen"})"))); }, "POST",
        "/health/medications", R"({"name":"Ibuprofen"})");
    row("updateMedication", [](ApiClient &a) { return a.updateMedication(2, j(R"({"dose":"200 mg"})")); }, "PUT",
        "/health/medications/2", R"({"dose":"200 mg"})");
    row("deleteMedication", [](ApiClient &a) { return a.deleteMedication(2); }, "DELETE", "/health/medications/2");
    row("addHealthContact", [](ApiClient &a) { return drop(a.addHealthContact(j(R"({"name":"Dr Lee"})"))); }, "POST",
        "/health/contacts", R"({"name":"Dr Lee"})");
    row("updateHealthContact", [](ApiClient &a) { return a.updateHealthContact(3, j(R"({"phone":"1"})")); }, "PUT",
        "/health/contacts/3", R"({"phone":"1"})");
    row("deleteHealthContact", [](ApiClient &a) { return a.deleteHealthContact(3); }, "DELETE", "/health/contacts/3");
    // Trip first, then member. The two calls after it extend this same path by one segment.
    row("emergencySheet", [](ApiClient &a) { return drop(a.emergencySheet(12, 21)); }, "GET",
        "/trips/12/members/21/emergency-sheet");
    row("emergencyCardText", [](ApiClient &a) { return drop(a.emergencyCardText(12, 21)); }, "GET",
        "/trips/12/members/21/emergency-sheet/card");
    row("memberInsuranceCard", [](ApiClient &a) { return drop(a.memberInsuranceCard(12, 21)); }, "GET",
        "/trips/12/members/21/emergency-sheet/insurance-card");

    // Albums.
    row("createAlbum", [](ApiClient &a) { return drop(a.createAlbum(12, u"Day 1"_qs)); }, "POST", "/trips/12/albums",
        R"({"name":"Day 1"})");
    // Entries of different forms can share one upload. They are wrapped under "photos" in the
    // order given, with their own keys untouched.
    row("addPhotos", [](ApiClient &a) { return drop(a.addPhotos(12, 5, {j(R"({"photo_base64":"QUJD","name":"a.jpg"})"), j(R"({"cloud_record":"r1"})")})); },
        "POST", "/trips/12/albums/5/photos", R"({"photos":[{"photo_base64":"QUJD","name":"a.jpg"},{"cloud_record":"r1"}]})");
    // Album 5 comes before photo 6 in the path, following the order of the arguments.
    row("downloadPhoto", [](ApiClient &a) { return drop(a.downloadPhoto(12, 5, 6)); }, "GET", "/trips/12/albums/5/photos/6");
    row("deletePhoto", [](ApiClient &a) { return a.deletePhoto(12, 5, 6); }, "DELETE", "/trips/12/albums/5/photos/6");

    // Timelines.
    row("timelines", [](ApiClient &a) { return drop(a.timelines(12)); }, "GET", "/trips/12/timelines");
    row("createTimeline", [](ApiClient &a) { return drop(a.createTimeline(12, j(R"({"name":"Dinner","is_event":true})"))); },
        "POST", "/trips/12/timelines", R"({"name":"Dinner","is_event":true})");
    row("timelinePosts", [](ApiClient &a) { return drop(a.timelinePosts(12, 4)); }, "GET", "/trips/12/timelines/4/posts");
    row("addTimelinePost", [](ApiClient &a) { return drop(a.addTimelinePost(12, 4, j(R"({"text":"Hi"})"))); }, "POST",
        "/trips/12/timelines/4/posts", R"({"text":"Hi"})");
    row("deleteTimelinePost", [](ApiClient &a) { return drop(a.deleteTimelinePost(12, 4, 9)); }, "DELETE",
        "/trips/12/timelines/4/posts/9");
    // Media hang under the timeline, not under a post, so no post id is involved.
    row("timelineMedia", [](ApiClient &a) { return drop(a.timelineMedia(12, 4, 11)); }, "GET", "/trips/12/timelines/4/media/11");
    row("timelineEvent", [](ApiClient &a) { return drop(a.timelineEvent(12, 4)); }, "GET", "/trips/12/timelines/4/event");
    row("addEventRide", [](ApiClient &a) { return drop(a.addEventRide(12, 4, j(R"({"seats":3})"))); }, "POST",
        "/trips/12/timelines/4/rides", R"({"seats":3})");
    // Joining and leaving share a path. The POST carries an empty object, the DELETE in the next
    // row no body at all.
    row("joinTimeline", [](ApiClient &a) { return drop(a.joinTimeline(12, 4)); }, "POST", "/trips/12/timelines/4/join", "{}");
    row("unjoinTimeline", [](ApiClient &a) { return drop(a.unjoinTimeline(12, 4)); }, "DELETE", "/trips/12/timelines/4/join");

    // Places.
    row("placeDetails-no-address", [](ApiClient &a) { return drop(a.placeDetails(u"Café de Flore"_qs, 48.5, 2.25)); }, "GET",
        "/places/details?name=Caf%C3%A9+de+Flore&lat=48.5&lng=2.25");
    // An empty address gives the same URL as leaving the argument out: no bare address= is added.
    row("placeDetails-empty-address", [](ApiClient &a) { return drop(a.placeDetails(u"Café de Flore"_qs, 48.5, 2.25, QString())); },
        "GET", "/places/details?name=Caf%C3%A9+de+Flore&lat=48.5&lng=2.25");
    // Pins how coordinates are written: the whole number 40 becomes 40.0, and the tiny value keeps
    // its short exponent as -1e-7, without a padding zero. The address follows the coordinates.
    row("placeDetails-address-whole-and-tiny", [](ApiClient &a) { return drop(a.placeDetails(u"X"_qs, 40, -1e-7, u"1 Main St"_qs)); },
        "GET", "/places/details?name=X&lat=40.0&lng=-1e-7&address=1+Main+St");
}

void TestEndpoints::requests()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);

    auto transport = std::make_shared<RecordingTransport>();
    // An empty object suits the calls in the table: it passes where an object is required and
    // reads as an empty result elsewhere. With a stricter reply some rows would fail on shape
    // before the request was checked.
    transport->setHandler([](const HttpRequest &) {
        return HttpResponse{200, {{"Content-Type", "application/json"}}, "{}"};
    });
    ApiClient api(transport, u"api.example.org"_qs);
    // The token is set for the session calls too, so the header check below holds for the whole
    // table, signIn included.
    api.setToken(u"t0k"_qs);

    const auto result = runTask(call(api));
    QVERIFY(!result.error);
    // Exactly one request: a retry or a follow-up call would otherwise go unnoticed, as the checks
    // below look at the last one.
    QCOMPARE(transport->requests().size(), 1);
    const HttpRequest &r = transport->lastRequest();
    QCOMPARE(r.method, verb);
    QCOMPARE(r.url.toEncoded(), Base + path);
    // Compared as bytes, so key order, spacing and number form count, and a body where none
    // belongs fails as well.
    QCOMPARE(r.body, body);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer t0k"));
}

// The rows are grouped by how strictly a method reads its reply. A strict reading fails as
// malformed, while a lenient one falls back to an empty value. The arguments of the calls play no
// part in the outcome.
void TestEndpoints::replyShapes_data()
{
    QTest::addColumn<ShapeCall>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected"); // "malformed" for a malformed-reply failure

    // The status comes last so that it can default to 200; rows that need another one add it at
    // the end.
    auto row = [](const char *name, ShapeCall call, const char *reply, const char *expected, int status = 200) {
        QTest::newRow(name) << call << status << QByteArray(reply) << QString::fromUtf8(expected);
    };
    // Calls that serve several rows get a name here; those tied to a single method's reading are
    // written in the row.
    const ShapeCall tripGraph = [](ApiClient &a) { return described(a.tripGraph(1)); };
    const ShapeCall mySharing = [](ApiClient &a) { return described(a.mySharing(1)); };
    const ShapeCall invite = [](ApiClient &a) { return described(a.invite(1, u"e"_qs, u"viewer"_qs)); };
    const ShapeCall trips = [](ApiClient &a) { return described(a.trips()); };
    const ShapeCall emailLinks = [](ApiClient &a) { return described(a.emailLinks(1, u"legs"_qs, 2)); };
    const ShapeCall masterItems = [](ApiClient &a) { return described(a.masterItems()); };
    const ShapeCall deleteItem = [](ApiClient &a) { return described(a.deleteItem(1, u"ideas"_qs, 2)); };
    const ShapeCall csv = [](ApiClient &a) { return described(a.exportExpensesCsv(1)); };
    const ShapeCall unshare = [](ApiClient &a) { return described(a.unshareMyContact(1)); };

    // object
    row("object-map", tripGraph, R"({"trip":{"id":1},"locations":[]})", R"({"trip":{"id":1},"locations":[]})");
    row("object-array-malformed", tripGraph, "[]", "malformed");
    // An empty body decodes to null. That is not an object, so the strict reading rejects it just
    // like the list above.
    row("object-empty-body-malformed", tripGraph, "", "malformed");
    row("object-createItem-scalar-malformed", [](ApiClient &a) { return described(a.createItem(1, u"ideas"_qs, Json::object())); },
        "5", "malformed");
    // object or empty
    row("object-or-empty-map", mySharing, R"({"packing":true})", R"({"packing":true})");
    // The lenient counterpart: a list where a map was expected turns into an empty map without a
    // failure.
    row("object-or-empty-list", mySharing, "[1]", "{}");
    row("object-or-empty-empty-body", mySharing, "", "{}");
    // entry k
    row("entry-present", invite, R"({"invite":{"id":3,"code":"x"}})", R"({"id":3,"code":"x"})");
    // The entry is taken from under its key. With no body there is nothing to take, and the result
    // is an empty map, for a 201 as well.
    row("entry-201-empty-body", invite, "", "{}", 201);
    row("entry-not-a-map", invite, R"({"invite":"x"})", "{}");
    // list, or list under k
    row("list-bare-array", trips, R"([{"id":1}])", R"([{"id":1}])");
    row("list-under-key", trips, R"({"trips":[2]})", "[2]");
    // A null list counts as empty. So does a plain text reply in the next row, because this
    // reading does not fail on shape.
    row("list-under-key-null", trips, R"({"trips":null})", "[]");
    row("list-other-value", trips, R"("x")", "[]");
    // Links may arrive under either of two keys. This row uses the second, the next shows that a
    // null under the first also moves on to it, and the last that email_links wins when both hold
    // lists.
    row("list-links-fallback", emailLinks, R"({"links":[1]})", "[1]");
    row("list-links-after-null", emailLinks, R"({"email_links":null,"links":[2]})", "[2]");
    row("list-email-links-first", emailLinks, R"({"email_links":[3],"links":[4]})", "[3]");
    // strict list under k
    row("strict-list", masterItems, R"({"items":[{"id":1}]})", R"([{"id":1}])");
    row("strict-list-null", masterItems, R"({"items":null})", "[]");
    row("strict-list-missing", masterItems, "{}", "[]");
    // Here the object around the list is required, so a bare array fails, though trips() accepts
    // one.
    row("strict-list-bare-array-malformed", masterItems, "[]", "malformed");
    // A missing or null list is empty, but a value of another type under the key is an error.
    row("strict-list-text-malformed", masterItems, R"({"items":"x"})", "malformed");
    // none
    row("none-ignores-reply", deleteItem, "<not json>", "none");
    // bytes
    row("bytes-raw", csv, "a,b\n1,2\n", "bytes:a,b\n1,2\n");
    // The CSV export shares the byte download path, including its fixed message about photos. The
    // server's error text is not used.
    row("bytes-refused", csv, R"({"error":"nope"})", "api:403:Photo load failed (403)", 403);
    // decoded reply
    row("decoded-null", unshare, "null", "null");
    // The reply is handed on as decoded, with no demand on its shape: null, a list or a number all
    // pass.
    row("decoded-list", unshare, "[1]", "[1]");
    row("decoded-scalar", [](ApiClient &a) { return described(a.deleteTimelinePost(1, 2, 3)); }, "5", "5");

    // Endpoint-specific readings.
    row("listInvites-maps-only", [](ApiClient &a) { return described(a.listInvites(1)); },
        R"({"invites":[{"id":1},"t",null]})", R"([{"id":1}])");
    // This method looks under its key alone, so a bare array yields nothing. Contrast members()
    // below, which accepts it.
    row("listInvites-bare-array", [](ApiClient &a) { return described(a.listInvites(1)); }, R"([{"id":1}])", "[]");
    row("timelines-bare-array", [](ApiClient &a) { return described(a.timelines(1)); }, R"([{"id":1}])", "[]");
    // Elements that are not maps are dropped: of the two entries, the object stays and the number
    // 2 goes.
    row("timelines-under-key", [](ApiClient &a) { return described(a.timelines(1)); }, R"({"timelines":[{"id":1},2]})",
        R"([{"id":1}])");
    row("members-bare-array", [](ApiClient &a) { return described(a.members(1)); }, R"([{"id":1}])", R"([{"id":1}])");
    // A statement that is text and not a map is replaced by an empty map instead of failing.
    row("exportStatement-text", [](ApiClient &a) { return described(a.exportStatement(1)); }, R"({"statement":"x"})", "{}");
    row("exportStatement-map", [](ApiClient &a) { return described(a.exportStatement(1)); }, R"({"statement":{"total":5}})",
        R"({"total":5})");
    row("forgotPassword-empty", [](ApiClient &a) { return described(a.forgotPassword(u"e"_qs)); }, "",
        "text:If an account has that email, a reset link is on its way");
    // A message that is not text is converted, so 5 is shown as "5". Null counts as missing and
    // brings back the default sentence, as does an empty body.
    row("forgotPassword-number", [](ApiClient &a) { return described(a.forgotPassword(u"e"_qs)); }, R"({"message":5})", "text:5");
    row("forgotPassword-null", [](ApiClient &a) { return described(a.forgotPassword(u"e"_qs)); }, R"({"message":null})",
        "text:If an account has that email, a reset link is on its way");
    // Null becomes an empty text here, with no default sentence. The outer reply must still be an
    // object, as the array row shows.
    row("emergencyCardText-null", [](ApiClient &a) { return described(a.emergencyCardText(1, 2)); }, R"({"card_text":null})",
        "text:");
    row("emergencyCardText-text", [](ApiClient &a) { return described(a.emergencyCardText(1, 2)); }, R"({"card_text":"A+"})",
        "text:A+");
    row("emergencyCardText-array-malformed", [](ApiClient &a) { return described(a.emergencyCardText(1, 2)); }, "[]",
        "malformed");
    // A reply of the wrong shape means that no details are known, not that the call failed.
    row("placeDetails-array", [](ApiClient &a) { return described(a.placeDetails(u"X"_qs, 1, 2)); }, "[]",
        "place=no google=no yelp=no");
    // The two review sources are read from different levels: google from inside "reviews", yelp
    // from the top of the reply.
    row("placeDetails-map", [](ApiClient &a) { return described(a.placeDetails(u"X"_qs, 1, 2)); },
        R"({"place":{"phone":"1"},"reviews":{"google":{"status":"ok"}},"yelp":{"status":"ok"}})",
        "place=yes google=yes yelp=yes");
    // A session needs its fields, so a bare string is rejected even though it is valid JSON.
    row("signIn-not-object-malformed", [](ApiClient &a) { return described(a.signIn(u"e"_qs, u"p"_qs)); }, R"("token")",
        "malformed");
}

void TestEndpoints::replyShapes()
{
    QFETCH(ShapeCall, call);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);

    auto transport = std::make_shared<RecordingTransport>();
    transport->enqueue(status, reply);
    ApiClient api(transport, u"api.example.org"_qs);
    const auto result = runTask(call(api));

    // Values and failures are folded into one string so that a single column can expect either. A
    // refusal prints its status and message, for example api:403:Photo load failed (403). A
    // failure of another kind gets a text that no row expects.
    QString actual;
    if (result.value)
        actual = *result.value;
    else if (result.failure<MalformedReplyError>())
        actual = u"malformed"_qs;
    else if (const auto *e = result.failure<ApiException>())
        actual = QStringLiteral("api:%1:%2").arg(e->statusCode()).arg(e->message());
    else
        actual = u"unexpected failure"_qs;
    QCOMPARE(actual, expected);
}

// A 401 must surface as the server's refusal with its own words. The sign-in reading also demands
// an object, and that check must not replace the refusal with a malformed-reply error.
void TestEndpoints::refusedRequestPassesThrough()
{
    auto transport = std::make_shared<RecordingTransport>();
    transport->enqueue(401, R"({"error":"Wrong password"})");
    ApiClient api(transport, u"api.example.org"_qs);
    const auto result = runTask(api.signIn(u"a@b.example"_qs, u"x"_qs));
    const auto *e = result.failure<ApiException>();
    QVERIFY(e);
    QCOMPARE(e->statusCode(), 401);
    QCOMPARE(e->message(), u"Wrong password"_qs);
}

// No GUI is needed, so a core application is enough. The moc output is included last because it
// needs the full class definition above.
QTEST_GUILESS_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
