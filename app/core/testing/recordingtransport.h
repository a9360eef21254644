#pragma once

#include "app/core/httptransport.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <variant>

// What held requests wait on: release() opens it on the next turn of the event loop. (A signal of
// our own: QTimer::timeout carries a private tag that the coroutine connection binds to null.)
class TransportGate final : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Test double: records every request and answers from a queue of canned replies (or a
// handler). With nothing queued it answers 200 with an empty body.

class RecordingTransport final : public HttpTransport
{
public:
    RecordingTransport();
    ~RecordingTransport() override;
    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    void enqueue(int status, const QByteArray &body,
                 const QByteArray &contentType = QByteArrayLiteral("application/json"));
    void enqueue(HttpResponse response);
    void enqueueTransportFailure(const QString &message);
    void setHandler(std::function<HttpResponse(const HttpRequest &)> handler);
    // While held, requests are recorded but stay in flight until release().
    void hold();
    void release();

    const QList<HttpRequest> &requests() const { return m_requests; }
    const HttpRequest &lastRequest() const { return m_requests.constLast(); }
    void clear();

private:
    QList<HttpRequest> m_requests;
    std::deque<std::variant<HttpResponse, QString>> m_queue;
    std::function<HttpResponse(const HttpRequest &)> m_handler;
    std::unique_ptr<TransportGate> m_gate;
    bool m_held = false;
};
