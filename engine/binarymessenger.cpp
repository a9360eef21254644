/*
 * Routes byte messages by channel name to handlers and brings one answer back, with both legs
 * posted to the messenger's event loop. send() queues deliver(), which runs the handler with a
 * replier; the answer then goes through postReply() to the sender's callback. Neither the handler
 * nor the callback therefore runs inside the sender's own call.
 */
#include "engine/binarymessenger.h"

#include "engine/logging.h"

#include <QPointer>
#include <QThread>

#include <exception>

namespace engine {

// Shared by the copies of one replier. When the last copy goes without an answer, the destructor
// delivers null, so a handler that forgets to reply does not leave the sender waiting.
struct BinaryReplier::State {
    std::function<void(Message)> deliver;
    bool answered = false;

    ~State()
    {
        if (!answered && deliver)
            deliver(std::nullopt);
    }
};

void BinaryReplier::reply(Message message) const
{
    if (!m_state)
        return;
    if (m_state->answered) {
        qCWarning(lcChannel) << "a message was answered more than once; the extra answer is dropped";
        return;
    }
    // Set before delivering, so that neither a nested reply nor the destructor can deliver a
    // second time.
    m_state->answered = true;
    m_state->deliver(std::move(message));
}

bool BinaryReplier::hasReplied() const
{
    return m_state && m_state->answered;
}

BinaryMessenger::BinaryMessenger(QObject *parent)
    : QObject(parent)
{
}

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::send(const QString &channel, Message message, ReplyCallback onReply)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Queued even on the same thread, so send() returns before the handler runs. With this as the
    // context object, Qt drops the call if the messenger is destroyed first. The handler is looked
    // up on delivery, so one registered after send() can still get the message.
    QMetaObject::invokeMethod(
        this,
        [this, channel, message = std::move(message), onReply = std::move(onReply)]() mutable {
            deliver(channel, message, std::move(onReply));
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const QString &channel, const Message &message, ReplyCallback onReply)
{
    // Hold the registration itself, so a handler that removes or replaces itself keeps running.
    const std::shared_ptr<const Registration> registration = m_handlers.value(channel);
    if (!registration) {
        qCDebug(lcChannel) << "no handler on" << channel;
        postReply(std::move(onReply), std::nullopt);
        return;
    }

    auto state = std::make_shared<BinaryReplier::State>();
    // A replier may outlive the messenger. The QPointer is then null and the late answer is
    // dropped.
    state->deliver = [self = QPointer<BinaryMessenger>(this), onReply = std::move(onReply)](Message reply) {
        if (self)
            self->postReply(onReply, std::move(reply));
    };
    const BinaryReplier replier(std::move(state));
    // An exception stops here and does not reach the event loop. If the handler kept no copy of
    // the replier and gave no answer, the sender gets null once this function ends.
    try {
        registration->handler(message, replier);
    } catch (const std::exception &e) {
        qCWarning(lcChannel) << "handler of" << channel << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcChannel) << "handler of" << channel << "failed";
    }
}

void BinaryMessenger::postReply(ReplyCallback onReply, Message reply)
{
    if (!onReply)
        return;
    QMetaObject::invokeMethod(
        this,
        [onReply = std::move(onReply), reply = std::move(reply)]() {
            try {
                onReply(reply);
            } catch (const std::exception &e) {
                qCWarning(lcChannel) << "reply callback failed:" << e.what();
            }
        },
        Qt::QueuedConnection);
}

// Each call takes a new id, removals included, so an id is never shared by two registrations.
BinaryMessenger::ConnectionId BinaryMessenger::setMessageHandler(const QString &channel, Handler handler)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const ConnectionId id = ++m_lastId;
    if (handler)
        m_handlers.insert(channel, std::make_shared<const Registration>(Registration{id, std::move(handler)}));
    else
        m_handlers.remove(channel);
    return id;
}

// Searches by id and not by channel: if registration 1 was replaced by 2 on the same channel,
// cleaning up 1 finds nothing and leaves 2 in place.
void BinaryMessenger::cleanUpConnection(ConnectionId id)
{
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
        if ((*it)->id == id) {
            m_handlers.erase(it);
            return;
        }
    }
}

bool BinaryMessenger::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

} // namespace engine
