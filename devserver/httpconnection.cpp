/*
 * Runs the HTTP exchange on one socket, driven by Qt signals and timers. Arriving bytes collect in
 * m_buffer, readRequests() feeds them to the parser, and each complete request goes through the
 * handler to respond() before the next is taken, so answers leave in request order. Parse failures
 * and stalled requests go to refuse(), which answers and then lingers, while an ordinary end goes
 * straight to closeAfterWrite(). Both set m_closing, after which incoming bytes are read only to
 * be dropped. The object deletes itself, and its socket with it, once the socket has disconnected.
 */
#include "devserver/httpconnection.h"

#include <QDateTime>
#include <QLocale>
#include <QSslSocket>

namespace devserver {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

// The quiet time restarts whenever more bytes arrive; the maximum counts from the refusal, so a
// client that keeps sending is still cut off.
constexpr int lingerQuietMs = 500;
constexpr int lingerMaxMs = 5000;

QByteArray httpDate()
{
    // The C locale keeps day and month names English whatever the system language, as HTTP dates
    // require.
    return QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

bool hasToken(const QByteArray &list, const char *token)
{
    // Compares whole list entries: "keep-alive, Close" contains close, "closed" does not.
    for (const QByteArray &part : list.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HttpResponse errorResponse(int status, const QString &message)
{
    // Backslashes go first; the other way round, those added before the quotes would be doubled
    // again.
    const QByteArray escaped = message.toUtf8().replace('\\', "\\\\").replace('"', "\\\"");
    return {status, {{"Content-Type", "application/json"}}, "{\"error\":\"" + escaped + "\"}"};
}

} // namespace

HttpConnection::HttpConnection(QSslSocket *socket, const Handler &handler, const RequestParser::Limits &limits,
                               int idleTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(handler)
    , m_parser(limits)
{
    // As a child, the socket is deleted together with this object.
    socket->setParent(this);
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // A request that stalls half-way is answered; an idle keep-alive connection just ends.
        if (m_parser.inProgress() || !m_buffer.isEmpty())
            refuse(408, QStringLiteral("The request took too long to arrive."));
        else
            closeAfterWrite();
    });
    connect(socket, &QSslSocket::readyRead, this, &HttpConnection::readRequests);
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    // An error that leaves the socket connected does not end the connection.
    connect(socket, &QSslSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
    });
    m_idle.start();
    // Bytes that arrived before readyRead was connected would not be announced again, so they are
    // picked up here. The handler can therefore run before the constructor returns.
    readRequests();
}

QByteArray HttpConnection::serialize(const HttpResponse &response, bool head, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    out += "Date: " + httpDate() + "\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    // Counts the body even when head leaves it out: a HEAD answer states the length that GET would
    // send.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!head)
        out += response.body;
    return out;
}

void HttpConnection::respond(const HttpResponse &response, bool head, bool close)
{
    m_socket->write(serialize(response, head, close));
    if (close)
        closeAfterWrite();
}

void HttpConnection::refuse(int status, const QString &message)
{
    m_socket->write(serialize(errorResponse(status, message), false, true));
    // The client may still be sending what was refused. Closing on unread bytes resets the
    // connection, and the reset can overtake the answer; so whatever still comes is read and
    // dropped until the client stops or lingering has lasted long enough.
    m_closing = true;
    m_buffer.clear();
    m_idle.stop();
    connect(&m_linger, &QTimer::timeout, this, &HttpConnection::closeAfterWrite);
    m_linger.setSingleShot(true);
    m_linger.start(lingerQuietMs);
    QTimer::singleShot(lingerMaxMs, this, &HttpConnection::closeAfterWrite);
}

void HttpConnection::closeAfterWrite()
{
    // The linger timers can call this again while the socket is still flushing; the first call has
    // already arranged everything.
    if (m_socket->state() == QAbstractSocket::ClosingState)
        return;
    m_linger.stop();
    m_closing = true;
    m_idle.stop();
    m_buffer.clear();
    // Closes once the answer is flushed; whatever the client still sends is dropped. A client that
    // never reads its answer does not keep the connection forever.
    m_socket->disconnectFromHost();
    // With this object as context, the timer is dropped if the connection is deleted earlier.
    QTimer::singleShot(10000, this, [this] { m_socket->abort(); deleteLater(); });
}

void HttpConnection::readRequests()
{
    if (m_closing) {
        m_socket->readAll();
        if (m_linger.isActive())
            m_linger.start(lingerQuietMs);
        return;
    }
    m_buffer += m_socket->readAll();
    // New bytes restart the idle time, so it measures silence rather than the length of a whole
    // request.
    if (!m_buffer.isEmpty())
        m_idle.start();
    // One read can bring several requests, and no further readyRead is due for bytes already
    // buffered, so the loop goes on until the parser needs more, fails, or the connection is
    // closing.
    while (!m_closing) {
        const RequestParser::State state = m_parser.feed(m_buffer);
        if (state == RequestParser::State::Failed) {
            refuse(m_parser.failureStatus(), m_parser.failureMessage());
            return;
        }
        if (state == RequestParser::State::Incomplete) {
            // A body arriving in pieces passes here once per piece; the flag limits the interim
            // answer to one per request.
            if (m_parser.waitsForContinue() && !m_continueSent) {
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                m_continueSent = true;
            }
            return;
        }
        m_continueSent = false;
        const HttpRequest request = m_parser.takeRequest();
        // HTTP/1.0 requests end the connection whatever their Connection field says.
        const bool close = request.minorVersion == 0 || hasToken(request.header("Connection"), "close");
        respond(m_handler(request), request.method == "HEAD", close);
        // The handler runs inside this call, so the idle time starts afresh after it and does not
        // include its work.
        m_idle.start();
    }
}

} // namespace devserver
