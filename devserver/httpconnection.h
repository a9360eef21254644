#pragma once

#include "devserver/httpmessage.h"
#include "devserver/requestparser.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QSslSocket;

namespace devserver {

// One encrypted connection: reads requests one after the other, hands each to the handler and
// writes its answer. Keeps the connection open between requests unless the client or an error
// asks to close it; drops it when it stays idle too long.
class HttpConnection final : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    HttpConnection(QSslSocket *socket, const Handler &handler, const RequestParser::Limits &limits, int idleTimeoutMs,
                   QObject *parent = nullptr);

    // The bytes of one answer as written on the wire (HEAD answers leave the body out).
    static QByteArray serialize(const HttpResponse &response, bool head, bool close);

private:
    void readRequests();
    void respond(const HttpResponse &response, bool head, bool close);
    void closeAfterWrite();
    // Answers an error and closes: after a framing error nothing more on the connection is read.
    void refuse(int status, const QString &message);

    QSslSocket *m_socket;
    Handler m_handler;
    RequestParser m_parser;
    QByteArray m_buffer;
    QTimer m_idle;
    QTimer m_linger;
    bool m_closing = false;
    bool m_continueSent = false;
};

} // namespace devserver
