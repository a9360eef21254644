/*
 * Turns method calls into messages and replies back into results. The callback form of invoke()
 * encodes a call, sends it and sorts the reply into success or failure; the coroutine form wraps
 * that path in a Completion. On the receiving side, setMethodCallHandler() decodes each message
 * and gives the handler a MethodResult that answers through the replier. The lambdas capture the
 * codec's pointer and not the channel, so the channel may go away before a reply, but the codec
 * must not.
 */
#include "engine/methodchannel.h"

#include "engine/channelerrors.h"
#include "engine/completion.h"
#include "engine/logging.h"

namespace engine {

void MethodResult::success(const Value &result) const
{
    try {
        // Encoding comes before reply(), so when it throws the answer slot is still free for the
        // error.
        m_replier.reply(m_codec->encodeSuccessEnvelope(result));
    } catch (const EncodingError &e) {
        error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
}

void MethodResult::error(const QString &code, const std::optional<QString> &message, const Value &details) const
{
    try {
        m_replier.reply(m_codec->encodeErrorEnvelope(code, message, details));
    } catch (const EncodingError &e) {
        qCWarning(lcChannel) << "cannot encode error details:" << e.what();
        // Tried again with null details, so that the caller still gets the code and message.
        m_replier.reply(m_codec->encodeErrorEnvelope(code, message, Value()));
    }
}

void MethodResult::notImplemented() const
{
    // The same null reply as from a channel without a handler, so invoke() reports
    // MissingPluginError for both.
    m_replier.reply(std::nullopt);
}

MethodChannel::MethodChannel(QString name, BinaryMessenger &messenger, const StandardMethodCodec &codec)
    : m_name(std::move(name))
    , m_messenger(&messenger)
    , m_codec(&codec)
{
}

void MethodChannel::invoke(const QString &method, const Value &arguments, SuccessCallback onSuccess,
                           FailureCallback onFailure) const
{
    std::vector<uint8_t> call;
    try {
        call = m_codec->encodeMethodCall(MethodCall{method, arguments});
    } catch (const EncodingError &) {
        // Reported like every other failure: later, never from inside invoke().
        QMetaObject::invokeMethod(
            m_messenger, [onFailure, error = std::current_exception()] { if (onFailure) onFailure(error); },
            Qt::QueuedConnection);
        return;
    }
    m_messenger->send(
        m_name, std::move(call),
        [codec = m_codec, name = m_name, method, onSuccess = std::move(onSuccess),
         onFailure = std::move(onFailure)](const Message &reply) {
            Value result;
            try {
                if (!reply || reply->empty()) {
                    throw MissingPluginError(QStringLiteral("No implementation found for method ") % method
                                             % QStringLiteral(" on channel ") % name);
                }
                result = codec->decodeEnvelope(*reply);
            } catch (...) {
                if (onFailure)
                    onFailure(std::current_exception());
                return;
            }
            // Runs outside the try block, so an exception thrown by onSuccess is not handed to
            // onFailure as if the call had failed.
            if (onSuccess)
                onSuccess(result);
        });
}

QCoro::Task<Value> MethodChannel::invoke(QString method, Value arguments) const
{
    // Both callbacks hold copies of done, which share one outcome; whichever runs resumes this
    // coroutine from the event loop. An EncodingError also arrives this way.
    Completion<Value> done;
    invoke(method, arguments, [done](const Value &result) { done.resolve(result); },
           [done](std::exception_ptr error) { done.fail(error); });
    co_return co_await done;
}

BinaryMessenger::ConnectionId MethodChannel::setMethodCallHandler(Handler handler) const
{
    // Wrapped in the lambda below, a null handler would look like a real one to the messenger, so
    // the removal is passed on as such.
    if (!handler)
        return m_messenger->setMessageHandler(m_name, {});
    return m_messenger->setMessageHandler(
        m_name, [codec = m_codec, name = m_name, handler = std::move(handler)](const Message &message,
                                                                                const BinaryReplier &replier) {
            MethodCall call;
            try {
                call = codec->decodeMethodCall(message ? std::span<const uint8_t>(*message)
                                                       : std::span<const uint8_t>());
            } catch (const DecodingError &e) {
                qCWarning(lcChannel) << "malformed method call on" << name << ":" << e.what();
                replier.reply(std::nullopt);
                return;
            }
            // Shares the answer slot with the handler's copies: a handler may keep one and answer
            // later, and if it answered before throwing, the error sent below is ignored.
            const MethodResult result(replier, *codec);
            try {
                handler(call, result);
            } catch (const PlatformError &e) {
                result.error(e.code(), e.message(), e.details());
            } catch (const std::exception &e) {
                qCWarning(lcChannel) << "method" << call.method << "on" << name << "failed:" << e.what();
                result.error(QStringLiteral("error"), QString::fromUtf8(e.what()));
            }
        });
}

} // namespace engine
