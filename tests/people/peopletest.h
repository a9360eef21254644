#pragma once

// Shared pieces of the sharing and people tests: fixtures, a signed-in session over a transport
// that answers each route from a table (or holds it for the test to answer), and a trip context
// whose reload fetches the graph again.

#include "app/core/apiclient.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "tests/hub/hubtest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QSet>

namespace peopletest {

inline Json fixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/people/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

// "GET /trips/7/invites": the method and the path under the API base.
inline QString routeOf(const HttpRequest &request)
{
    QString path = request.url.path();
    path.remove(0, int(qstrlen(ApiClient::BasePath)));
    return QString::fromLatin1(request.method) + u' ' + path;
}

// A signed-in session (user 1) whose server answers from a route table.
class Server
{
public:
    Server() : transport(std::make_shared<GatedTransport>()), session(transport)
    {
        if (!signInAs(*session, *transport, 1, QStringLiteral("Ana Souza")))
            qFatal("sign-in failed");
        transport->setImmediate([this](const HttpRequest &request) -> std::optional<HttpResponse> {
            const QString route = routeOf(request);
            if (m_held.contains(route))
                return std::nullopt;
            const auto it = m_routes.constFind(route);
            if (it == m_routes.constEnd())
                return jsonResponse(404, Json{{"error", "No such route"}});
            return *it;
        });
    }

    void on(const QString &route, int status, const Json &body) { m_routes.insert(route, jsonResponse(status, body)); }
    void on(const QString &route, const Json &body) { on(route, 200, body); }
    // Requests of this route wait until the test answers them through the transport.
    void hold(const QString &route) { m_held.insert(route); }
    void release(const QString &route) { m_held.remove(route); }

    // The routes requested so far, in order (sign-in left out).
    QStringList routes() const
    {
        QStringList out;
        for (const HttpRequest &request : transport->requests()) {
            const QString route = routeOf(request);
            if (!route.endsWith(QStringLiteral("/auth/signin")))
                out.append(route);
        }
        return out;
    }
    int count(const QString &route) const { return int(routes().count(route)); }
    Json lastBody(const QString &route) const
    {
        for (auto it = transport->requests().crbegin(); it != transport->requests().crend(); ++it) {
            if (routeOf(*it) == route)
                return it->body.isEmpty() ? Json() : Json::parse(it->body.toStdString());
        }
        return Json();
    }

    // A context over the graph whose reload fetches GET /trips/7 again.
    TripContext context(const Json &graph)
    {
        source = std::make_shared<TripGraphSource>();
        source->replace(graph);
        std::weak_ptr<TripGraphSource> weak = source;
        Session *signedIn = &*session;
        source->setLoader([weak, signedIn]() -> QCoro::Task<> {
            Json next = co_await signedIn->api().tripGraph(7);
            if (auto alive = weak.lock())
                alive->replace(std::move(next));
        });
        return TripContext(*session, 7, source);
    }

    std::shared_ptr<GatedTransport> transport;
    TestSession session;
    std::shared_ptr<TripGraphSource> source;

private:
    QHash<QString, HttpResponse> m_routes;
    QSet<QString> m_held;
};

// Lets rows that were replaced go and pending layout run.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace peopletest
