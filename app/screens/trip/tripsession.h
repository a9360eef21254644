#pragma once

// What the trip screens need of the signed-in session: its REST client and its user.
// NOTE: every trip screen reaches the session only through sessionApi() and sessionUser(), so
// the session's own interface is named in this one place.

#include "app/core/apiclient.h"
#include "app/core/appuser.h"

#include <optional>

#if __has_include("app/session.h")
#include "app/session.h"
#else
#include <QObject>

#include <memory>

// Stand-in until the session of the sign-in work is part of the tree: the REST client and the
// signed-in user, nothing more.
class Session : public QObject
{
public:
    explicit Session(std::shared_ptr<HttpTransport> transport, QString host = {})
        : m_api(std::move(transport), std::move(host))
    {
    }
    ApiClient &api() { return m_api; }
    const std::optional<AppUser> &user() const { return m_user; }
    void setUser(std::optional<AppUser> user) { m_user = std::move(user); }

private:
    ApiClient m_api;
    std::optional<AppUser> m_user;
};
#endif

inline ApiClient &sessionApi(Session &session)
{
    return session.api();
}

inline std::optional<AppUser> sessionUser(const Session &session)
{
    return session.user();
}
