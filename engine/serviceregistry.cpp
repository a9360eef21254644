/*
 * Keeps published services in an append-only list, where a repeated name adds a second entry.
 */
#include "engine/serviceregistry.h"

#include "engine/logging.h"

namespace engine {

ServiceRegistry::ServiceRegistry(QObject *parent)
    : QObject(parent)
{
}

void ServiceRegistry::publish(const QString &name, QObject *service)
{
    if (!service)
        return;
    m_entries.append(Entry{name, service});
    qCDebug(lcEngine) << "service published:" << name;
}

QStringList ServiceRegistry::publishedNames() const
{
    QStringList names;
    for (const Entry &entry : m_entries) {
        // The QPointer turns null once its service is destroyed; the entry itself stays.
        if (entry.service)
            names.append(entry.name);
    }
    return names;
}

} // namespace engine
