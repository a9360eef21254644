/*
 * Answers requests in tests without a network. send() records the request, waits at the gate while
 * held, and then takes the first source that has an answer: the queue, the handler, or a plain
 * 200.
 */
#include "app/core/testing/recordingtransport.h"

#include "app/core/apifailure.h"

#include <QCoro/QCoroSignal>

RecordingTransport::RecordingTransport()
    : m_gate(std::make_unique<TransportGate>())
{
}

RecordingTransport::~RecordingTransport() = default;

QCoro::Task<HttpResponse> RecordingTransport::send(HttpRequest request)
{
    // Recorded before any wait or failure, so a test can inspect a request that is still in
    // flight.
    m_requests.append(request);
    if (m_held)
        co_await qCoro(m_gate.get(), &TransportGate::opened);
    // The queue is read only after the wait, so replies queued while a request is held can still
    // answer it.
    if (!m_queue.empty()) {
        auto next = std::move(m_queue.front());
        m_queue.pop_front();
        if (const auto *failure = std::get_if<QString>(&next))
            throw TransportError(*failure);
        co_return std::get<HttpResponse>(std::move(next));
    }
    if (m_handler)
        co_return m_handler(request);
    co_return HttpResponse{200, {}, {}};
}

void RecordingTransport::enqueue(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse r;
    r.status = status;
    if (!contentType.isEmpty())
        r.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    r.body = body;
    m_queue.emplace_back(std::move(r));
}

void RecordingTransport::enqueue(HttpResponse response)
{
    m_queue.emplace_back(std::move(response));
}

void RecordingTransport::enqueueTransportFailure(const QString &message)
{
    m_queue.emplace_back(message);
}

void RecordingTransport::setHandler(std::function<HttpResponse(const HttpRequest &)> handler)
{
    m_handler = std::move(handler);
}

void RecordingTransport::clear()
{
    // The handler and the held state are left as they are.
    m_requests.clear();
    m_queue.clear();
}

void RecordingTransport::hold()
{
    m_held = true;
}

void RecordingTransport::release()
{
    // The flag drops at once but the signal is queued, so a request sent in between can overtake
    // the held ones.
    m_held = false;
    QMetaObject::invokeMethod(m_gate.get(), &TransportGate::opened, Qt::QueuedConnection);
}
