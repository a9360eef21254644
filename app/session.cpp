/*
 * Keeps the REST client's token, the signed-in user, the secret store and the preferences in step.
 * The four sign-in calls each send one request and pass the reply to accept(), which stores the
 * new sign-in; restore() brings a stored one back at start-up and signOut() removes it. The token
 * goes to the secret store, while e-mail and display name go to the preferences. A preference that
 * cannot be written or removed becomes an exception that reaches whoever awaits the call.
 */
#include "app/session.h"

#include "app/core/apifailure.h"
#include "app/securestore.h"
#include "platform/services/preferencestore.h"

#include <QLoggingCategory>
#include <QPointer>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcSession, "roamwell.session")

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A preference the store refused to write or remove.
class PreferenceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

Session::Session(std::unique_ptr<ApiClient> api, std::shared_ptr<SecureStore> secureStore,
                 platform::PreferenceStore *prefs, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_secure(std::move(secureStore)), m_prefs(prefs)
{
    // The session starts signed out, whatever token the client came with, until restore() or
    // accept() sets one.
    m_api->clearToken();
}

Session::~Session() = default;

// Turns a null store into an exception, so callers need no check of their own. signOut() tests
// m_prefs itself, because signing out has to work without a store.
platform::PreferenceStore &Session::prefs() const
{
    if (!m_prefs)
        throw PreferenceError("No preference store is available.");
    return *m_prefs;
}

void Session::setPref(const char *name, const QString &value)
{
    if (!prefs().setString(key(name), value))
        throw PreferenceError(std::string("Could not save the preference ") + name + ".");
}

void Session::removePref(const char *name)
{
    if (!prefs().remove(key(name)))
        throw PreferenceError(std::string("Could not remove the preference ") + name + ".");
}

void Session::noticeMemoryOnly()
{
    if (m_secure->keepsInMemoryOnly() && !m_toldMemoryOnly) {
        // Set before the signal, so a slot that leads back here does not emit it a second time.
        m_toldMemoryOnly = true;
        Q_EMIT tokenKeptForThisRunOnly();
    }
}

QCoro::Task<> Session::restore()
{
    // Holds an error until the end, so that restoring is marked as over and changed() is emitted
    // even when a store fails.
    std::exception_ptr failure;
    try {
        std::optional<QString> token = co_await m_secure->read(key(TokenKey));
        if (!token) {
            // A token from older versions sat in the preferences in clear: move it out.
            const auto legacy = prefs().string(key(TokenKey));
            if (legacy && !legacy->isEmpty()) {
                // Written to the secret store before the old copy is removed: if the write throws,
                // the token is still in the preferences for the next start.
                co_await m_secure->write(key(TokenKey), *legacy);
                removePref(TokenKey);
                token = legacy;
                noticeMemoryOnly();
            }
        }
        if (token && !token->isEmpty()) {
            m_api->setToken(*token);
            // The name and e-mail kept from the last sign-in stand in for the account until the
            // server answers, and stay if it cannot be reached.
            AppUser provisional;
            provisional.email = prefs().string(key(EmailKey)).value_or(QString());
            provisional.displayName = prefs().string(key(NameKey)).value_or(QString());
            m_user = provisional;
            // A catch block may not contain co_await, so the handler only records the refusal and
            // signOut() runs after it.
            bool rejected = false;
            try {
                const Json reply = co_await m_api->account();
                const auto user = reply.find("user");
                // Takes both reply shapes: the object under "user" when there is one, else the
                // whole reply as the user.
                m_user = AppUser::fromJson(user != reply.end() && user->is_object() ? Json(*user) : reply);
            } catch (const ApiException &e) {
                // Only 401 ends the stored sign-in; a 503, for example, is logged and the
                // provisional user stays.
                rejected = e.statusCode() == 401;
                if (!rejected)
                    qCInfo(lcSession) << "start-up check refused with status" << e.statusCode()
                                      << "; staying signed in";
            } catch (const std::exception &) {
                // No connection, an unreadable reply: the stored sign-in stands.
                qCInfo(lcSession) << "start-up check failed; staying signed in";
            }
            if (rejected)
                co_await signOut();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before changed(), so listeners that ask restoring() see the final state.
    m_restoring = false;
    Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> Session::signIn(QString email, QString password)
{
    co_await accept(co_await m_api->signIn(std::move(email), std::move(password)));
}

QCoro::Task<> Session::signUp(QString email, QString displayName, QString password)
{
    co_await accept(co_await m_api->signUp(std::move(email), std::move(displayName), std::move(password)));
}

QCoro::Task<> Session::claim(QString email, QString displayName, QString password)
{
    co_await accept(co_await m_api->claim(std::move(email), std::move(displayName), std::move(password)));
}

QCoro::Task<> Session::resetPassword(QString resetToken, QString newPassword)
{
    co_await accept(co_await m_api->resetPassword(std::move(resetToken), std::move(newPassword)));
}

QCoro::Task<QString> Session::forgotPassword(QString email)
{
    co_return co_await m_api->forgotPassword(std::move(email));
}

// Checks the token before touching anything, so a reply without one throws and leaves the session
// as it was. Status 0 marks an error that did not come from an HTTP status.
QCoro::Task<> Session::accept(Json reply)
{
    std::optional<QString> token;
    if (reply.is_object()) {
        const auto it = reply.find("token");
        if (it != reply.end())
            token = jsonText(*it);
    }
    if (!token || token->isEmpty())
        throw ApiException(0, QStringLiteral("Server did not return a session token."));

    m_api->setToken(*token);
    const auto user = reply.find("user");
    if (user != reply.end() && user->is_object())
        m_user = AppUser::fromJson(Json(*user));

    co_await m_secure->write(key(TokenKey), *token);
    if (m_user) {
        setPref(EmailKey, m_user->email);
        setPref(NameKey, m_user->displayName);
    }
    noticeMemoryOnly();
    Q_EMIT changed();
}

QCoro::Task<> Session::signOut()
{
    // Client and user are cleared before the first await, so the program is already signed out
    // while the stored token is being removed.
    m_api->clearToken();
    m_user.reset();
    co_await m_secure->remove(key(TokenKey));
    if (m_prefs) {
        // The token is in the preferences only if restore() has not moved it out yet.
        if (m_prefs->string(key(TokenKey)))
            removePref(TokenKey);
        removePref(EmailKey);
        removePref(NameKey);
    }
    Q_EMIT changed();
}
