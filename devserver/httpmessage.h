#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace devserver {

// One request as read off the wire: the request line split up, the header fields in the order
// they came and the whole body. Header names keep their spelling; look them up with header().
struct HttpRequest
{
    QByteArray method;
    QByteArray target;   // origin form: path and query, still percent-encoded
    int minorVersion = 1; // HTTP/1.minorVersion
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first field of that name (names compare case-insensitively), or null.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
    QByteArray path() const
    {
        const qsizetype q = target.indexOf('?');
        return q < 0 ? target : target.left(q);
    }
    QByteArray query() const
    {
        const qsizetype q = target.indexOf('?');
        return q < 0 ? QByteArray() : target.mid(q + 1);
    }
};

// One answer; the connection adds Date, Content-Length and Connection when it writes it.
struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

} // namespace devserver
