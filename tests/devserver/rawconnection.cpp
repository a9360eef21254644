/*
 * Speaks HTTP/1.1 over TLS with the exact bytes a test hands it. After open, send queues bytes
 * unchanged, and read cuts one answer at a time off the front of m_buffer, which fill tops up from
 * the socket. Bytes beyond that answer stay for the next read, so pipelined answers come out in
 * order. The waits run an event loop, which also gets queued bytes sent.
 */
#include "rawconnection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSslConfiguration>

QByteArray RawConnection::Answer::header(const QByteArray &name) const
{
    // The first match wins; a missing header gives the same empty result as an empty one.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

RawConnection::RawConnection(quint16 port, const QSslCertificate &ca)
    : m_port(port)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities, so only a server that the given certificate vouches for
    // passes the handshake.
    tls.setCaCertificates({ca});
    m_socket.setSslConfiguration(tls);
}

bool RawConnection::open(int timeoutMs)
{
    QSignalSpy encrypted(&m_socket, &QSslSocket::encrypted);
    m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
    return encrypted.count() > 0 || encrypted.wait(timeoutMs);
}

void RawConnection::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
}

bool RawConnection::fill(int timeoutMs)
{
    // Data already received is taken without waiting, even after the peer has closed.
    if (m_socket.bytesAvailable() == 0) {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        QSignalSpy ready(&m_socket, &QSslSocket::readyRead);
        if (m_socket.bytesAvailable() == 0 && !ready.wait(timeoutMs))
            return m_socket.bytesAvailable() > 0 ? (m_buffer += m_socket.readAll(), true) : false;
    }
    m_buffer += m_socket.readAll();
    return true;
}

std::optional<RawConnection::Answer> RawConnection::read(bool head, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype end = -1;
    while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
        // Each wait gets only the time left: 300 ms into a 1000 ms limit it is 700.
        if (clock.elapsed() > timeoutMs || !fill(int(timeoutMs - clock.elapsed())))
            return std::nullopt;
    }
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    Answer a;
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || statusLine[0] != "HTTP/1.1")
        return std::nullopt;
    a.status = statusLine[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        a.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    m_buffer.remove(0, end + 4);
    // Answers to HEAD and status 100 have no body, whatever length is announced; a missing header
    // counts as 0.
    const qint64 length = head || a.status == 100 ? 0 : a.header("Content-Length").toLongLong();
    while (m_buffer.size() < length) {
        if (clock.elapsed() > timeoutMs || !fill(int(timeoutMs - clock.elapsed())))
            return std::nullopt;
    }
    a.body = m_buffer.left(length);
    m_buffer.remove(0, length);
    return a;
}

bool RawConnection::waitClosed(int timeoutMs)
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    QSignalSpy closed(&m_socket, &QSslSocket::disconnected);
    const bool done = m_socket.state() == QAbstractSocket::UnconnectedState || closed.wait(timeoutMs);
    // Keeps the last bytes sent before the close, or before the timeout.
    m_buffer += m_socket.readAll();
    return done;
}
