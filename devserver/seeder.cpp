/*
 * Fills the database with a demo account and one trip that has records of many kinds, owned by two
 * different members. An account that already exists ends the work at once, so seeding can be asked
 * for on every start. Otherwise the user is created first and the rest is written in one
 * transaction, parents before children, because later records carry the ids of earlier ones. The
 * result tells the caller the email, the trip and, for a new account, the password in plain text.
 */
#include "devserver/seeder.h"

#include "devserver/apiserver.h"
#include "devserver/credentials.h"

namespace devserver {

namespace {

// A 1x1 PNG, enough for the album and the packing thumbnail to show an image.
const char pixelPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

} // namespace

Seeder::Result Seeder::seed(ApiServer &server, const QString &password)
{
    Store &store = server.store();
    Result result;
    result.email = QLatin1String(demoEmail);
    // The account alone decides whether there is anything to do. Its first trip is reported, or 0
    // if it has none, and the password in the result stays empty because the given one was not
    // applied.
    if (auto existing = store.userByEmail(result.email)) {
        const auto trips = store.tripsOf(existing->id);
        result.tripId = trips.isEmpty() ? 0 : trips.first();
        return result;
    }
    // An empty password means that the caller chose none, so the first 16 characters of a fresh
    // token are used. The result keeps the plain text for the caller to print.
    result.password = password.isEmpty() ? QString::fromLatin1(Credentials::newToken().left(16)) : password;
    result.created = true;
    const qint64 me = server.createUser(result.email, QStringLiteral("Demo Traveller"), result.password);

    store.begin();
    try {
        // Read once, so the records that carry a creation time all have the same one.
        const QString stamp = server.nowText();
        const std::string at = toStd(stamp);
        // Sam's account is prepared, not claimed: whoever runs the server can claim it.
        User samUser;
        samUser.email = QStringLiteral("sam@roamwell.test");
        samUser.displayName = QStringLiteral("Sam Rivera");
        const qint64 sam = store.createUser(samUser);

        // The numbers passed to insert() are the trip, the owner and the parent, in that order.
        // The trip is 0 here because this record is the trip itself and has no id before the call.
        // Money is kept in cents: 250000 is 2500.00.
        const qint64 t = store.insert(QStringLiteral("trip"), 0, me, 0,
                                      Json{{"name", "Lisbon & Porto"}, {"start_date", "2027-06-05"},
                                           {"end_date", "2027-06-12"}, {"budget_cents", 250000},
                                           {"currency", "USD"}, {"created_by_user_id", me}, {"created_at", at}});
        result.tripId = t;
        // The trip record names its creator, but membership is stored apart from it, so the owner
        // needs an entry as well.
        store.setMember(t, me, QStringLiteral("owner"));
        store.setMember(t, sam, QStringLiteral("contributor"));

        // Adds a record to this trip and stamps it with its owner as creator and the common time.
        // The body is taken by value, so the stamps go into a copy. Records that are inserted
        // directly further down must bring these fields themselves where they need them.
        auto add = [&](const char *kind, qint64 owner, Json body, qint64 parent = 0) {
            body["created_by_user_id"] = owner;
            body["created_at"] = at;
            return store.insert(QLatin1String(kind), t, owner, parent, body);
        };
        // Stores a text file in two parts: a document record that describes it and a blob with its
        // bytes under the same id. The size is taken from the data, so the two agree.
        auto attach = [&](qint64 scopeId, const char *scope, const char *name, const QByteArray &data) {
            Json doc{{"name", name}, {"mime", "text/plain"}, {"size_bytes", data.size()}, {"scope_kind", scope},
                     {"created_by_user_id", me}, {"created_at", at}};
            // A file of the trip as a whole gets no scope_id, though the trip's id is still passed
            // as the parent below.
            if (QLatin1String(scope) != QLatin1String("trip"))
                doc["scope_id"] = scopeId;
            const qint64 id = store.insert(QStringLiteral("document"), t, me, scopeId, doc);
            store.setBlob(id, data);
        };

        // The places come first because the activities and the stay refer to them by id. The
        // sort_order values 0, 1 and 2 give the order of the route.
        const qint64 lisbon = add("locations", me, Json{{"name", "Lisbon"}, {"nights", 3}, {"sort_order", 0},
                                                        {"lat", 38.7223}, {"lng", -9.1393}});
        const qint64 sintra = add("locations", me, Json{{"name", "Sintra"}, {"nights", 1}, {"sort_order", 1},
                                                        {"lat", 38.8029}, {"lng", -9.3817}});
        const qint64 porto = add("locations", me, Json{{"name", "Porto"}, {"nights", 2}, {"sort_order", 2},
                                                       {"lat", 41.1579}, {"lng", -8.6291}});
        add("activities", me, Json{{"name", "Tram 28 ride"}, {"place", "Martim Moniz"}, {"location_id", lisbon},
                                   {"act_date", "2027-06-06"}, {"lat", 38.7166}, {"lng", -9.1361}, {"share_override", nullptr}});
        // Owned by the second member, so the trip also holds an activity that the demo user did
        // not create.
        add("activities", sam, Json{{"name", "Pena Palace"}, {"place", "Sintra"}, {"location_id", sintra},
                                    {"act_date", "2027-06-09"}, {"share_override", nullptr}});
        add("activities", me, Json{{"name", "Port wine tasting"}, {"place", "Vila Nova de Gaia"}, {"location_id", porto},
                                   {"act_date", "2027-06-11"}, {"share_override", nullptr}});
        add("ideas", sam, Json{{"name", "Fado night in Alfama"}, {"note", "Ask the hotel for a small venue"}});

        // The id is kept for the booking file attached next. The dates from 5 to 8 June make the
        // three nights named in that file, and the cost of 54000 cents is 540.00.
        const qint64 stay = add("stays", me, Json{{"name", "Casa do Largo"}, {"lodging_type", "hotel"},
                                                  {"address", "Largo do Carmo 1, Lisbon"}, {"location_id", lisbon},
                                                  {"check_in", "2027-06-05T15:00"}, {"check_out", "2027-06-08T11:00"},
                                                  {"confirmation", "CDL-48213"}, {"cost_cents", 54000},
                                                  {"share_override", nullptr}});
        attach(stay, "stay", "casa-do-largo-booking.txt", QByteArrayLiteral("Booking CDL-48213, 3 nights, 2 guests.\n"));
        // Leaves on 4 June and lands on 5 June, so the departure lies one day before the trip's
        // start_date. Times are text without a zone.
        const qint64 flight = add("legs", me, Json{{"mode", "flight"}, {"carrier", "TAP Air Portugal"},
                                                   {"identifier", "TP202"}, {"from_place", "New York (JFK)"},
                                                   {"to_place", "Lisbon (LIS)"}, {"depart_at", "2027-06-04T22:05"},
                                                   {"arrive_at", "2027-06-05T10:15"}, {"confirmation", "TPX9Q2"},
                                                   {"share_override", nullptr}});
        attach(flight, "leg", "tp202-boarding-pass.txt", QByteArrayLiteral("TP202 JFK-LIS seat 23A\n"));
        add("legs", me, Json{{"mode", "train"}, {"carrier", "CP Alfa Pendular"}, {"identifier", "AP 133"},
                             {"from_place", "Lisbon Santa Apolónia"}, {"to_place", "Porto Campanhã"},
                             {"depart_at", "2027-06-10T09:39"}, {"arrive_at", "2027-06-10T12:29"}, {"share_override", nullptr}});

        // The 8640 cents are the 86.40 of the receipt attached below; change both together.
        const qint64 dinner = add("expenses", me, Json{{"name", "Dinner at Cervejaria"}, {"amount_cents", 8640},
                                                       {"category", "Food"}, {"split", 1}, {"payer_name", "Demo Traveller"},
                                                       {"expense_date", "2027-06-05"}, {"share_override", nullptr}});
        attach(dinner, "expense", "cervejaria-receipt.txt", QByteArrayLiteral("Receipt: 86.40 EUR\n"));
        add("expenses", sam, Json{{"name", "Train tickets"}, {"amount_cents", 7200}, {"category", "Transport"},
                                  {"split", 1}, {"payer_name", "Sam Rivera"}, {"expense_date", "2027-06-10"},
                                  {"share_override", nullptr}});

        add("shopping", me, Json{{"name", "Travel adapter"}, {"quantity", 2}, {"category", "Gear"}, {"note", "Type F"},
                                 {"picked_up", false}});
        // Already picked up, with buyer, date and a price of 12.99, unlike the adapter above, so
        // the list shows both states.
        const qint64 sunscreenId = add("shopping", sam, Json{{"name", "Sunscreen"}, {"quantity", 1}, {"category", "Health"},
                                                             {"note", ""}, {"picked_up", true},
                                                             {"picked_up_by_name", "Sam Rivera"}, {"picked_up_by_user_id", sam},
                                                             {"picked_up_date", "2027-05-30"}, {"amount_cents", 1299}});
        // insert() returns just an id, so the record is read back for the call below. It was added
        // a moment ago in this transaction, which is why the result is used without a check.
        Record sunscreen = *store.record(sunscreenId, QStringLiteral("shopping"));
        server.syncPickupExpense(sunscreen, sam);
        // Writes the record back after the expense was synced, so that the stored row matches what
        // sunscreen holds now.
        store.update(sunscreen);

        add("connections", me, Json{{"service", "airline"}, {"label", "TAP account linked by hand"}});
        attach(t, "trip", "trip-overview.txt", QByteArrayLiteral("Lisbon & Porto, June 2027.\n"));

        // Inserted directly rather than through add(), so it has no creator or time stamp. It
        // names its trip in the body too, and its id becomes the parent of the items below.
        const qint64 list = store.insert(QStringLiteral("packing_list"), t, me, 0,
                                         Json{{"name", "My list"}, {"trip_id", t}, {"shared_to_trip", true}});
        // Serves as sort order and as a switch: item 0, the passport, goes to Documents and is
        // packed, while items 1 and 2 go to Clothes and are not.
        int order = 0;
        for (const char *item : {"Passport", "Walking shoes", "Rain jacket"}) {
            store.insert(QStringLiteral("packing_item"), t, me, list,
                         Json{{"name", item}, {"group_name", order == 0 ? "Documents" : "Clothes"}, {"quantity", 1},
                              {"packed", order == 0}, {"is_private", false}, {"sort_order", order}, {"list_id", list}});
            ++order;
        }
        // Trip 0 marks records that belong to the user and not to a trip, as with the health data
        // further down.
        store.insert(QStringLiteral("master_item"), 0, me, 0, Json{{"name", "Passport"}, {"group_name", "Documents"},
                                                                   {"quantity", 1}, {"sort_order", 0}});
        store.insert(QStringLiteral("master_item"), 0, me, 0, Json{{"name", "Camera"}, {"group_name", "Gear"},
                                                                   {"quantity", 1}, {"storage_location", "Hall closet"},
                                                                   {"sort_order", 1}});

        // The album hangs under the trip and the photo under the album, so they must be inserted
        // in this order.
        const qint64 album = store.insert(QStringLiteral("album"), t, me, t,
                                          Json{{"name", "Lisbon days"}, {"created_by_user_id", me}, {"created_at", at}});
        const qint64 photo = store.insert(QStringLiteral("photo"), t, sam, album,
                                          Json{{"name", "miradouro.png"}, {"media_kind", "photo"},
                                               {"storage_backend", "server"}, {"created_at", at}});
        // The image is kept as base64 text in the source and decoded here, so the blob holds the
        // PNG bytes.
        store.setBlob(photo, QByteArray::fromBase64(pixelPng));

        // The chat and the event below are both of kind "timeline" and differ in is_main and
        // is_event. The post takes the chat's id as its parent.
        const qint64 chat = store.insert(QStringLiteral("timeline"), t, me, t,
                                         Json{{"title", "Trip chat"}, {"is_main", true}, {"is_event", false},
                                              {"created_by_user_id", me}, {"created_at", at}});
        store.insert(QStringLiteral("post"), t, sam, chat, Json{{"body", "Booked the train to Porto!"}, {"created_at", at}});
        const qint64 event = store.insert(QStringLiteral("timeline"), t, sam, t,
                                          Json{{"title", "Dinner in Alfama"}, {"is_main", false}, {"is_event", true},
                                               {"place_name", "Tasca do Chico"}, {"place_address", "Rua do Diário de Notícias 39"},
                                               {"starts_at", "2027-06-06T20:00:00.000"}, {"created_by_user_id", sam},
                                               {"created_at", at}});
        // One row for each person who joined, with the event as parent. The event's creator has
        // one and the demo user has none, so the demo user can still join.
        store.insert(QStringLiteral("timeline_join"), t, sam, event, Json{{"joined_at", at}});

        store.insert(QStringLiteral("address_entry"), t, me, 0,
                     Json{{"kind", "member"}, {"name", "Demo Traveller"}, {"phone", "+1 555 0100"},
                          {"email", result.email.toStdString()}, {"instagram", ""}, {"tiktok", ""}, {"facebook", ""},
                          {"snapchat", ""}, {"context_note", ""}});
        store.insert(QStringLiteral("address_entry"), t, sam, 0,
                     Json{{"kind", "met"}, {"name", "Inês (tour guide)"}, {"phone", "+351 912 000 000"}, {"email", ""},
                          {"instagram", "ines.lisboa"}, {"tiktok", ""}, {"facebook", ""}, {"snapchat", ""},
                          {"context_note", "Walking tour, Alfama"}});

        // An open invitation: accepted_at and revoked_at are both null. The code is made anew for
        // each seeding, so tests must read it rather than expect a fixed text.
        store.insert(QStringLiteral("invite"), t, me, 0,
                     Json{{"trip_id", t}, {"invited_email", "alex@roamwell.test"}, {"role", "viewer"},
                          {"code", toStd(Credentials::joinCode())}, {"delivery_status", "off"},
                          {"invited_by_user_id", me}, {"created_at", at}, {"accepted_at", nullptr}, {"revoked_at", nullptr}});
        User alex;
        alex.email = QStringLiteral("alex@roamwell.test");
        alex.displayName = QStringLiteral("alex");
        // The invited person gets a user record but no setMember() call, so the account exists
        // without being a member of the trip.
        store.createUser(alex);

        // Health records have the demo user as owner and no trip, so they are not tied to the trip
        // shared with the other member.
        store.insert(QStringLiteral("health_profile"), 0, me, 0,
                     Json{{"allergies", "Penicillin"}, {"health_history", ""}, {"doctor_name", "Dr. Lee"},
                          {"doctor_phone", "+1 555 0199"}, {"insurance_provider", "Acme Health"},
                          {"insurance_member_id", "AH-1234"}, {"insurance_group", "G-77"}});
        store.insert(QStringLiteral("medication"), 0, me, 0,
                     Json{{"name", "Cetirizine"}, {"dose", "10 mg"}, {"schedule", "daily"}, {"notes", ""}, {"is_private", false}});
        store.insert(QStringLiteral("health_contact"), 0, me, 0,
                     Json{{"name", "Jordan Traveller"}, {"relation", "Partner"}, {"phone", "+1 555 0142"}});
        // Until this call the records written since begin() can still be taken back as a whole.
        store.commit();
    } catch (...) {
        store.rollback();
        // Passes the same exception on after the rollback. main() does not catch it, so the
        // program ends before it listens.
        throw;
    }
    return result;
}

} // namespace devserver
