#pragma once

#include "engine/binarymessenger.h"
#include "engine/messagecodec.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace engine {

// A named channel that sends values encoded by a message codec and gets one value back.
// NOTE: the codec is held by reference; codecs are stateless constants that outlive every
// channel and every pending reply.
class BasicMessageChannel
{
public:
    // Answers one message, at most once; an unanswered reply answers null when dropped.
    class Reply
    {
    public:
        void operator()(const Value &reply) const;

    private:
        friend class BasicMessageChannel;
        Reply(BinaryReplier replier, const MessageCodec &codec) : m_replier(std::move(replier)), m_codec(&codec) { }
        BinaryReplier m_replier;
        const MessageCodec *m_codec;
    };

    using Handler = std::function<void(const Value &message, const Reply &reply)>;
    using ReplyCallback = std::function<void(const Value &reply)>;
    using FailureCallback = std::function<void(std::exception_ptr error)>;

    BasicMessageChannel(QString name, BinaryMessenger &messenger, const MessageCodec &codec);

    const QString &name() const { return m_name; }

    // onReply gets the decoded reply (null when nobody answered); a reply that cannot be
    // decoded goes to onFailure instead.
    void send(const Value &message, ReplyCallback onReply = {}, FailureCallback onFailure = {}) const;
    // The same as a task: resolves to the reply, throws DecodingError for a malformed reply.
    QCoro::Task<Value> request(Value message) const;

    // A message that cannot be decoded is answered with null and never reaches the handler.
    // A null handler removes the channel's handler. Returns the messenger's connection id.
    BinaryMessenger::ConnectionId setMessageHandler(Handler handler) const;

private:
    QString m_name;
    BinaryMessenger *m_messenger;
    const MessageCodec *m_codec;
};

} // namespace engine
