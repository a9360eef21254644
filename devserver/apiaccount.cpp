// Accounts: sign-up, sign-in, claim, password reset and change, account preferences, devices.
#include "devserver/apiserver.h"

#include "devserver/credentials.h"

namespace devserver {

namespace {

const char *const notificationKeys[] = {"group_invites", "shared_content_changes", "expenses",
                                        "share_toggles", "trip_date_changes", "flight_changes"};

constexpr int minPasswordLength = 8;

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
    if (!email.contains(QLatin1Char('@')) || email.contains(QLatin1Char(' ')))
        throw HttpError{400, QStringLiteral("That email address doesn't look right.")};
    return email;
}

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

} // namespace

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
        const auto h = Credentials::hashPassword(password, m_options.passwordIterations);
        User u = existing.value_or(User{});
        u.email = existing ? existing->email : email;
        u.displayName = name.isEmpty() ? u.displayName : name;
        u.salt = h.salt;
        u.hash = h.hash;
        u.iterations = h.iterations;
        u.claimed = true;
        if (existing)
            m_store->updateUser(u);
        else
            u.id = m_store->createUser(u);
        acceptInvitations(u);
        Reply r = session(u);
        r.status = 201;
        return r;
    }, Router::Public);

    m_router.add("POST", QStringLiteral("auth/signin"), [this](Call &c) {
        const Json &b = object(c);
        const QString email = text(b, "email").trimmed();
        const QString password = b.contains("password") && b["password"].is_string() ? fromStd(b["password"].get<std::string>()) : QString();
        auto u = m_store->userByEmail(email);
        if (!u || !u->claimed || !Credentials::verify(password, u->salt, u->hash, u->iterations))
            throw HttpError{401, QStringLiteral("Wrong email or password.")};
        return session(*u);
    }, Router::Public);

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
        const auto h = Credentials::hashPassword(password, m_options.passwordIterations);
        u->salt = h.salt;
        u->hash = h.hash;
        u->iterations = h.iterations;
        u->claimed = true;
        if (!name.isEmpty())
            u->displayName = name;
        m_store->updateUser(*u);
        acceptInvitations(*u);
        return session(*u);
    }, Router::Public);

    m_router.add("POST", QStringLiteral("auth/forgot-password"), [this](Call &c) {
        const Json &b = object(c);
        const QString email = text(b, "email").trimmed();
        auto u = m_store->userByEmail(email);
        if (u && u->claimed) {
            const QByteArray token = Credentials::newToken();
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
        m_store->deleteTokensOfUser(u.id, QStringLiteral("reset"));
        m_store->deleteTokensOfUser(u.id, QStringLiteral("session"));
        return session(u);
    }, Router::Public);

    m_router.add("POST", QStringLiteral("auth/change-password"), [this](Call &c) {
        const Json &b = object(c);
        User u = user(c.userId);
        const QString current = b.contains("current_password") && b["current_password"].is_string()
            ? fromStd(b["current_password"].get<std::string>()) : QString();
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
        for (const char *key : notificationKeys) {
            auto it = u.preferences.find(key);
            prefs[key] = it != u.preferences.end() && it->is_boolean() ? it->get<bool>() : true;
        }
        return Reply::json(Json{{"user", userJson(u)}, {"notification_preferences", prefs}});
    });

    m_router.add("PUT", QStringLiteral("account/notification-preferences"), [this](Call &c) {
        const Json &b = object(c);
        User u = user(c.userId);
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
        Json device{{"platform", toStd(text(b, "platform"))}, {"device_label", toStd(text(b, "device_label"))},
                    {"push_token", toStd(text(b, "token"))}, {"registered_at", toStd(nowText())}};
        const qint64 id = m_store->insert(QStringLiteral("device"), 0, c.userId, 0, device);
        return Reply::json(Json{{"device", {{"id", id}, {"platform", device["platform"]},
                                            {"device_label", device["device_label"]}}}}, 201);
    });
}

} // namespace devserver
