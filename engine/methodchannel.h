#pragma once

#include "engine/binarymessenger.h"
#include "engine/standardmethodcodec.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace engine {

// The answer to one method call: success, error or not implemented, once. Copies share the
// answer; one dropped unanswered counts as not implemented.
class MethodResult
{
public:
    void success(const Value &result = Value()) const;
    void error(const QString &code, const std::optional<QString> &message = std::nullopt,
               const Value &details = Value()) const;
    void notImplemented() const;
    bool hasAnswered() const { return m_replier.hasReplied(); }

private:
    friend class MethodChannel;
    MethodResult(BinaryReplier replier, const StandardMethodCodec &codec) : m_replier(std::move(replier)), m_codec(&codec) { }
    BinaryReplier m_replier;
    const StandardMethodCodec *m_codec;
};

// A named channel of method calls, each answered once with a value or a coded error.
class MethodChannel
{
public:
    using Handler = std::function<void(const MethodCall &call, const MethodResult &result)>;
    using SuccessCallback = std::function<void(const Value &result)>;
    // Gets PlatformError, MissingPluginError or DecodingError.
    using FailureCallback = std::function<void(std::exception_ptr error)>;

    MethodChannel(QString name, BinaryMessenger &messenger,
                  const StandardMethodCodec &codec = StandardMethodCodec::instance());

    const QString &name() const { return m_name; }

    void invoke(const QString &method, const Value &arguments, SuccessCallback onSuccess,
                FailureCallback onFailure) const;
    // Resolves to the result; throws PlatformError for a coded error, MissingPluginError when no
    // handler answered or the method is not implemented, DecodingError for a malformed reply.
    QCoro::Task<Value> invoke(QString method, Value arguments = Value()) const;

    // A handler that throws PlatformError answers with that error; any other exception answers
    // the code "error" with its text. A call that cannot be decoded is answered with null and
    // never reaches the handler. A null handler removes it.
    BinaryMessenger::ConnectionId setMethodCallHandler(Handler handler) const;

private:
    QString m_name;
    BinaryMessenger *m_messenger;
    const StandardMethodCodec *m_codec;
};

} // namespace engine
