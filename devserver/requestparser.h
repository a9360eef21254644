#pragma once

#include "devserver/httpmessage.h"

#include <QString>

namespace devserver {

// Reads HTTP/1.1 requests from the bytes of one connection, strictly and within limits.
// A failure is final: the connection answers failureStatus() and closes, because after a framing
// error nobody can tell where the next request would start.
class RequestParser
{
public:
    struct Limits
    {
        qint64 maxBody = 16 * 1024 * 1024;
        qsizetype maxHead = 64 * 1024; // request line and header fields together
        int maxFields = 100;
        QString tooLargeMessage = QStringLiteral("The request is too large.");
    };

    enum class State { Incomplete, Complete, Failed };

    explicit RequestParser(const Limits &limits);

    // Takes what it can use from the front of buffer. Complete: takeRequest() holds a request and
    // the buffer may already hold the start of the next one.
    State feed(QByteArray &buffer);
    HttpRequest takeRequest();

    // The head is read, a body is announced and the client waits for "100 Continue" before sending it.
    bool waitsForContinue() const { return m_phase != Phase::Head && m_expectsContinue && m_request.body.isEmpty(); }
    bool inProgress() const { return m_phase != Phase::Head; }

    int failureStatus() const { return m_failureStatus; }
    QString failureMessage() const { return m_failureMessage; }

private:
    enum class Phase { Head, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailer };

    State fail(int status, const QString &message);
    State parseHead(const QByteArray &head);
    State bodyTooLarge();
    // Moves what it can of the fixed body or current chunk into the request; true when it is all there.
    bool takeBody(QByteArray &buffer);

    Limits m_limits;
    Phase m_phase = Phase::Head;
    HttpRequest m_request;
    qint64 m_remaining = 0; // of the fixed body or the current chunk
    qsizetype m_trailerBytes = 0;
    bool m_expectsContinue = false;
    int m_failureStatus = 0;
    QString m_failureMessage;
};

// The largest body in megabytes, the way error texts show it ("10 MB", "1.5 MB").
QString megabytes(qint64 bytes);

} // namespace devserver
