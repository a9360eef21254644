#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback HTTP server that serves tiles for the loader tests. The first path segment says
// how to answer: /ok/... a 256x256 PNG of one colour that may be cached, /404/... and /500/...
// those statuses, /garbage/... a 200 that is not an image, /hold/... nothing until release().
class TileServer : public QObject
{
    Q_OBJECT

public:
    TileServer();

    quint16 port() const { return m_server.serverPort(); }
    int requestsFor(const QByteArray &path) const { return m_requests.value(path); }
    int totalRequests() const;
    int held() const { return int(m_held.size()); }
    int mostAtOnce() const { return m_mostAtOnce; }
    // Answers every held request with a tile.
    void release();

    static QColor tileColour() { return QColor(0xff, 0x00, 0xff); }

Q_SIGNALS:
    void requestArrived(const QByteArray &path);

private:
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &path);

    QTcpServer m_server;
    QHash<QByteArray, int> m_requests;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_open = 0;
    int m_mostAtOnce = 0;
};
