// Photo albums and group timelines with their posts, media, rides and join lists.
#include "devserver/apiserver.h"

#include <QDate>

namespace devserver {

namespace {

// Only a real JSON true counts. A missing key, null, 1 or "true" all read as false, so records
// without the flag need no special care.
bool isTrue(const Json &obj, const char *key)
{
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// Copies one text field, trimmed. Absent or null leaves the target without the key, and anything
// else that is not a string is a 400. A string of spaces is still stored, as "", so callers for
// whom empty means absent must drop it themselves.
void optionalText(const Json &from, Json &to, const char *key)
{
    auto it = from.find(key);
    if (it == from.end() || it->is_null())
        return;
    if (!it->is_string())
        throw HttpError{400, QStringLiteral("%1 must be text.").arg(QLatin1String(key))};
    to[key] = fromStd(it->get<std::string>()).trimmed().toStdString();
}

} // namespace

// Checks one uploaded picture and returns its metadata without storing anything; the caller
// inserts the record and then the bytes. data is filled only when storage_backend comes back as
// "server". For a cloud photo it is left alone and only external_ref is kept.
Json ApiServer::mediaRecord(const Json &upload, QByteArray &data) const
{
    Json meta{{"name", toStd(text(upload, "name").isEmpty() ? QStringLiteral("photo.jpg") : text(upload, "name"))},
              {"media_kind", toStd(text(upload, "media_kind").isEmpty() ? QStringLiteral("photo") : text(upload, "media_kind"))}};
    if (text(upload, "storage_backend") == QLatin1String("cloudkit")) {
        if (text(upload, "external_ref").isEmpty())
            throw HttpError{400, QStringLiteral("A cloud photo needs its external_ref.")};
        meta["storage_backend"] = "cloudkit";
        // The reference is all the server holds of such a photo. No blob is written for it, and
        // the download routes take the missing blob as the sign of a cloud photo.
        meta["external_ref"] = toStd(text(upload, "external_ref"));
    } else {
        // Any other value of storage_backend, or none, lands here and must bring its bytes along.
        data = decodeUpload(upload.contains("data_base64") ? upload["data_base64"] : Json(), "data_base64");
        meta["storage_backend"] = "server";
    }
    return meta;
}

// Builds the album as one viewer sees it. Hidden photos are skipped before counting, so with five
// photos of which two are hidden from the viewer, photo_count is 3.
Json ApiServer::albumJson(const Record &album, qint64 viewer)
{
    Json j = album.body;
    j["id"] = album.id;
    Json photos = Json::array();
    for (const Record &p : m_store->records(QStringLiteral("photo"), {album.tripId, 0, album.id})) {
        if (!visibleTo(p, sectionOf(QStringLiteral("photo")), viewer))
            continue;
        Json pj = p.body;
        pj["id"] = p.id;
        // Taken from the record's owner rather than from the body. The delete route compares this
        // same owner with the caller.
        pj["uploaded_by_user_id"] = p.ownerId;
        pj["uploaded_by_name"] = toStd(displayName(p.ownerId));
        photos.push_back(pj);
    }
    j["photo_count"] = photos.size();
    j["photos"] = photos;
    return j;
}

// Joins the stored timeline with what depends on the viewer: the unread mark and whether they have
// joined. Call it after writing read marks or joins, since it reads both from the store each time.
Json ApiServer::timelineJson(const Record &tl, qint64 viewer)
{
    Json j = tl.body;
    j["id"] = tl.id;
    // Written even when the stored body lacks them, so clients find real booleans here.
    j["is_main"] = isTrue(tl.body, "is_main");
    j["is_event"] = isTrue(tl.body, "is_event");
    j["created_by_name"] = toStd(displayName(tl.ownerId));
    const auto posts = m_store->records(QStringLiteral("post"), {tl.tripId, 0, tl.id});
    j["post_count"] = posts.size();
    // Stays 0 for someone who has never opened the thread, which makes any post by another member
    // unread.
    qint64 lastRead = 0;
    for (const Record &r : m_store->records(QStringLiteral("timeline_read"), {tl.tripId, viewer, tl.id}))
        lastRead = std::max(lastRead, integer(r.body, "last_post_id"));
    // Compares post ids with the read mark and leaves out the viewer's own posts. With a mark of
    // 40, post 43 by somebody else makes the thread unread; the same post by the viewer does not.
    j["unread"] = std::any_of(posts.begin(), posts.end(), [&](const Record &p) { return p.ownerId != viewer && p.id > lastRead; });
    Json joined = Json::array();
    bool mine = false;
    for (const Record &r : m_store->records(QStringLiteral("timeline_join"), {tl.tripId, 0, tl.id})) {
        joined.push_back(toStd(displayName(r.ownerId)));
        mine = mine || r.ownerId == viewer;
    }
    j["joined_members"] = joined;
    j["join_count"] = joined.size();
    j["joined_by_me"] = mine;
    return j;
}

// The media and expense parts are in the body as they were written when the post was made. They
// are not looked up again here, so an expense edited later still shows its first amount in the
// post.
Json ApiServer::postJson(const Record &post)
{
    Json j = post.body;
    j["id"] = post.id;
    j["author_user_id"] = post.ownerId;
    j["author_name"] = toStd(displayName(post.ownerId));
    return j;
}

void ApiServer::addMediaRoutes()
{
    // Like the other lookup lambdas below, it is captured by value, because the handlers outlive
    // this function.
    auto albumOf = [this](const Call &c, qint64 t) {
        auto a = m_store->record(idParam(c, QStringLiteral("a")), QStringLiteral("album"));
        if (!a || a->tripId != t)
            throw HttpError{404, QStringLiteral("That album no longer exists.")};
        return *a;
    };
    // Resolves the album first, which ties the photo to the trip through its parent. A photo in
    // another album and a hidden one give the same 404.
    auto photoOf = [this, albumOf](const Call &c, qint64 t) {
        const Record album = albumOf(c, t);
        auto p = m_store->record(idParam(c, QStringLiteral("p")), QStringLiteral("photo"));
        if (!p || p->parentId != album.id || !visibleTo(*p, sectionOf(QStringLiteral("photo")), c.userId))
            throw HttpError{404, QStringLiteral("That photo no longer exists.")};
        return *p;
    };

    m_router.add("POST", QStringLiteral("trips/:t/albums"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        const QString name = text(object(c), "name").trimmed();
        if (name.isEmpty())
            throw HttpError{400, QStringLiteral("Give the album a name.")};
        const qint64 id = m_store->insert(QStringLiteral("album"), t, c.userId, t,
                                          Json{{"name", toStd(name)}, {"created_by_user_id", c.userId},
                                               {"created_at", toStd(nowText())}});
        return Reply::json(albumJson(*m_store->record(id, QStringLiteral("album")), c.userId), 201);
    });

    m_router.add("POST", QStringLiteral("trips/:t/albums/:a/photos"), [this, albumOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        const Record album = albumOf(c, t);
        const Json &b = object(c);
        // An empty list is refused as well, so a successful reply has at least one photo in it.
        if (!b.contains("photos") || !b["photos"].is_array() || b["photos"].empty())
            throw HttpError{400, QStringLiteral("photos must be a list of photos.")};
        Json added = Json::array();
        for (const Json &p : b["photos"]) {
            if (!p.is_object())
                throw HttpError{400, QStringLiteral("photos must be a list of photos.")};
            QByteArray data;
            Json photo = mediaRecord(p, data);
            // Only pictures sent to the server can be examined; for a cloud photo there are no
            // bytes to look at. The check stands before the insert, so an unreadable file gets no
            // record.
            if (photo["storage_backend"] == "server" && imageFormat(data).isEmpty())
                throw HttpError{400, QStringLiteral("That file is not a picture this server can read.")};
            if (photo["storage_backend"] == "server")
                photo["size_bytes"] = data.size();
            photo["created_at"] = toStd(nowText());
            const qint64 id = m_store->insert(QStringLiteral("photo"), t, c.userId, album.id, photo);
            if (photo["storage_backend"] == "server")
                m_store->setBlob(id, data);
            // Adds the same id and uploader fields as albumJson, so a client can treat new photos
            // like listed ones.
            Json out = photo;
            out["id"] = id;
            out["uploaded_by_user_id"] = c.userId;
            out["uploaded_by_name"] = toStd(displayName(c.userId));
            added.push_back(out);
        }
        return Reply::json(Json{{"photos", added}}, 201);
    });

    m_router.add("GET", QStringLiteral("trips/:t/albums/:a/photos/:p"), [this, photoOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record p = photoOf(c, t);
        auto data = m_store->blob(p.id);
        if (!data)
            throw HttpError{404, QStringLiteral("This photo is kept in its owner's iCloud, not on the server.")};
        return Reply::bytes(*data, "application/octet-stream");
    });

    m_router.add("DELETE", QStringLiteral("trips/:t/albums/:a/photos/:p"), [this, photoOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record p = photoOf(c, t);
        // Ownership decides here, not the role: another contributor cannot delete the photo
        // either. The answer is 403 and not 404, because photoOf has already found the photo
        // visible to the caller.
        if (p.ownerId != c.userId)
            throw HttpError{403, QStringLiteral("Only the person who added a photo can delete it.")};
        m_store->remove(p.id);
        return Reply::ok();
    });

    // Group timelines.
    auto timelineOf = [this](const Call &c, qint64 t) {
        auto tl = m_store->record(idParam(c, QStringLiteral("tl")), QStringLiteral("timeline"));
        if (!tl || tl->tripId != t)
            throw HttpError{404, QStringLiteral("That timeline no longer exists.")};
        return *tl;
    };

    m_router.add("GET", QStringLiteral("trips/:t/timelines"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        Json list = Json::array();
        // A 0 in the filter leaves that part open. Timelines are stored with an owner and with the
        // trip as parent, yet this finds them all.
        for (const Record &r : m_store->records(QStringLiteral("timeline"), {t, 0, 0}))
            list.push_back(timelineJson(r, c.userId));
        return Reply::json(Json{{"timelines", list}});
    });

    m_router.add("POST", QStringLiteral("trips/:t/timelines"), [this](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        const Json &b = object(c);
        const QString title = text(b, "title").trimmed();
        if (title.isEmpty())
            throw HttpError{400, QStringLiteral("Give the timeline a title.")};
        // A null is refused too; leave the key out to get a plain timeline.
        if (b.contains("is_event") && !b["is_event"].is_boolean())
            throw HttpError{400, QStringLiteral("is_event must be true or false.")};
        // is_main is fixed to false, so a caller cannot make a main timeline through this route.
        Json tl{{"title", toStd(title)}, {"is_main", false}, {"is_event", isTrue(b, "is_event")}};
        optionalText(b, tl, "place_name");
        optionalText(b, tl, "place_address");
        optionalText(b, tl, "starts_at");
        tl["created_by_user_id"] = c.userId;
        tl["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("timeline"), t, c.userId, t, tl);
        return Reply::json(Json{{"timeline", timelineJson(*m_store->record(id, QStringLiteral("timeline")), c.userId)}}, 201);
    });

    m_router.add("GET", QStringLiteral("trips/:t/timelines/:tl/posts"), [this, timelineOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record tl = timelineOf(c, t);
        Json posts = Json::array();
        qint64 last = 0;
        for (const Record &p : m_store->records(QStringLiteral("post"), {t, 0, tl.id})) {
            posts.push_back(postJson(p));
            // Ends as the highest post id of the thread, or 0 when there are no posts.
            last = std::max(last, p.id);
        }
        // Reading the thread marks it read for this member.
        auto reads = m_store->records(QStringLiteral("timeline_read"), {t, c.userId, tl.id});
        // The first visit creates the member's read mark and later ones move it, which normally
        // leaves one record for each member and timeline. Nothing is written when the mark already
        // fits. The test is for a difference, so the mark also goes down after the newest post was
        // deleted.
        if (reads.isEmpty()) {
            m_store->insert(QStringLiteral("timeline_read"), t, c.userId, tl.id, Json{{"last_post_id", last}});
        } else if (integer(reads.first().body, "last_post_id") != last) {
            reads.first().body["last_post_id"] = last;
            m_store->update(reads.first());
        }
        // timelineJson runs after the mark was stored, so the timeline in this reply no longer
        // counts as unread.
        return Reply::json(Json{{"timeline", timelineJson(tl, c.userId)}, {"posts", posts}});
    });

    // Stores the post first, then adds its media and expense and writes the post a second time
    // with both built into its body. Text, media and expense are each optional, but one of them
    // has to be there.
    m_router.add("POST", QStringLiteral("trips/:t/timelines/:tl/posts"), [this, timelineOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        const Record tl = timelineOf(c, t);
        const Json &b = object(c);
        Json post = Json::object();
        optionalText(b, post, "body");
        // Text of nothing but spaces was trimmed to "" and is treated as no text at all.
        if (post.contains("body") && post["body"].get<std::string>().empty())
            post.erase("body");
        const bool hasMedia = b.contains("media") && !b["media"].is_null();
        const bool hasExpense = b.contains("expense") && !b["expense"].is_null();
        if (!post.contains("body") && !hasMedia && !hasExpense)
            throw HttpError{400, QStringLiteral("Write something, attach a photo or add an expense.")};
        post["created_at"] = toStd(nowText());
        // The post is inserted before its media because each media record needs the post's id as
        // parent. The media route later follows that parent to find the timeline.
        const qint64 postId = m_store->insert(QStringLiteral("post"), t, c.userId, tl.id, post);
        Record stored = *m_store->record(postId, QStringLiteral("post"));
        if (hasMedia) {
            if (!b["media"].is_array())
                throw HttpError{400, QStringLiteral("media must be a list.")};
            Json media = Json::array();
            for (const Json &m : b["media"]) {
                if (!m.is_object())
                    throw HttpError{400, QStringLiteral("media must be a list.")};
                QByteArray data;
                Json meta = mediaRecord(m, data);
                const qint64 mediaId = m_store->insert(QStringLiteral("media"), t, c.userId, postId, meta);
                if (meta["storage_backend"] == "server")
                    m_store->setBlob(mediaId, data);
                // Added after the insert so that the copy inside the post tells clients which id
                // to ask the media route for.
                meta["id"] = mediaId;
                media.push_back(meta);
            }
            stored.body["media"] = media;
        }
        if (hasExpense) {
            const Json &e = b["expense"];
            // The type is tested before the value is read as a number. The amount must be at least
            // 1; 0 is refused here.
            if (!e.is_object() || !e.contains("amount_cents") || !e["amount_cents"].is_number_integer()
                || e["amount_cents"].get<qint64>() <= 0)
                throw HttpError{400, QStringLiteral("An expense needs an amount above zero.")};
            const QString what = text(e, "name").trimmed();
            const QString payer = displayName(c.userId);
            // An ordinary expense entry, paid by the author and dated with the server's day.
            // Without a name it takes the timeline's title. timeline_id is what the event route
            // looks for when it gathers expenses.
            Json expense{{"name", toStd(what.isEmpty() ? text(tl.body, "title") : what)},
                         {"amount_cents", e["amount_cents"]}, {"category", "Other"}, {"split", 1},
                         {"payer_name", toStd(payer)}, {"expense_date", toStd(now().date().toString(Qt::ISODate))},
                         {"timeline_id", tl.id}, {"timeline_title", tl.body.value("title", Json(""))},
                         {"created_by_user_id", c.userId}, {"created_at", toStd(nowText())}};
            const qint64 expenseId = m_store->insert(QStringLiteral("expenses"), t, c.userId, 0, expense);
            checkExpenseTotal(t);
            // The receipt is optional, and one that is not an object is passed over without an
            // error.
            if (e.contains("receipt") && e["receipt"].is_object()) {
                const Json &receipt = e["receipt"];
                const QByteArray data = decodeUpload(receipt.contains("data_base64") ? receipt["data_base64"] : Json(), "data_base64");
                const QString name = text(receipt, "name").isEmpty() ? QStringLiteral("receipt") : text(receipt, "name");
                // Shaped like the documents that uploadDocument makes, with the expense as parent
                // and "expense" as scope, so it turns up among the documents of that expense.
                const qint64 docId = m_store->insert(QStringLiteral("document"), t, c.userId, expenseId,
                                                     Json{{"name", toStd(name)}, {"mime", "application/octet-stream"},
                                                          {"size_bytes", data.size()}, {"scope_kind", "expense"},
                                                          {"scope_id", expenseId}, {"created_by_user_id", c.userId},
                                                          {"created_at", toStd(nowText())}});
                m_store->setBlob(docId, data);
            }
            stored.body["expense"] = Json{{"expense_id", expenseId}, {"name", expense["name"]},
                                          {"amount_cents", e["amount_cents"]}, {"payer_name", toStd(payer)}};
        }
        m_store->update(stored);
        return Reply::json(Json{{"post", postJson(stored)}}, 201);
    });

    m_router.add("DELETE", QStringLiteral("trips/:t/timelines/:tl/posts/:p"), [this, timelineOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record tl = timelineOf(c, t);
        auto post = m_store->record(idParam(c, QStringLiteral("p")), QStringLiteral("post"));
        if (!post || post->parentId != tl.id)
            throw HttpError{404, QStringLiteral("That post no longer exists.")};
        // A contributor has no more say here than any member: only the author may delete.
        if (post->ownerId != c.userId)
            throw HttpError{403, QStringLiteral("Only the author can delete a post.")};
        m_store->remove(post->id);
        return Reply::ok();
    });

    m_router.add("GET", QStringLiteral("trips/:t/timelines/:tl/media/:md"), [this, timelineOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record tl = timelineOf(c, t);
        auto media = m_store->record(idParam(c, QStringLiteral("md")), QStringLiteral("media"));
        // Media records do not name their timeline, so the way goes from the media to its post and
        // from there to the timeline. timelineOf has already tied the timeline to the trip.
        auto post = media ? m_store->record(media->parentId, QStringLiteral("post")) : std::nullopt;
        if (!post || post->parentId != tl.id)
            throw HttpError{404, QStringLiteral("That photo no longer exists.")};
        auto data = m_store->blob(media->id);
        if (!data)
            throw HttpError{404, QStringLiteral("This photo is kept in its owner's iCloud, not on the server.")};
        return Reply::bytes(*data, "application/octet-stream");
    });

    m_router.add("GET", QStringLiteral("trips/:t/timelines/:tl/event"), [this, timelineOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record tl = timelineOf(c, t);
        // entryJson asks for the documents of each ride and expense; the cache lets documentsOf
        // answer those without a store query each time.
        const TripCache cache(*this, t);
        Json rides = Json::array();
        for (const Record &r : m_store->records(QStringLiteral("legs"), {t, 0, 0})) {
            // Rides and expenses belong to the trip and have no timeline as parent. The tie is
            // timeline_id in the body, so all legs of the trip are gone through and the hidden
            // ones left out.
            if (integer(r.body, "timeline_id") == tl.id && visibleTo(r, sectionOf(QStringLiteral("legs")), c.userId))
                rides.push_back(entryJson(r));
        }
        Json expenses = Json::array();
        for (const Record &r : m_store->records(QStringLiteral("expenses"), {t, 0, 0})) {
            if (integer(r.body, "timeline_id") == tl.id && visibleTo(r, sectionOf(QStringLiteral("expenses")), c.userId))
                expenses.push_back(entryJson(r));
        }
        return Reply::json(Json{{"timeline", timelineJson(tl, c.userId)}, {"rides", rides}, {"expenses", expenses}});
    });

    m_router.add("POST", QStringLiteral("trips/:t/timelines/:tl/rides"), [this, timelineOf](Call &c) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireContributor(c, t);
        const Record tl = timelineOf(c, t);
        const Json &b = object(c);
        Json leg{{"mode", toStd(text(b, "mode").isEmpty() ? QStringLiteral("rideshare") : text(b, "mode"))}};
        optionalText(b, leg, "from_place");
        optionalText(b, leg, "to_place");
        // The key may be missing, but if present it must be a whole number; null is refused.
        if (b.contains("cost_cents")) {
            if (!b["cost_cents"].is_number_integer())
                throw HttpError{400, QStringLiteral("cost_cents must be a whole number.")};
            leg["cost_cents"] = b["cost_cents"];
        }
        // The ride departs when the event starts, or has null here if the timeline has no start.
        // It is a copy made now, as is the title below, and neither handler follows later changes
        // to the timeline.
        leg["depart_at"] = tl.body.value("starts_at", Json());
        // Puts the ride on the event page. The key is one that callers cannot set or clear, so
        // editing the leg through the entry routes keeps it there.
        leg["timeline_id"] = tl.id;
        leg["timeline_title"] = tl.body.value("title", Json(""));
        leg["created_by_user_id"] = c.userId;
        leg["created_at"] = toStd(nowText());
        const qint64 id = m_store->insert(QStringLiteral("legs"), t, c.userId, 0, leg);
        return Reply::json(Json{{"leg", entryJson(*m_store->record(id, QStringLiteral("legs")))}}, 201);
    });

    // Serves both join and leave, and needs only membership. Each can be repeated without harm:
    // joining twice adds no second record, and leaving without having joined removes nothing.
    auto setJoined = [this, timelineOf](Call &c, bool join) {
        const qint64 t = idParam(c, QStringLiteral("t"));
        requireMember(c, t);
        const Record tl = timelineOf(c, t);
        if (!isTrue(tl.body, "is_event"))
            throw HttpError{400, QStringLiteral("Only events have a join list.")};
        const auto mine = m_store->records(QStringLiteral("timeline_join"), {t, c.userId, tl.id});
        if (join && mine.isEmpty())
            m_store->insert(QStringLiteral("timeline_join"), t, c.userId, tl.id, Json{{"joined_at", toStd(nowText())}});
        if (!join) {
            for (const Record &r : mine)
                m_store->remove(r.id);
        }
        // Built after the change, so join_count and joined_by_me already show it.
        return Reply::json(Json{{"timeline", timelineJson(tl, c.userId)}});
    };
    m_router.add("POST", QStringLiteral("trips/:t/timelines/:tl/join"), [setJoined](Call &c) { return setJoined(c, true); });
    m_router.add("DELETE", QStringLiteral("trips/:t/timelines/:tl/join"), [setJoined](Call &c) { return setJoined(c, false); });
}

} // namespace devserver
