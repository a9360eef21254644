// Accounts: sign-up, sign-in, claim, password reset and change, account preferences, devices.
#include "devserver/apiserver.h"

#include "devserver/credentials.h"

namespace devserver {

namespace {

// Reading and writing the preferences both walk this list, so a new preference is added here
// alone. A key in a request that is not listed is ignored.
const char *const notificationKeys[] = {"group_invites", "shared_content_changes", "expenses",
                                        "share_toggles", "trip_date_changes", "flight_changes"};

constexpr int minPasswordLength = 8;
// 86400 seconds. The confirmation mail spells out 24 hours in its own text, so the two have to
// change together.
constexpr qint64 claimLinkLifetimeSecs = 24 * 3600;

// Refuses a value that is missing, not a string or only white space. Trimming serves the test
// alone: the text is returned with its outer spaces, which is why checkedEmail() trims it again.
QString requiredText(const Json &body, const char *key, const QString &message)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_string() || fromStd(it->get<std::string>()).trimmed().isEmpty())
        throw HttpError{400, message};
    return fromStd(it->get<std::string>());
}

QString checkedEmail(const Json &body)
{
    const QString email = requiredText(body, "email", QStringLiteral("Enter your email address.")).trimmed();
    // Looks at the trimmed address, so " a@b " passes as "a@b" while "a b@c" is refused for the
    // space inside.
    if (!email.contains(QLatin1Char('@')) || email.contains(QLatin1Char(' ')))
        throw HttpError{400, QStringLiteral("That email address doesn't look right.")};
    return email;
}

// The password is not trimmed, so spaces at either end are part of it and count towards the
// length: seven characters are refused, eight accepted. The key is a parameter because sign-up and
// claim send "password" while reset and change send "new_password".
QString checkedPassword(const Json &body, const char *key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        throw HttpError{400, QStringLiteral("Enter a password.")};
    const QString password = fromStd(it->get<std::string>());
    if (password.size() < minPasswordLength)
        throw HttpError{400, QStringLiteral("Passwords need at least %1 characters.").arg(minPasswordLength)};
    return password;
}

// Undoes the base64 that requestClaimConfirmation() applies. Raw salt and hash bytes need not be
// valid UTF-8, so they could not be put into a JSON string directly.
QByteArray pendingBytes(const Record &claim, const char *key)
{
    return QByteArray::fromBase64(text(claim.body, key).toLatin1());
}

} // namespace

// Shared by auth/signup and auth/claim for an account that exists but is not claimed yet. The
// chosen password is hashed into a pending_claim record beside the account, and the account itself
// is not changed until auth/confirm-claim copies the values over. If the link is never opened, the
// account stays as it was.
Reply ApiServer::requestClaimConfirmation(const User &u, const QString &displayName, const QString &password)
{
    // A newer claim replaces an older one, and its link the older link.
    for (const Record &r : m_store->records(QStringLiteral("pending_claim"), {0, u.id, 0}))
        m_store->remove(r.id);
    m_store->deleteTokensOfUser(u.id, QStringLiteral("claim"));
    const auto h = Credentials::hashPassword(password, m_options.passwordIterations);
    // The iteration count is stored with the hash, so the password can still be verified after
    // m_options.passwordIterations has changed.
    m_store->insert(QStringLiteral("pending_claim"), 0, u.id, 0,
                    Json{{"salt", h.salt.toBase64().toStdString()}, {"hash", h.hash.toBase64().toStdString()},
                         {"iterations", h.iterations}, {"display_name", toStd(displayName)},
                         {"requested_at", toStd(nowText())}});
    const QByteArray token = Credentials::newToken();
    // The store receives only the digest, and the mail carries the token itself.
    // auth/confirm-claim digests the token from the link and looks up the result.
    m_store->addToken(Credentials::digest(token), u.id, QStringLiteral("claim"), now().addSecs(claimLinkLifetimeSecs));
    const QString link = QStringLiteral("https://127.0.0.1:%1/travel/api/v1/auth/confirm-claim?token=%2")
                             .arg(m_listener.serverPort())
                             .arg(QString::fromLatin1(token));
    m_outbox.write(u.email, QStringLiteral("Confirm your Roamwell account"),
                   QStringLiteral("Someone asked to claim the Roamwell account that was set up for this address.\n"
                                  "If it was you, open this link to confirm it and activate the password you chose "
                                  "(valid for 24 hours):\n")
                       + link
                       + QStringLiteral("\n\nIf it wasn't you, ignore this message; the account stays as it is.\n"));
    Reply r = Reply::json(Json{{"error", toStd(QStringLiteral("Almost there: we sent a confirmation mail to %1. Open the "
                                                              "link in it to activate your account, then sign in.")
                                                   .arg(u.email))}},
                          403);
    // The pending claim is kept although the answer is a refusal: the link has to find it.
    r.keepWrites = true;
    return r;
}

// Registers the account handlers. Those marked Router::Public find the account through an email
// address or a mailed token; the others take it from c.userId. Refusals are thrown as HttpError,
// apart from the reply of requestClaimConfirmation(), which has to keep its writes.
void ApiServer::addAccountRoutes()
{
    m_router.add("POST", QStringLiteral("auth/signup"), [this](Call &c) {
        const Json &b = object(c);
        const QString email = checkedEmail(b);
        const QString name = text(b, "display_name").trimmed();
        const QString password = checkedPassword(b, "password");
        auto existing = m_store->userByEmail(email);
        if (existing && existing->claimed)
            throw HttpError{409, QStringLiteral("An account with that email already exists. Sign in instead.")};
        // An account prepared by an invitation carries the trips its owner was invited to: whoever
        // takes it must show they read that address's mail, whichever way they come in.
        if (existing)
            return requestClaimConfirmation(*existing, name, password);
        // No account has this email at this point, so a new one is built and is claimed from the
        // start.
        const auto h = Credentials::hashPassword(password, m_options.passwordIterations);
        User u;
        u.email = email;
        u.displayName = name;
        u.salt = h.salt;
        u.hash = h.hash;
        u.iterations = h.iterations;
        u.claimed = true;
        // The id exists only once the account is stored, so this has to come before
        // acceptInvitations() and session(), which are handed u.
        u.id = m_store->createUser(u);
        acceptInvitations(u);
        Reply r = session(u);
        // Sign-in returns the same kind of reply; here the status becomes 201 because an account
        // was created.
        r.status = 201;
        return r;
    }, Router::Public);

    m_router.add("POST", QStringLiteral("auth/signin"), [this](Call &c) {
        const Json &b = object(c);
        const QString email = text(b, "email").trimmed();
        // Read untrimmed, to match what checkedPassword() accepted when the password was chosen. A
        // missing or non-string value becomes an empty string and goes through the same checks as
        // a wrong password.
        const QString password = b.contains("password") && b["password"].is_string() ? fromStd(b["password"].get<std::string>()) : QString();
        auto u = m_store->userByEmail(email);
        if (u && !u->claimed) {
            // Only someone who knows the password chosen for the pending claim learns it is pending.
            const auto pending = m_store->records(QStringLiteral("pending_claim"), {0, u->id, 0});
            if (!pending.isEmpty() && Credentials::verify(password, pendingBytes(pending.first(), "salt"),
                                                          pendingBytes(pending.first(), "hash"),
                                                          int(integer(pending.first().body, "iterations"))))
                throw HttpError{403, QStringLiteral("This email address is not confirmed yet. Open the confirmation "
                                                    "mail we sent to it and follow its link, then sign in.")};
        }
        // An unknown email, an unclaimed account and a wrong password share one answer. The order
        // of the tests matters, since u may be dereferenced only once !u has been ruled out.
        if (!u || !u->claimed || !Credentials::verify(password, u->salt, u->hash, u->iterations))
            throw HttpError{401, QStringLiteral("Wrong email or password.")};
        return session(*u);
    }, Router::Public);

    // Takes the same way as sign-up does for a prepared account, but never creates one: an unknown
    // email gets 404 and an account already claimed gets 409.
    m_router.add("POST", QStringLiteral("auth/claim"), [this](Call &c) {
        const Json &b = object(c);
        const QString email = checkedEmail(b);
        const QString name = text(b, "display_name").trimmed();
        const QString password = checkedPassword(b, "password");
        auto u = m_store->userByEmail(email);
        if (!u)
            throw HttpError{404, QStringLiteral("No account was set up for that email. Create an account instead.")};
        if (u->claimed)
            throw HttpError{409, QStringLiteral("That account is already active. Sign in instead.")};
        return requestClaimConfirmation(*u, name, password);
    }, Router::Public);

    // The link of the confirmation mail: only now does the chosen password take effect.
    m_router.add("GET", QStringLiteral("auth/confirm-claim"), [this](Call &c) {
        const QByteArray token = queryValue(c, QStringLiteral("token")).trimmed().toLatin1();
        const QByteArray digest = Credentials::digest(token);
        // Each value depends on the one before it: an empty or unknown token gives no user id, no
        // id gives no user, and no user gives an empty list. One test below therefore covers every
        // failed step.
        const auto userId = token.isEmpty() ? std::nullopt : m_store->tokenUser(digest, QStringLiteral("claim"), now());
        auto u = userId ? m_store->userById(*userId) : std::nullopt;
        const auto pending = u ? m_store->records(QStringLiteral("pending_claim"), {0, u->id, 0}) : QList<Record>();
        // A claimed account is refused as well, so a link works once: the first visit sets claimed
        // and deletes the pending record and the claim tokens.
        if (!u || u->claimed || pending.isEmpty())
            throw HttpError{400, QStringLiteral("That confirmation link is invalid or has expired.")};
        const Record &claim = pending.first();
        u->salt = pendingBytes(claim, "salt");
        u->hash = pendingBytes(claim, "hash");
        u->iterations = int(integer(claim.body, "iterations"));
        u->claimed = true;
        const QString name = text(claim.body, "display_name");
        // An empty name in the claim leaves the account's present name in place.
        if (!name.isEmpty())
            u->displayName = name;
        m_store->updateUser(*u);
        acceptInvitations(*u);
        for (const Record &r : pending)
            m_store->remove(r.id);
        m_store->deleteTokensOfUser(u->id, QStringLiteral("claim"));
        return Reply::bytes(QByteArrayLiteral("Your Roamwell account is confirmed. Sign in with the password you chose.\n"),
                            "text/plain; charset=utf-8");
    }, Router::Public);

    m_router.add("POST", QStringLiteral("auth/forgot-password"), [this](Call &c) {
        const Json &b = object(c);
        const QString email = text(b, "email").trimmed();
        auto u = m_store->userByEmail(email);
        // An account that is not claimed yet gets no reset token; its way in is
        // auth/confirm-claim.
        if (u && u->claimed) {
            const QByteArray token = Credentials::newToken();
            // 3600 seconds, the hour named in the mail. Reset tokens issued earlier are not
            // deleted here; a completed reset deletes them all.
            m_store->addToken(Credentials::digest(token), u->id, QStringLiteral("reset"), now().addSecs(3600));
            m_outbox.write(u->email, QStringLiteral("Reset your Roamwell password"),
                           QStringLiteral("Someone asked to reset the password of this account.\n"
                                          "Reset token (valid for one hour): ")
                               + QString::fromLatin1(token)
                               + QStringLiteral("\n\nIf it wasn't you, ignore this message.\n"));
        }
        // The same answer either way, so the reply does not tell which addresses have accounts.
        return Reply::json(Json{{"message", "If an account has that email, a reset link is on its way"}});
    }, Router::Public);

    m_router.add("POST", QStringLiteral("auth/reset-password"), [this](Call &c) {
        const Json &b = object(c);
        const QString token = text(b, "token").trimmed();
        // Checked before anything is changed. The token is deleted only after the new password is
        // stored, so a password refused for its length leaves the token usable for another try.
        const QString password = checkedPassword(b, "new_password");
        const QByteArray digest = Credentials::digest(token.toLatin1());
        const auto userId = token.isEmpty() ? std::nullopt : m_store->tokenUser(digest, QStringLiteral("reset"), now());
        if (!userId)
            throw HttpError{400, QStringLiteral("That reset link is invalid or has expired.")};
        User u = user(*userId);
        const auto h = Credentials::hashPassword(password, m_options.passwordIterations);
        u.salt = h.salt;
        u.hash = h.hash;
        u.iterations = h.iterations;
        m_store->updateUser(u);
        // Removes every reset token of the user, including unused ones from earlier mails, and
        // then every session opened under the old password. session() is called last, so that the
        // session it starts is not among those deleted.
        m_store->deleteTokensOfUser(u.id, QStringLiteral("reset"));
        m_store->deleteTokensOfUser(u.id, QStringLiteral("session"));
        return session(u);
    }, Router::Public);

    m_router.add("POST", QStringLiteral("auth/change-password"), [this](Call &c) {
        const Json &b = object(c);
        User u = user(c.userId);
        const QString current = b.contains("current_password") && b["current_password"].is_string()
            ? fromStd(b["current_password"].get<std::string>()) : QString();
        // The present password is verified before the new one is even read. A mismatch is answered
        // with 400, where sign-in uses 401, and no session is ended.
        if (!Credentials::verify(current, u.salt, u.hash, u.iterations))
            throw HttpError{400, QStringLiteral("The current password is not right.")};
        const QString password = checkedPassword(b, "new_password");
        const auto h = Credentials::hashPassword(password, m_options.passwordIterations);
        u.salt = h.salt;
        u.hash = h.hash;
        u.iterations = h.iterations;
        m_store->updateUser(u);
        // Every other session ends; this one stays signed in.
        m_store->deleteTokensOfUser(u.id, QStringLiteral("session"), c.tokenDigest);
        return Reply::ok();
    });

    m_router.add("GET", QStringLiteral("account"), [this](Call &c) {
        const User u = user(c.userId);
        Json prefs = Json::object();
        // Reports every listed key: one that was never stored, or is stored as something other
        // than a boolean, reads as true. With only "expenses" stored as false, the reply has false
        // for it and true for the other five.
        for (const char *key : notificationKeys) {
            auto it = u.preferences.find(key);
            prefs[key] = it != u.preferences.end() && it->is_boolean() ? it->get<bool>() : true;
        }
        return Reply::json(Json{{"user", userJson(u)}, {"notification_preferences", prefs}});
    });

    m_router.add("PUT", QStringLiteral("account/notification-preferences"), [this](Call &c) {
        const Json &b = object(c);
        User u = user(c.userId);
        // A key absent from the request keeps its stored value. Changes go to the local u, which
        // is stored once after the loop, so a refused value discards the whole request:
        // {"expenses": false, "share_toggles": 1} gets a 400 and leaves "expenses" unchanged.
        for (const char *key : notificationKeys) {
            auto it = b.find(key);
            if (it == b.end())
                continue;
            if (!it->is_boolean())
                throw HttpError{400, QStringLiteral("%1 must be true or false.").arg(QLatin1String(key))};
            u.preferences[key] = it->get<bool>();
        }
        m_store->updateUser(u);
        return Reply::ok();
    });

    m_router.add("POST", QStringLiteral("devices"), [this](Call &c) {
        const Json &b = object(c);
        // The body's "token" is stored under the name push_token. The reply gives back the new id,
        // the platform and the label, but not that token.
        Json device{{"platform", toStd(text(b, "platform"))}, {"device_label", toStd(text(b, "device_label"))},
                    {"push_token", toStd(text(b, "token"))}, {"registered_at", toStd(nowText())}};
        const qint64 id = m_store->insert(QStringLiteral("device"), 0, c.userId, 0, device);
        return Reply::json(Json{{"device", {{"id", id}, {"platform", device["platform"]},
                                            {"device_label", device["device_label"]}}}}, 201);
    });
}

} // namespace devserver
