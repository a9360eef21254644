#pragma once

#include "app/core/apiclient.h"
#include "app/core/appuser.h"

#include <QObject>

#include <memory>
#include <optional>

class SecureStore;
namespace engine {
struct AppContext;
}
namespace platform {
class PreferenceStore;
}

// The signed-in state of the whole program: the one REST client, the signed-in user, the stored
// sign-in and the four ways of signing in. It notifies (changed) after every change.
class Session final : public QObject
{
    Q_OBJECT
public:
    // Names under which the sign-in is kept across runs.
    static constexpr const char *TokenKey = "session_token";
    static constexpr const char *EmailKey = "user_email";
    static constexpr const char *NameKey = "user_name";

    // prefs may be null when no preference store was published; restoring and storing then fail.
    Session(std::unique_ptr<ApiClient> api, std::shared_ptr<SecureStore> secureStore,
            platform::PreferenceStore *prefs, QObject *parent = nullptr);
    ~Session() override;

    ApiClient &api() const { return *m_api; }
    // The engine's channels and services for the screens of this session (file choosers, drop
    // targets, the pasteboard, ...). Null in tests that need none of them.
    const engine::AppContext *platform() const { return m_platform; }
    void setPlatform(const engine::AppContext *platform) { m_platform = platform; }
    const std::optional<AppUser> &user() const { return m_user; }
    bool restoring() const { return m_restoring; }

    // The start-up check of a stored sign-in; never shows anything.
    QCoro::Task<> restore();
    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> signUp(QString email, QString displayName, QString password);
    QCoro::Task<> claim(QString email, QString displayName, QString password);
    // A successful reset signs the user in.
    QCoro::Task<> resetPassword(QString resetToken, QString newPassword);
    QCoro::Task<QString> forgotPassword(QString email);
    // Forgets the sign-in; nothing is sent to the server.
    QCoro::Task<> signOut();

Q_SIGNALS:
    void changed();
    // Emitted once per run, when the token could be kept in memory only.
    void tokenKeptForThisRunOnly();

private:
    QCoro::Task<> accept(Json reply);
    platform::PreferenceStore &prefs() const;
    void setPref(const char *key, const QString &value);
    void removePref(const char *key);
    void noticeMemoryOnly();

    std::unique_ptr<ApiClient> m_api;
    std::shared_ptr<SecureStore> m_secure;
    platform::PreferenceStore *m_prefs = nullptr;
    const engine::AppContext *m_platform = nullptr;
    std::optional<AppUser> m_user;
    bool m_restoring = true;
    bool m_toldMemoryOnly = false;
};
