#pragma once

// Shared pieces of the hub and trips-list tests: fixture graphs, a session over a test
// transport, and a transport whose replies the test releases one by one.

#include "app/core/httptransport.h"
#include "app/core/json.h"
#include "app/screens/trip/tripsession.h"
#include "platform/ui/completion.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTest>

#include <memory>

inline Json fixtureGraph(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/hub/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

inline QByteArray bodyOf(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

inline std::unique_ptr<Session> makeSession(std::shared_ptr<HttpTransport> transport, std::optional<AppUser> user = std::nullopt)
{
    auto session = std::make_unique<Session>(std::move(transport), QStringLiteral("api.test"));
    session->api().setToken(QStringLiteral("test-token"));
    session->setUser(std::move(user));
    return session;
}

inline AppUser testUser(qint64 id, const QString &name)
{
    AppUser user;
    user.id = id;
    user.email = QStringLiteral("ana@example.test");
    user.displayName = name;
    return user;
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
        auto pending = std::make_shared<Pending>(Pending{std::move(request), {}});
        m_pending.append(pending);
        m_all.append(pending->request);
        const auto reply = co_await pending->reply;
        co_return reply.value_or(HttpResponse{});
    }

    int pendingCount() const { return int(m_pending.size()); }
    const QList<HttpRequest> &requests() const { return m_all; }
    const HttpRequest &pendingRequest(int index) const { return m_pending.at(index)->request; }

    // Answers the index-th waiting request.
    void answer(int index, int status, const QByteArray &body)
    {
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
};
