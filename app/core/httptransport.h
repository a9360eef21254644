#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <utility>

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One HTTP exchange as the REST client sees it.
struct HttpRequest
{
    QByteArray method; // "GET", "POST", "PUT", "DELETE"
    QUrl url;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
};

struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

// Sends requests; the REST client owns one for its whole life. A request that gets no HTTP
// answer fails with TransportError.
class HttpTransport
{
public:
    virtual ~HttpTransport();
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
};
