#pragma once

#include "engine/channelerrors.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace engine {

// The platform services the host published, in publication order, found by interface.
// An interface is a pure abstract class declared with Q_DECLARE_INTERFACE; its IID string
// makes qobject_cast work across the host and the UI library.
class ServiceRegistry final : public QObject
{
    Q_OBJECT

public:
    explicit ServiceRegistry(QObject *parent = nullptr);

    // The registry does not own the service (its plug-in registrar does).
    void publish(const QString &name, QObject *service);
    QStringList publishedNames() const;

    // The first published service that implements Interface, or nullptr.
    template<typename Interface>
    Interface *find() const
    {
        for (const Entry &entry : m_entries) {
            if (auto *service = qobject_cast<Interface *>(entry.service.data()))
                return service;
        }
        return nullptr;
    }

    // Like find(), but fails as a call without a handler does when nothing implements it.
    template<typename Interface>
    Interface &require() const
    {
        if (auto *service = find<Interface>())
            return *service;
        throw MissingPluginError(QStringLiteral("No implementation found for service ")
                                 % QLatin1String(qobject_interface_iid<Interface *>()));
    }

private:
    struct Entry {
        QString name;
        QPointer<QObject> service;
    };
    QList<Entry> m_entries;
};

} // namespace engine
