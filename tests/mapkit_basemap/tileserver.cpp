/*
 * Answers tile requests over plain HTTP and counts them. Bytes gather per socket until a header is
 * complete; the request is then counted, announced and either answered at once or held until
 * release().
 */
#include "tileserver.h"

#include <QBuffer>
#include <QImage>

TileServer::TileServer()
{
    // No port is given, so the system picks a free one.
    m_server.listen(QHostAddress::Any);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

int TileServer::totalRequests() const
{
    int total = 0;
    for (const int n : m_requests)
        total += n;
    return total;
}

void TileServer::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // The header may arrive in pieces; what has come so far stays buffered.
    if (end < 0)
        return;
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    buffer.remove(0, end + 4);
    const QByteArray path = requestLine.split(' ').value(1);
    m_requests[path]++;
    // Raised before answering, so the peak includes this request.
    ++m_open;
    m_mostAtOnce = std::max(m_mostAtOnce, m_open);
    Q_EMIT requestArrived(path);
    if (path.startsWith("/hold/"))
        m_held.append({socket, path});
    else
        answer(socket, path);
}

void TileServer::answer(QTcpSocket *socket, const QByteArray &path)
{
    // Lowered even if the client has gone, or the open count would never return to zero.
    --m_open;
    if (!socket)
        return;
    QByteArray status = "200 OK";
    QByteArray body;
    if (path.startsWith("/404/")) {
        status = "404 Not Found";
        body = "missing";
    } else if (path.startsWith("/500/")) {
        status = "500 Internal Server Error";
        body = "broken";
    } else if (path.startsWith("/garbage/")) {
        body = "this is not a picture";
    } else {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(tileColour());
        QBuffer buffer(&body);
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "PNG");
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nCache-Control: max-age=86400\r\n"
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

void TileServer::release()
{
    // The list is copied and cleared first, so held() is already 0 while the answers go out.
    const auto held = m_held;
    m_held.clear();
    for (const auto &[socket, path] : held)
        answer(socket, path);
}
