#pragma once

#include "engine/messagecodec.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class BinaryMessenger;

// The answer slot handed to a message handler. Copies share one slot: the first reply()
// counts, later ones are ignored; when the last copy goes away unanswered, the sender gets a
// null reply, so no caller waits forever on a forgotten reply.
class BinaryReplier
{
public:
    void reply(Message message) const;
    bool hasReplied() const;

private:
    friend class BinaryMessenger;
    struct State;
    explicit BinaryReplier(std::shared_ptr<State> state) : m_state(std::move(state)) { }
    std::shared_ptr<State> m_state;
};

// Carries encoded messages between named channels of the engine's two sides (one per engine,
// main thread only). Every reply arrives later from the event loop, never inside send().
class BinaryMessenger final : public QObject
{
    Q_OBJECT

public:
    using ConnectionId = int64_t;
    using ReplyCallback = std::function<void(const Message &reply)>;
    using Handler = std::function<void(const Message &message, const BinaryReplier &replier)>;

    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    // Delivers the message to the channel's handler on a later turn of the event loop. With no
    // handler at that moment the reply is null.
    void send(const QString &channel, Message message, ReplyCallback onReply = {});

    // Replaces the channel's handler (a null handler removes it) and returns a fresh id for
    // this registration, counting up from 1.
    ConnectionId setMessageHandler(const QString &channel, Handler handler);

    // Removes a handler only while the registration with this id is still the current one, so
    // a stale id never removes a handler installed after it.
    void cleanUpConnection(ConnectionId id);

    bool hasHandler(const QString &channel) const;

private:
    struct Registration {
        ConnectionId id;
        Handler handler;
    };

    void deliver(const QString &channel, const Message &message, ReplyCallback onReply);
    void postReply(ReplyCallback onReply, Message reply);

    QHash<QString, std::shared_ptr<const Registration>> m_handlers;
    ConnectionId m_lastId = 0;
};

} // namespace engine
