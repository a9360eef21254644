#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace devserver {

struct Call;
struct Reply;

// Table of routes: a verb and a path pattern whose ":name" segments capture text.
class Router
{
public:
    using Handler = std::function<Reply(Call &)>;

    enum Access { SignedIn, Public };

    void add(const QByteArray &verb, const QString &pattern, Handler handler, Access access = SignedIn);

    struct Match
    {
        const Handler *handler = nullptr;
        Access access = SignedIn;
        QHash<QString, QString> params;
        bool pathKnown = false;      // the path exists under another verb
        QList<QByteArray> allowed;   // then: the verbs it has
    };
    Match match(const QByteArray &verb, const QStringList &segments) const;

private:
    struct Route
    {
        QByteArray verb;
        QStringList pattern;
        Handler handler;
        Access access;
    };
    QList<Route> m_routes;
};

} // namespace devserver
