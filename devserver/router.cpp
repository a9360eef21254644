/*
 * Finds the handler for a verb and a path already split into segments, comparing them one by one
 * with the stored patterns.
 */
#include "devserver/router.h"

namespace devserver {

void Router::add(const QByteArray &verb, const QString &pattern, Handler handler, Access access)
{
    m_routes.append({verb, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler), access});
}

Router::Match Router::match(const QByteArray &verb, const QStringList &segments) const
{
    Match result;
    // The first fit in order of adding wins, so a fixed path must be added before a ":name"
    // pattern that also fits it.
    for (const Route &route : m_routes) {
        if (route.pattern.size() != segments.size())
            continue;
        QHash<QString, QString> params;
        bool ok = true;
        for (qsizetype i = 0; i < segments.size() && ok; ++i) {
            const QString &part = route.pattern.at(i);
            if (part.startsWith(QLatin1Char(':')))
                params.insert(part.mid(1), segments.at(i));
            else
                ok = part == segments.at(i);
        }
        if (!ok)
            continue;
        if (route.verb != verb) {
            // The search goes on, as a later route may have the verb. Callers should therefore
            // test handler before pathKnown.
            result.pathKnown = true;
            if (!result.allowed.contains(route.verb))
                result.allowed.append(route.verb);
            continue;
        }
        // Points into m_routes, so a later add() may leave it dangling.
        result.handler = &route.handler;
        result.access = route.access;
        result.params = std::move(params);
        return result;
    }
    return result;
}

} // namespace devserver
