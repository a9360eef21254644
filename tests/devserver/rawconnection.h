#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslSocket>

#include <optional>

// One TLS connection to the development server that writes hand-made bytes and reads the answers
// itself, so tests see exactly what is on the wire.
class RawConnection
{
public:
    struct Answer
    {
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    RawConnection(quint16 port, const QSslCertificate &ca);

    // Connects and finishes the handshake; false when either fails within timeoutMs.
    bool open(int timeoutMs = 10000);
    void send(const QByteArray &bytes);
    // Reads one answer; a HEAD answer has no body whatever its Content-Length says.
    std::optional<Answer> read(bool head = false, int timeoutMs = 10000);
    // Waits until the server has closed the connection.
    bool waitClosed(int timeoutMs = 10000);
    // What arrived beyond the answers read so far.
    QByteArray unread() const { return m_buffer; }
    QSslSocket &socket() { return m_socket; }

private:
    bool fill(int timeoutMs);

    quint16 m_port;
    QSslSocket m_socket;
    QByteArray m_buffer;
};
