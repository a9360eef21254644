/*
 * Lets tests drive a real Session with in-memory stores and a transport under their control.
 * TestSession wires the stores and an ApiClient around the transport it is given. With
 * GatedTransport, a request is recorded, then either answered at once by the immediate handler or
 * left suspended in send() until the test calls answer(). signInAs() installs such a handler just
 * for the sign-in, so later requests wait again.
 */
#pragma once

// Shared pieces of the hub and trips-list tests: fixture graphs, a session over a test
// transport, and a transport whose replies the test releases one by one.

#include "app/core/httptransport.h"
#include "app/core/json.h"
#include "app/core/testing/taskresult.h"
#include "app/securestore.h"
#include "app/session.h"
#include "platform/services/preferencestore.h"
#include "platform/ui/completion.h"

#include <QHash>

#include <QFile>
#include <QList>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>

inline Json fixtureGraph(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/hub/") + name);
    // Stops the whole test program, since a test run on an empty graph would give misleading
    // results.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

inline QByteArray bodyOf(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// The session's stores, in memory.
class MemorySecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = m_entries.constFind(key);
        // A missing key gives nullopt, while a stored empty text comes back as a value. None of
        // these coroutines awaits anything, so they finish without an event loop.
        co_return it == m_entries.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        m_entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        m_entries.remove(key);
        co_return;
    }
    // Answers false although the entries do live in memory, so the session sees a store that
    // claims to be lasting.
    bool keepsInMemoryOnly() const override { return false; }

private:
    QHash<QString, QString> m_entries;
};

class MemoryPreferenceStore final : public platform::PreferenceStore
{
public:
    std::optional<QString> string(const QString &key) const override
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    bool setString(const QString &key, const QString &value) override
    {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        m_values.remove(key);
        return true;
    }

private:
    QHash<QString, QString> m_values;
};

// A session with its stores; the test signs it in through its transport when it needs a user.
struct TestSession
{
    // Declared before the session, which is given its address: members are built in this order and
    // destroyed in reverse, so the store is there for the session's whole life.
    MemoryPreferenceStore prefs;
    std::unique_ptr<Session> session;

    explicit TestSession(std::shared_ptr<HttpTransport> transport, const QString &host = QStringLiteral("api.test"))
        : session(std::make_unique<Session>(std::make_unique<ApiClient>(std::move(transport), host),
                                            std::make_shared<MemorySecureStore>(), &prefs))
    {
    }
    // Tests often hold this struct in a unique_ptr, hence their double star: the first gives the
    // TestSession, the second the Session.
    Session &operator*() const { return *session; }
    Session *operator->() const { return session.get(); }
};

// The id decides which user the session belongs to; the token and e-mail are the same for all
// users.
inline Json signInReply(qint64 userId, const QString &name)
{
    return Json{{"token", "test-token"},
                {"user", {{"id", userId}, {"email", "ana@example.test"}, {"display_name", name.toStdString()}}}};
}

// Holds every request until the test answers it, so loads can overlap and finish in any order.
class GatedTransport final : public HttpTransport
{
public:
    struct Pending
    {
        HttpRequest request;
        ui::Completion<HttpResponse> reply;
    };

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // Recorded before any answer, so requests() also lists what the immediate handler answers,
        // while pendingCount() covers just the waiting ones.
        m_all.append(request);
        if (m_immediate) {
            // A nullopt from the handler means "not mine", and the request goes on to wait for the
            // test.
            if (auto response = m_immediate(request))
                co_return *response;
        }
        // Shared by the list and this suspended coroutine, so the completion stays alive after
        // answer() has taken it off the list.
        auto pending = std::make_shared<Pending>(Pending{std::move(request), {}});
        m_pending.append(pending);
        const auto reply = co_await pending->reply;
        // A completion that ends without a value yields a default response.
        co_return reply.value_or(HttpResponse{});
    }

    // Requests this answers at once, without waiting for the test.
    void setImmediate(std::function<std::optional<HttpResponse>(const HttpRequest &)> immediate)
    {
        m_immediate = std::move(immediate);
    }

    int pendingCount() const { return int(m_pending.size()); }
    const QList<HttpRequest> &requests() const { return m_all; }
    const HttpRequest &pendingRequest(int index) const { return m_pending.at(index)->request; }

    // Answers the index-th waiting request.
    void answer(int index, int status, const QByteArray &body)
    {
        // Taking the entry out moves later ones down by one: with two requests waiting, answering
        // 0 twice serves them in order, while 1 and then 0 serves them in reverse. It leaves the
        // list before complete(), so whatever that sets off finds the list up to date.
        auto pending = m_pending.takeAt(index);
        HttpResponse response;
        response.status = status;
        response.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        response.body = body;
        pending->reply.complete(response);
    }
    void answerJson(int index, const Json &value) { answer(index, 200, bodyOf(value)); }

private:
    QList<std::shared_ptr<Pending>> m_pending;
    QList<HttpRequest> m_all;
    std::function<std::optional<HttpResponse>(const HttpRequest &)> m_immediate;
};

inline HttpResponse jsonResponse(int status, const Json &value)
{
    HttpResponse response;
    response.status = status;
    response.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    response.body = bodyOf(value);
    return response;
}

// Signs the session in as the given user through a transport that answers it at once.
inline bool signInAs(Session &session, GatedTransport &transport, qint64 userId, const QString &name)
{
    // The values are captured by copy because the handler is stored in the transport. Requests to
    // other paths get nullopt and keep waiting.
    transport.setImmediate([userId, name](const HttpRequest &request) -> std::optional<HttpResponse> {
        if (request.url.path().endsWith(QStringLiteral("/auth/signin")))
            return jsonResponse(200, signInReply(userId, name));
        return std::nullopt;
    });
    const bool ok = runTask(session.signIn(QStringLiteral("ana@example.test"), QStringLiteral("secret"))).value.has_value();
    // An empty function turns immediate answers off. This also drops a handler the test had set
    // before signing in, so such a handler has to be set afterwards.
    transport.setImmediate({});
    return ok;
}
