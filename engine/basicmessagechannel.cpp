/*
 * Puts typed values on top of the byte messenger: outgoing values are encoded before they are
 * sent, and incoming bytes are decoded before a handler or callback sees them. The callbacks given
 * to the messenger hold the codec pointer and a copy of the name instead of the channel, so a
 * channel object may be destroyed while replies are pending or its handler is registered.
 */
#include "engine/basicmessagechannel.h"

#include "engine/bytes.h"
#include "engine/completion.h"
#include "engine/logging.h"

namespace engine {

namespace {

// An absent message and an empty one both become an empty span, leaving their meaning to the
// codec. The span borrows the bytes, so it must not outlive the message.
std::span<const uint8_t> bytesOf(const Message &message)
{
    return message ? std::span<const uint8_t>(*message) : std::span<const uint8_t>();
}

} // namespace

void BasicMessageChannel::Reply::operator()(const Value &reply) const
{
    try {
        // Encoding comes before the reply is marked as given, so when it throws, the null answer
        // below still goes through and the sender is not left waiting.
        m_replier.reply(m_codec->encodeMessage(reply));
    } catch (const EncodingError &e) {
        qCWarning(lcChannel) << "cannot encode a reply:" << e.what();
        m_replier.reply(std::nullopt);
    }
}

BasicMessageChannel::BasicMessageChannel(QString name, BinaryMessenger &messenger, const MessageCodec &codec)
    : m_name(std::move(name))
    , m_messenger(&messenger)
    , m_codec(&codec)
{
}

void BasicMessageChannel::send(const Value &message, ReplyCallback onReply, FailureCallback onFailure) const
{
    // An EncodingError here goes straight to the caller, before anything is sent; onFailure is
    // only for replies that cannot be decoded.
    Message encoded = m_codec->encodeMessage(message);
    if (!onReply && !onFailure) {
        m_messenger->send(m_name, std::move(encoded));
        return;
    }
    m_messenger->send(m_name, std::move(encoded),
                      [codec = m_codec, name = m_name, onReply = std::move(onReply),
                       onFailure = std::move(onFailure)](const Message &reply) {
                          Value decoded;
                          try {
                              decoded = codec->decodeMessage(bytesOf(reply));
                          } catch (const DecodingError &e) {
                              qCWarning(lcChannel) << "malformed reply on" << name << ":" << e.what();
                              if (onFailure)
                                  onFailure(std::current_exception());
                              return;
                          }
                          if (onReply)
                              onReply(decoded);
                      });
}

// The message is taken by value because a coroutine can outlive a reference argument. An
// EncodingError from send() is thrown inside the coroutine and so surfaces when the task is
// awaited.
QCoro::Task<Value> BasicMessageChannel::request(Value message) const
{
    Completion<Value> done;
    send(message, [done](const Value &reply) { done.resolve(reply); },
         [done](std::exception_ptr error) { done.fail(error); });
    co_return co_await done;
}

BinaryMessenger::ConnectionId BasicMessageChannel::setMessageHandler(Handler handler) const
{
    // An empty handler must be passed on as empty. Wrapped in the lambda below it would register
    // as a real handler and fail on the first message.
    if (!handler)
        return m_messenger->setMessageHandler(m_name, {});
    return m_messenger->setMessageHandler(
        m_name, [codec = m_codec, name = m_name, handler = std::move(handler)](const Message &message,
                                                                                const BinaryReplier &replier) {
            Value decoded;
            try {
                decoded = codec->decodeMessage(bytesOf(message));
            } catch (const DecodingError &e) {
                qCWarning(lcChannel) << "malformed message on" << name << ":" << e.what();
                replier.reply(std::nullopt);
                return;
            }
            // Reply holds its own copy of the replier, so a handler may copy it and answer after
            // returning.
            handler(decoded, Reply(replier, *codec));
        });
}

} // namespace engine
