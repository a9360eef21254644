/*
 * Header lookup shared by requests and responses, plus the transport's out-of-line destructor.
 */
#include "app/core/httptransport.h"

namespace {

// Returns the first match, ignoring case. The pointer refers into the caller's list and holds only
// while that list is unchanged.
const std::pair<QByteArray, QByteArray> *find(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return &h;
    }
    return nullptr;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    const auto *h = find(headers, name);
    return h ? h->second : QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    // Tells a header sent with an empty value from an absent one, which header() cannot.
    return find(headers, name) != nullptr;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    const auto *h = find(headers, name);
    return h ? h->second : QByteArray();
}

HttpTransport::~HttpTransport() = default;
