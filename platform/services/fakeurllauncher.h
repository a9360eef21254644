#pragma once

#include "platform/services/urllauncher.h"

#include <QList>
#include <QObject>

namespace platform {

// A URL launcher for tests: answers the can-open test as told and records what it launched.
class FakeUrlLauncher final : public QObject, public UrlLauncher
{
    Q_OBJECT
    Q_INTERFACES(platform::UrlLauncher)

public:
    explicit FakeUrlLauncher(QObject *parent = nullptr) : QObject(parent) { }

    bool canLaunch(const QUrl &url) override
    {
        m_asked.append(url);
        return m_available;
    }
    bool launch(const QUrl &url) override
    {
        m_launched.append(url);
        return m_available;
    }

    void setAvailable(bool available) { m_available = available; }
    const QList<QUrl> &asked() const { return m_asked; }
    const QList<QUrl> &launched() const { return m_launched; }

private:
    bool m_available = false;
    QList<QUrl> m_asked;
    QList<QUrl> m_launched;
};

} // namespace platform
