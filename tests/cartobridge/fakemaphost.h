/*
 * Answers the map's host calls inside the test process and keeps a log of them, so a test can
 * check what was sent and steer what comes back. Creating a view through the factory makes the
 * host register one handler per host method under that view's id. Each incoming message is logged
 * first, then answered with a failure, kept back or answered with success, and last announced by a
 * signal. A test therefore fills the failures or held set before the call it wants to affect.
 */
#pragma once

// A stand-in for the native side of the map bridge: a platform view factory whose views answer
// the host channels of their id, recording every call.
#include "cartobridge/messages/bridgecodec.h"
#include "cartobridge/messages/channelnames.h"
#include "engine/basicmessagechannel.h"
#include "engine/binarymessenger.h"
#include "engine/platformviewfactory.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace testing {

class FakeMapHost final : public QObject
{
    Q_OBJECT

public:
    struct Call {
        int64_t viewId;
        QString method;
        engine::Value message;
    };

    explicit FakeMapHost(engine::BinaryMessenger &messenger) : m_messenger(messenger) { }

    std::vector<Call> calls;
    // Methods answered only when release() is called.
    QSet<QString> held;
    // Methods answered with [code, message, null].
    QHash<QString, std::pair<QString, QString>> failures;

    QStringList methods() const
    {
        QStringList names;
        for (const Call &call : calls)
            names << call.method;
        return names;
    }

    // Searches from the newest call back and gives null if the method was never called. The
    // pointer leads into calls, so the next recorded call can invalidate it.
    const Call *last(const QString &method) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->method == method)
                return &*it;
        }
        return nullptr;
    }

    // Answers every held call with [null].
    void release()
    {
        // Clearing held first means a call made from inside one of these replies is no longer kept
        // back. The replies are moved out before the loop, so m_pending is already empty if a
        // reply leads to another call.
        held.clear();
        auto pending = std::exchange(m_pending, {});
        for (const auto &reply : pending)
            reply(engine::Value::list({engine::Value()}));
    }

    void serve(int64_t viewId)
    {
        const std::string suffix = std::to_string(viewId);
        for (const std::string_view method : cartobridge::hostMethodNames) {
            const engine::BasicMessageChannel channel(
                QString::fromStdString(cartobridge::hostApiChannelName(method, suffix)),
                m_messenger, codec());
            const QString name = QString::fromLatin1(method.data(), qsizetype(method.size()));
            channel.setMessageHandler([this, viewId, name](const engine::Value &message,
                                                           const engine::BasicMessageChannel::Reply &reply) {
                calls.push_back({viewId, name, message});
                // Failures win over held: a method in both gets its error at once.
                if (const auto failure = failures.constFind(name); failure != failures.cend()) {
                    reply(engine::Value::list({engine::Value(failure->first.toStdString()),
                                               engine::Value(failure->second.toStdString()),
                                               engine::Value()}));
                } else if (held.contains(name)) {
                    m_pending.push_back(reply);
                } else {
                    reply(engine::Value::list({engine::Value()}));
                }
                // Comes after the reply, so a listener finds the call logged and, unless held,
                // already answered.
                Q_EMIT called(name);
            });
        }
    }

    static const cartobridge::BridgeCodec &codec()
    {
        static const cartobridge::BridgeCodec native(cartobridge::BridgeSide::native);
        return native;
    }

Q_SIGNALS:
    void called(const QString &method);

private:
    engine::BinaryMessenger &m_messenger;
    std::vector<engine::BasicMessageChannel::Reply> m_pending;
};

// Makes a plain widget per view and lets the fake host serve its channels.
class FakeMapViewFactory final : public engine::PlatformViewFactory
{
public:
    explicit FakeMapViewFactory(FakeMapHost &host) : m_host(host) { }

    QWidget *create(int64_t viewId, const engine::Value &) override
    {
        // The handlers are in place before the caller gets the widget and can send to it.
        m_host.serve(viewId);
        return new QWidget();
    }

private:
    FakeMapHost &m_host;
};

} // namespace testing
