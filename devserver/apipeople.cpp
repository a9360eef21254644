// Members and invitations, sharing settings, the trip address book, health profiles and emergency sheets.
#include "devserver/apiserver.h"

#include "devserver/credentials.h"

namespace devserver {

namespace {

// Names the text fields a contact card may hold. cardFrom() copies these and nothing else, so a
// client cannot set "kind", "has_photo" or "created_at" through a card body. A new card field must
// be added here, and also to the vCard route if it should be exported.
const char *const cardKeys[] = {"name", "phone", "email", "instagram", "tiktok", "facebook", "snapchat", "context_note"};
// Serves both directions: the profile PUT accepts these keys, and healthJson() reports the same
// ones, so a key added here becomes writable and readable at once.
const char *const profileKeys[] = {"allergies", "health_history", "doctor_name", "doctor_phone",
                                   "insurance_provider", "insurance_member_id", "insurance_group"};

// A field that is absent and one that holds null count as the same. New invitations store null for
// "accepted_at" and "revoked_at", so both read as not set until a time is written.
bool isSet(const Json &obj, const char *key)
{
    auto it = obj.find(key);
    return it != obj.end() && !it->is_null();
}

// Builds a complete card: a key that is missing or null becomes an empty string, and text loses
// its outer blanks. The result therefore replaces a stored card whole, unlike checkedRecord(),
// which keeps track of what was left out. A number or other non-text value ends the request with a
// 400.
Json cardFrom(const Json &body)
{
    Json card = Json::object();
    for (const char *key : cardKeys) {
        auto it = body.find(key);
        if (it != body.end() && !it->is_null() && !it->is_string())
            throw HttpError{400, QStringLiteral("%1 must be text.").arg(QLatin1String(key))};
        card[key] = it != body.end() && it->is_string() ? fromStd(it->get<std::string>()).trimmed().toStdString() : std::string();
    }
    return card;
}

// vCard 3.0 text values escape backslash, comma, semicolon and line breaks.
QString vcardText(QString s)
{
    // Backslashes must be doubled first. The later steps insert backslashes of their own, and
    // those would be doubled too if this ran after them. For example, "a,b\c" becomes "a\,b\\c".
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char(','), QStringLiteral("\\,"));
    s.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    // The pair goes before the single characters, so that one Windows line break gives one \n and
    // not two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    return s;
}

// A content line folded the vCard way: no line longer than 75 octets, each continuation led by a
// space, and no UTF-8 character cut in two.
QByteArray foldedLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    int room = 75;
    while (bytes.size() - start > room) {
        // The loop runs only while more than room bytes remain, so cut is a valid index: the first
        // byte of the next piece. If that byte is a UTF-8 continuation byte (10xxxxxx), the cut
        // moves back to the start of its character. With a two-byte character at offsets 74 and
        // 75, cut goes from 75 to 74 and the first line carries 74 bytes.
        qsizetype cut = start + room;
        while (cut > start && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += bytes.mid(start, cut - start) + "\r\n ";
        start = cut;
        room = 74; // the leading space counts
    }
    return out + bytes.mid(start) + "\r\n";
}

// Collects the known keys that the body really sent and drops unknown ones. Absent keys stay
// absent and null stays null, so a caller can tell "leave as it is" from "clear this". Text is
// kept as sent, without trimming.
Json checkedRecord(const Json &body, const char *const *keys, size_t count)
{
    Json out = Json::object();
    for (size_t i = 0; i < count; ++i) {
        auto it = body.find(keys[i]);
        if (it == body.end())
            continue;
        if (!it->is_null() && !it->is_string())
            throw HttpError{400, QStringLiteral("%1 must be text.").arg(QLatin1String(keys[i]))};
        out[keys[i]] = *it;
    }
    return out;
}

// Text fields only. The yes/no field "is_private" is not listed, because checkedRecord() would
// refuse a boolean; the build helper of the health lists handles it apart.
const char *const medicationKeys[] = {"name", "dose", "schedule", "notes"};
const char *const contactKeys[] = {"name", "relation", "phone"};

} // namespace

// Turns the open invitations for a user's email address into memberships, across trips. Running it
// again does no harm, since an invitation handled once carries "accepted_at" and is passed over.
void ApiServer::acceptInvitations(const User &u)
{
    // Taken by value, because the body is changed below and then written back with update().
    for (Record inv : m_store->records(QStringLiteral("invite"), {})) {
        // Skips invitations for another address, those already accepted or revoked, and those
        // whose trip record is gone. Letter case in the address does not matter.
        if (text(inv.body, "invited_email").compare(u.email, Qt::CaseInsensitive) != 0 || isSet(inv.body, "accepted_at")
            || isSet(inv.body, "revoked_at") || !m_store->record(inv.tripId, QStringLiteral("trip")))
            continue;
        // Someone already on the trip keeps the role they have, so an old viewer invitation cannot
        // lower a contributor. The invitation is still marked accepted below, which closes it.
        if (role(inv.tripId, u.id).isEmpty())
            m_store->setMember(inv.tripId, u.id, text(inv.body, "role"));
        inv.body["accepted_at"] = toStd(nowText());
        m_store->update(inv);
    }
}

// Shapes a stored entry for the client. The owner id means two things: for kind "member" it is the
// person the card describes, otherwise it is whoever added the contact, so the name goes out under
// a different key. The additions are made on a copy and do not reach the stored body.
Json ApiServer::addressEntryJson(const Record &e)
{
    Json j = e.body;
    j["id"] = e.id;
    const QString name = displayName(e.ownerId);
    if (text(e.body, "kind") == QLatin1String("member")) {
        j["member_name"] = toStd(name);
        j["user_id"] = e.ownerId;
    } else {
        j["added_by_name"] = toStd(name);
    }
    j["has_photo"] = e.body.value("has_photo", false) == true;
    return j;
}

// Gathers one person's profile, contacts and medications for their own health page and for the
// emergency sheets. Pass forOthers as true whenever the reader is not that person, since this flag
// is what holds back private medications.
Json ApiServer::healthJson(qint64 userId, bool forOthers)
{
    // Health records are stored with trip id 0 because they belong to a person and not to a trip;
    // the lookup goes by owner.
    const auto profiles = m_store->records(QStringLiteral("health_profile"), {0, userId, 0});
    Json profile = Json::object();
    // A person without a profile gets the same keys with empty text. Reading does not create a
    // record; that is left to the routes that write.
    for (const char *key : profileKeys)
        profile[key] = profiles.isEmpty() ? Json("") : profiles.first().body.value(key, Json(""));
    // The card image is a blob stored under the profile record's id, so its presence is looked up
    // there and not kept as a flag in the body.
    profile["has_insurance_card"] = !profiles.isEmpty() && m_store->blob(profiles.first().id).has_value();
    Json contacts = Json::array();
    for (const Record &r : m_store->records(QStringLiteral("health_contact"), {0, userId, 0}))
        contacts.push_back(r.body);
    Json meds = Json::array();
    for (const Record &r : m_store->records(QStringLiteral("medication"), {0, userId, 0})) {
        // Private medications stay off the sheets other members see.
        if (forOthers && r.body.value("is_private", false) == true)
            continue;
        meds.push_back(r.body);
    }
    return Json{{"profile", profile}, {"contacts", contacts}, {"medications", meds}};
}

// Registers the routes. The handlers run long after this function has returned, so the local
// helpers (myCard, bookEntry, profileRecord and the like) are captured by value; a reference would
// dangle. Trip routes check the caller's standing on the trip before they read or change its
// records, while the health routes work on the signed-in user's id and take no user id from the
// path.
void ApiServer::addPeopleRoutes()
{
    m_router.add("GET", QStringLiteral("trips/:t/members"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        return Reply::json(Json{{"members", membersJson(t)}});
    });

    m_router.add("GET", QStringLiteral("trips/:t/invites"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireOwner(c, t);
        Json list = Json::array();
        // Accepted and revoked invitations are listed too. Bodies go out whole, join code
        // included, behind the owner check above.
        for (const Record &inv : m_store->records(QStringLiteral("invite"), {t, 0, 0}))
            list.push_back(inv.body);
        return Reply::json(Json{{"invites", list}});
    });

    m_router.add("POST", QStringLiteral("trips/:t/invites"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireOwner(c, t);
        const Json &b = object(c);
        // Outer blanks are removed before the test, so a pasted address with a trailing space is
        // accepted. The test looks at rough shape only: an @ and no inner space or line feed.
        const QString email = text(b, "email").trimmed();
        if (!email.contains(QLatin1Char('@')) || email.contains(QLatin1Char(' ')) || email.contains(QLatin1Char('\n')))
            throw HttpError{400, QStringLiteral("Enter a valid email to invite.")};
        QString inviteRole = text(b, "role");
        // A request without a role invites a contributor. Ownership cannot be handed out this way,
        // as "owner" fails the next test.
        if (inviteRole.isEmpty())
            inviteRole = QStringLiteral("contributor");
        if (inviteRole != QLatin1String("contributor") && inviteRole != QLatin1String("viewer"))
            throw HttpError{400, QStringLiteral("The role must be contributor or viewer.")};
        const Record tripRecord = trip(t);
        // The two times start as null, which isSet() treats as open. Delivery starts as "off" and
        // changes only if a mail is written below.
        Json inv{{"trip_id", t}, {"invited_email", toStd(email)}, {"role", toStd(inviteRole)},
                 {"code", toStd(Credentials::joinCode())}, {"delivery_status", "off"},
                 {"invited_by_user_id", c.userId}, {"created_at", toStd(nowText())},
                 {"accepted_at", nullptr}, {"revoked_at", nullptr}};
        auto existing = m_store->userByEmail(email);
        // An account already claimed joins at once, without mail. Stamping "accepted_at" here
        // keeps acceptInvitations() from handling the invitation again.
        if (existing && existing->claimed) {
            // Checked before setMember(), which would otherwise give a present member, even the
            // owner, the role named in this invitation.
            if (!role(t, existing->id).isEmpty())
                throw HttpError{409, email + QStringLiteral(" is already on this trip.")};
            m_store->setMember(t, existing->id, inviteRole);
            inv["accepted_at"] = toStd(nowText());
        } else {
            // An unknown address gets an unclaimed account, named after the part before the @. If
            // an earlier invitation has prepared one, it is reused, so inviting the same person to
            // a second trip adds no second user.
            if (!existing) {
                User prepared;
                prepared.email = email;
                prepared.displayName = email.section(QLatin1Char('@'), 0, 0);
                m_store->createUser(prepared);
            }
            const QString inviter = displayName(c.userId);
            const QString link = QStringLiteral("https://localhost:%1/travel/join?code=%2")
                                     .arg(m_listener.serverPort())
                                     .arg(fromStd(inv["code"].get<std::string>()));
            // The mail is written before the invitation is stored, so that the delivery result is
            // part of the record. An empty path means nothing was written, and the status stays
            // "off"; the invitation is created either way.
            const QString path = m_outbox.write(
                email, inviter + QStringLiteral(" invited you to a trip on Roamwell"),
                inviter + QStringLiteral(" invited you to join the trip \"") + text(tripRecord.body, "name")
                    + QStringLiteral("\".\n\nJoin code: ") + fromStd(inv["code"].get<std::string>())
                    + QStringLiteral("\nJoin link: ") + link
                    + QStringLiteral("\n\nOpen Roamwell and claim the account prepared for this address.\n"));
            inv["delivery_status"] = path.isEmpty() ? "off" : "sent";
        }
        const qint64 id = m_store->insert(QStringLiteral("invite"), t, c.userId, 0, inv);
        return Reply::json(Json{{"invite", m_store->record(id, QStringLiteral("invite"))->body}}, 201);
    });

    m_router.add("DELETE", QStringLiteral("trips/:t/invites/:inv"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireOwner(c, t);
        auto inv = m_store->record(idParam(c, QStringLiteral("inv")), QStringLiteral("invite"));
        // An invitation of another trip is answered like a missing one. Without the trip test, an
        // owner could revoke invitations of trips they do not own by trying ids.
        if (!inv || inv->tripId != t)
            throw HttpError{404, QStringLiteral("That invitation no longer exists.")};
        if (isSet(inv->body, "accepted_at"))
            throw HttpError{409, QStringLiteral("That person already joined the trip.")};
        // Revoking marks the record and does not delete it, so it stays in the list. A repeated
        // request succeeds and keeps the first time.
        if (!isSet(inv->body, "revoked_at")) {
            inv->body["revoked_at"] = toStd(nowText());
            m_store->update(*inv);
        }
        return Reply::ok();
    });

    m_router.add("GET", QStringLiteral("trips/:t/sharing"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        return Reply::json(Json{{"preferences", sharingPreferences(t, c.userId)}});
    });

    m_router.add("POST", QStringLiteral("trips/:t/sharing"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Json &b = object(c);
        const std::string section = toStd(text(b, "section"));
        // The section name is used as a JSON key in the stored preferences, so it must be one of
        // the known sections before anything is written.
        if (std::none_of(std::begin(sharingSections), std::end(sharingSections), [&](const char *s) { return section == s; }))
            throw HttpError{400, QStringLiteral("Unknown sharing section.")};
        // Numbers are taken as well as booleans: 0 is false and any other number is true. Text
        // such as "true" is refused. The contains() tests must come first, because operator[] on a
        // const Json may not be used with a missing key.
        bool shared = false;
        if (b.contains("shared") && b["shared"].is_boolean())
            shared = b["shared"].get<bool>();
        else if (b.contains("shared") && b["shared"].is_number())
            shared = b["shared"].get<double>() != 0;
        else
            throw HttpError{400, QStringLiteral("shared must be true or false.")};
        // One record per member and trip holds the choices for the sections. It is created at the
        // first change; later changes set one key and leave the other sections alone.
        auto prefs = m_store->records(QStringLiteral("sharing"), {t, c.userId, 0});
        if (prefs.isEmpty()) {
            m_store->insert(QStringLiteral("sharing"), t, c.userId, 0, Json{{section, shared}});
        } else {
            prefs.first().body[section] = shared;
            m_store->update(prefs.first());
        }
        return Reply::ok();
    });

    // Address book.
    auto myCard = [this](qint64 t, qint64 userId) -> std::optional<Record> {
        // A user's entries on a trip include contacts they added as well as their own card, so the
        // kind has to be tested. The record returned is a copy: changes need update() to be kept.
        for (const Record &r : m_store->records(QStringLiteral("address_entry"), {t, userId, 0})) {
            if (text(r.body, "kind") == QLatin1String("member"))
                return r;
        }
        return std::nullopt;
    };
    // Looks up the entry named in the path and insists that it belongs to the trip in the path.
    // Callers check membership of that trip first, so an entry of another trip cannot be reached
    // through it.
    auto bookEntry = [this](const Call &c, qint64 t) {
        auto e = m_store->record(idParam(c, QStringLiteral("e")), QStringLiteral("address_entry"));
        if (!e || e->tripId != t)
            throw HttpError{404, QStringLiteral("That contact no longer exists.")};
        return *e;
    };
    m_router.add("GET", QStringLiteral("trips/:t/address-book"), [this, myCard](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const TripCache cache(*this, t);
        Json entries = Json::array();
        for (const Record &r : m_store->records(QStringLiteral("address_entry"), {t, 0, 0}))
            entries.push_back(addressEntryJson(r));
        const auto mine = myCard(t, c.userId);
        const User me = user(c.userId);
        Json prefill{{"name", toStd(me.displayName)}, {"email", toStd(me.email)}};
        // "my_entry" is null while the user has not shared a card; "profile_prefill" then offers
        // account details to start one from.
        return Reply::json(Json{{"entries", entries}, {"my_entry", mine ? addressEntryJson(*mine) : Json()},
                                {"profile_prefill", prefill}});
    });
    // Creates the caller's card or replaces it, so a member who shares again does not get a second
    // one. The status is 201 only for a new card.
    m_router.add("POST", QStringLiteral("trips/:t/address-book/share"), [this, myCard](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        Json card = cardFrom(object(c));
        if (text(card, "name").isEmpty())
            card["name"] = toStd(displayName(c.userId));
        card["kind"] = "member";
        auto mine = myCard(t, c.userId);
        if (mine) {
            // The new card comes from cardFrom(), which knows nothing of photos. The image stays
            // stored under the unchanged record id, so the flag must be carried over or the client
            // would be told there is none.
            card["has_photo"] = mine->body.value("has_photo", false);
            mine->body = card;
            m_store->update(*mine);
            return Reply::json(Json{{"entry", addressEntryJson(*mine)}});
        }
        card["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("address_entry"), t, c.userId, 0, card);
        return Reply::json(Json{{"entry", addressEntryJson(*m_store->record(id, QStringLiteral("address_entry")))}}, 201);
    });
    m_router.add("DELETE", QStringLiteral("trips/:t/address-book/share"), [this, myCard](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        // Without a card there is nothing to remove, and the request still succeeds.
        if (auto mine = myCard(t, c.userId))
            m_store->remove(mine->id);
        return Reply::ok();
    });
    m_router.add("POST", QStringLiteral("trips/:t/address-book/entries"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        Json card = cardFrom(object(c));
        // Unlike a member's own card, a contact has no account whose display name could fill the
        // gap, so an empty name is an error.
        if (text(card, "name").isEmpty())
            throw HttpError{400, QStringLiteral("Give the contact a name.")};
        // Any kind other than "member" makes addressEntryJson() report the owner as the person who
        // added the entry, and makes myCard() pass it over.
        card["kind"] = "met";
        card["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("address_entry"), t, c.userId, 0, card);
        return Reply::json(Json{{"entry", addressEntryJson(*m_store->record(id, QStringLiteral("address_entry")))}}, 201);
    });
    m_router.add("POST", QStringLiteral("trips/:t/address-book/entries/:e/photo"), [this, bookEntry](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        Record e = bookEntry(c, t);
        // A viewer changes only their own card; other contacts are trip content.
        if (e.ownerId != c.userId)
            requireContributor(c, t);
        const Json &b = object(c);
        // The image is stored under the entry's id, where the vCard route finds it. A missing
        // field is handed on as null, so decodeImage() deals with that case as well.
        m_store->setBlob(e.id, decodeImage(b.contains("data_base64") ? b["data_base64"] : Json(), "data_base64"));
        e.body["has_photo"] = true;
        e.body["photo_name"] = toStd(text(b, "name"));
        m_store->update(e);
        return Reply::json(Json{{"entry", addressEntryJson(e)}});
    });
    // Builds the export as a list of unfolded lines and folds them at the end, so the code that
    // adds a property need not care about its length. Optional fields that are empty are left out.
    m_router.add("GET", QStringLiteral("trips/:t/address-book/entries/:e/vcard"), [this, bookEntry](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record e = bookEntry(c, t);
        QStringList lines{QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:3.0")};
        const QString name = text(e.body, "name");
        // N has five parts separated by semicolons. The name is stored as one text, so it fills
        // the first part and four stay empty: "Ann Lee" gives "N:Ann Lee;;;;". These semicolons
        // are added after escaping, as they are separators and not text.
        lines << QStringLiteral("FN:") + vcardText(name) << QStringLiteral("N:") + vcardText(name) + QStringLiteral(";;;;");
        if (!text(e.body, "phone").isEmpty())
            lines << QStringLiteral("TEL;TYPE=CELL:") + vcardText(text(e.body, "phone"));
        if (!text(e.body, "email").isEmpty())
            lines << QStringLiteral("EMAIL:") + vcardText(text(e.body, "email"));
        for (const char *social : {"instagram", "tiktok", "facebook", "snapchat"}) {
            if (!text(e.body, social).isEmpty())
                lines << QStringLiteral("X-SOCIALPROFILE;TYPE=") + QLatin1String(social) + QLatin1Char(':')
                        + vcardText(text(e.body, social));
        }
        if (!text(e.body, "context_note").isEmpty())
            lines << QStringLiteral("NOTE:") + vcardText(text(e.body, "context_note"));
        if (auto photo = m_store->blob(e.id)) {
            // Readers want the image type beside the encoding.
            const QByteArray type = imageFormat(*photo).toUpper();
            // JPEG is named when the format is not recognised. Base64 text needs no vcardText(),
            // since its alphabet has no comma, semicolon, backslash or line break.
            lines << QStringLiteral("PHOTO;ENCODING=b;TYPE=") + QString::fromLatin1(type.isEmpty() ? QByteArray("JPEG") : type)
                    + QLatin1Char(':') + QString::fromLatin1(photo->toBase64());
        }
        lines << QStringLiteral("END:VCARD");
        QByteArray v;
        // Folding works per property and ends each with CRLF. A photo makes one very long line,
        // which is broken into many short ones here.
        for (const QString &line : lines)
            v += foldedLine(line);
        return Reply::bytes(v, "text/vcard; charset=utf-8");
    });

    // Health profile of the signed-in user.
    auto profileRecord = [this](qint64 userId) {
        // Returns the user's profile record and creates an empty one if needed, so the writing
        // routes have an id to update or to attach an image to.
        auto profiles = m_store->records(QStringLiteral("health_profile"), {0, userId, 0});
        if (!profiles.isEmpty())
            return profiles.first();
        const qint64 id = m_store->insert(QStringLiteral("health_profile"), 0, userId, 0, Json::object());
        return *m_store->record(id, QStringLiteral("health_profile"));
    };
    m_router.add("GET", QStringLiteral("health"), [this](Call &c) { return Reply::json(healthJson(c.userId, false)); });
    m_router.add("PUT", QStringLiteral("health/profile"), [this, profileRecord](Call &c) {
        // The fields are checked before the record is fetched, so a bad request does not leave an
        // empty profile behind.
        const Json fields = checkedRecord(object(c), profileKeys, std::size(profileKeys));
        Record r = profileRecord(c.userId);
        // Changes just the fields that were sent. Null clears a field by storing empty text, the
        // same value healthJson() gives for one that was never filled in.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            r.body[it.key()] = it.value().is_null() ? Json("") : it.value();
        m_store->update(r);
        return Reply::ok();
    });
    m_router.add("POST", QStringLiteral("health/insurance-card/photo"), [this, profileRecord](Call &c) {
        const Json &b = object(c);
        // Decoded before profileRecord() is called, so an upload that fails to decode creates no
        // profile.
        const QByteArray data = decodeUpload(b.contains("photo_base64") ? b["photo_base64"] : Json(), "photo_base64");
        Record r = profileRecord(c.userId);
        m_store->setBlob(r.id, data);
        r.body["insurance_card_name"] = toStd(text(b, "photo_name"));
        m_store->update(r);
        return Reply::ok();
    });
    // Describes one list the user keeps: its route, its record kind and its text fields.
    // Medications and contacts differ in nothing else, so the loop below registers the same three
    // routes for both.
    struct OwnList
    {
        const char *path;
        const char *kind;
        const char *const *keys;
        size_t count;
    };
    for (const OwnList &l : {OwnList{"health/medications", "medication", medicationKeys, std::size(medicationKeys)},
                             OwnList{"health/contacts", "health_contact", contactKeys, std::size(contactKeys)}}) {
        const QString kind = QLatin1String(l.kind);
        // The row is captured by value, because the table in the loop header is gone by the time a
        // request arrives.
        auto build = [l](const Json &body) {
            Json r = checkedRecord(body, l.keys, l.count);
            // Handled outside checkedRecord(), which accepts text and null only. When it is left
            // out the key stays absent, so a PUT does not change the stored setting.
            if (body.contains("is_private")) {
                if (!body["is_private"].is_boolean())
                    throw HttpError{400, QStringLiteral("is_private must be true or false.")};
                r["is_private"] = body["is_private"];
            }
            return r;
        };
        // Another user's record gives the same 404 as a missing one. PUT and DELETE both go
        // through here, and this is their ownership check.
        auto own = [this, kind](const Call &c) {
            auto r = m_store->record(idParam(c, QStringLiteral("id")), kind);
            if (!r || r->ownerId != c.userId)
                throw HttpError{404, QStringLiteral("That record no longer exists.")};
            return *r;
        };
        m_router.add("POST", QLatin1String(l.path), [this, kind, build](Call &c) {
            Json r = build(object(c));
            if (text(r, "name").trimmed().isEmpty())
                throw HttpError{400, QStringLiteral("A name is needed.")};
            const qint64 id = m_store->insert(kind, 0, c.userId, 0, r);
            return Reply::json(m_store->record(id, kind)->body, 201);
        });
        m_router.add("PUT", QLatin1String(l.path) + QStringLiteral("/:id"), [this, build, own](Call &c) {
            Record r = own(c);
            const Json fields = build(object(c));
            // On a change the name may be left out, which keeps the old one, but it may not be
            // blanked. Creating a record requires it.
            if (fields.contains("name") && text(fields, "name").trimmed().isEmpty())
                throw HttpError{400, QStringLiteral("A name is needed.")};
            // Fields not sent keep their values. Null is stored as null here, where the profile
            // route turns it into empty text.
            for (auto it = fields.begin(); it != fields.end(); ++it)
                r.body[it.key()] = it.value();
            m_store->update(r);
            return Reply::json(r.body);
        });
        m_router.add("DELETE", QLatin1String(l.path) + QStringLiteral("/:id"), [this, own](Call &c) {
            m_store->remove(own(c).id);
            return Reply::ok();
        });
    }

    // Emergency sheets of the members of a trip.
    auto memberOf = [this](const Call &c) {
        // Both people must be on the trip: the caller is checked first, then the person named in
        // the path. The user id is returned for the lookups that follow.
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const qint64 u = idParam(c, QStringLiteral("u"));
        if (role(t, u).isEmpty())
            throw HttpError{404, QStringLiteral("That person is not on this trip.")};
        return u;
    };
    m_router.add("GET", QStringLiteral("trips/:t/members/:u/emergency-sheet"), [this, memberOf](Call &c) {
        const qint64 u = memberOf(c);
        // People see their private medications on their own sheet; for anyone else the second
        // argument is true and leaves them out.
        Json sheet = healthJson(u, u != c.userId);
        sheet["user_id"] = u;
        sheet["display_name"] = toStd(displayName(u));
        return Reply::json(Json{{"sheet", sheet}});
    });
    m_router.add("GET", QStringLiteral("trips/:t/members/:u/emergency-sheet/card"), [this, memberOf](Call &c) {
        const qint64 u = memberOf(c);
        const Json h = healthJson(u, u != c.userId);
        const Json &p = h["profile"];
        QStringList lines{QStringLiteral("EMERGENCY CARD — ") + displayName(u)};
        // Adds a labelled line unless the value is blank, so a person with no health data gets a
        // card with just the heading.
        auto line = [&lines](const QString &label, const QString &value) {
            if (!value.trimmed().isEmpty())
                lines.append(label + QStringLiteral(": ") + value);
        };
        line(QStringLiteral("Allergies"), text(p, "allergies"));
        line(QStringLiteral("Health history"), text(p, "health_history"));
        QStringList meds;
        for (const Json &m : h["medications"]) {
            // Dose and schedule are added when present: "Aspirin", "100 mg" and "daily" give
            // "Aspirin 100 mg (daily)".
            QString s = text(m, "name");
            if (!text(m, "dose").isEmpty())
                s += QLatin1Char(' ') + text(m, "dose");
            if (!text(m, "schedule").isEmpty())
                s += QStringLiteral(" (") + text(m, "schedule") + QLatin1Char(')');
            meds.append(s);
        }
        line(QStringLiteral("Medications"), meds.join(QStringLiteral("; ")));
        QStringList contacts;
        for (const Json &m : h["contacts"]) {
            // Built like the medications, with the relation in brackets before the phone number,
            // as in "Ana (sister) 555-0100".
            QString s = text(m, "name");
            if (!text(m, "relation").isEmpty())
                s += QStringLiteral(" (") + text(m, "relation") + QLatin1Char(')');
            if (!text(m, "phone").isEmpty())
                s += QLatin1Char(' ') + text(m, "phone");
            contacts.append(s);
        }
        line(QStringLiteral("Emergency contacts"), contacts.join(QStringLiteral("; ")));
        // Trimming removes the joining space when the name or the number is missing, and leaves
        // nothing when both are, so the line is dropped. The explicit QString is needed where +
        // yields a string builder object, which has no trimmed().
        line(QStringLiteral("Doctor"), QString(text(p, "doctor_name") + QLatin1Char(' ') + text(p, "doctor_phone")).trimmed());
        // Parts that are filled in are joined with commas, so a missing member ID leaves no gap:
        // provider "P" and group "7" give "P, group 7".
        QStringList insurance;
        if (!text(p, "insurance_provider").isEmpty())
            insurance.append(text(p, "insurance_provider"));
        if (!text(p, "insurance_member_id").isEmpty())
            insurance.append(QStringLiteral("member ID ") + text(p, "insurance_member_id"));
        if (!text(p, "insurance_group").isEmpty())
            insurance.append(QStringLiteral("group ") + text(p, "insurance_group"));
        line(QStringLiteral("Insurance"), insurance.join(QStringLiteral(", ")));
        return Reply::json(Json{{"card_text", toStd(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))}});
    });
    m_router.add("GET", QStringLiteral("trips/:t/members/:u/emergency-sheet/insurance-card"), [this, memberOf](Call &c) {
        const qint64 u = memberOf(c);
        const auto profiles = m_store->records(QStringLiteral("health_profile"), {0, u, 0});
        // A person without a profile and one whose profile has no image both end in the same 404
        // below.
        auto data = profiles.isEmpty() ? std::nullopt : m_store->blob(profiles.first().id);
        if (!data)
            throw HttpError{404, QStringLiteral("No insurance card is on file.")};
        return Reply::bytes(*data, "application/octet-stream");
    });
}

} // namespace devserver
