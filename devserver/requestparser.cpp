/*
 * Turns the bytes of one connection into requests, however the bytes are cut up. feed() runs a
 * state machine: parseHead() checks the head and picks the way the body is framed, takeBody()
 * moves body bytes, and the last phase leads back to Head. Phase and counters are members, so a
 * call can stop at any byte and the next one goes on from there. After Complete the caller must
 * call takeRequest() before feeding again, or the next head would be added to the old request.
 */
#include "devserver/requestparser.h"

#include <QLocale>

namespace devserver {

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

bool isTokenChar(char c)
{
    // RFC 9110 tchar.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

bool isDigits(QByteArrayView s)
{
    // Without this a Content-Length with no value would pass as a number.
    if (s.isEmpty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Needed beside toLongLong() with base 16, which also takes a sign or a 0x prefix, as in "+5" or
// "0x1f".
bool isHexDigits(const QByteArray &s)
{
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return !s.isEmpty();
}

// A header value may hold visible characters, spaces and tabs; no control characters.
bool isFieldValue(QByteArrayView s)
{
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

// The request target in origin form: a path from the root and an optional query, no fragment.
bool isOriginForm(QByteArrayView s)
{
    if (!s.startsWith('/'))
        return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || c == '#')
            return false;
    }
    return true;
}

} // namespace

QString megabytes(qint64 bytes)
{
    // Four significant digits without trailing zeros: 1572864 bytes give "1.5 MB". The C locale
    // keeps the decimal point whatever the user's settings are.
    const double mb = double(bytes) / (1024.0 * 1024.0);
    return QLocale::c().toString(mb, 'g', 4) + QStringLiteral(" MB");
}

RequestParser::RequestParser(const Limits &limits)
    : m_limits(limits)
{
}

// Records the answer for the connection and returns Failed, so that callers can write "return
// fail(...)". Phase and buffer stay as they are.
RequestParser::State RequestParser::fail(int status, const QString &message)
{
    m_failureStatus = status;
    m_failureMessage = message;
    return State::Failed;
}

RequestParser::State RequestParser::bodyTooLarge()
{
    return fail(413, m_limits.tooLargeMessage);
}

HttpRequest RequestParser::takeRequest()
{
    HttpRequest done = std::move(m_request);
    // A moved-from request has no defined content, so a fresh one takes its place. The counters
    // start over too: old trailer bytes would count against the next request's limit, and an old
    // Expect would make waitsForContinue() true for it.
    m_request = HttpRequest();
    m_phase = Phase::Head;
    m_expectsContinue = false;
    m_remaining = 0;
    m_trailerBytes = 0;
    return done;
}

RequestParser::State RequestParser::parseHead(const QByteArray &head)
{
    // The head still has the CRLF of its last line but not the empty line, so "GET /
    // HTTP/1.1\r\nHost: a\r\n" splits into three pieces, the last one empty.
    QList<QByteArray> lines = head.split('\n');
    lines.removeLast(); // what follows the last line's end
    // Every line ends in CRLF; split() left the CR at the end of each.
    QList<QByteArray> fields;
    for (const QByteArray &line : lines) {
        if (!line.endsWith('\r'))
            return fail(400, QStringLiteral("Lines of the request must end in CRLF."));
        fields.append(line.chopped(1));
    }
    const QByteArray requestLine = fields.takeFirst();
    // Splitting at every single space makes two spaces in a row yield an empty fourth part, which
    // the count below refuses.
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !isOriginForm(parts[1]))
        return fail(400, QStringLiteral("The request line is malformed."));
    const QByteArray &version = parts[2];
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' || !isDigits(version.mid(5, 1))
        || !isDigits(version.mid(7, 1)))
        return fail(400, QStringLiteral("The request line is malformed."));
    // A well-formed version that is not served, such as HTTP/2.0, gets 505, while text that is no
    // version at all got 400 above.
    if (version[5] != '1' || (version[7] != '0' && version[7] != '1'))
        return fail(505, QStringLiteral("Only HTTP/1.1 and HTTP/1.0 are supported."));
    m_request.method = parts[0];
    m_request.target = parts[1];
    m_request.minorVersion = version[7] - '0';

    if (fields.size() > m_limits.maxFields)
        return fail(431, QStringLiteral("The request has too many header fields."));
    for (const QByteArray &field : fields) {
        // Folded lines were given up by HTTP/1.1; a space before the colon smuggles names.
        const qsizetype colon = field.indexOf(':');
        if (colon <= 0 || !isToken(field.left(colon)))
            return fail(400, QStringLiteral("A header field is malformed."));
        const QByteArray value = field.mid(colon + 1).trimmed();
        if (!isFieldValue(value))
            return fail(400, QStringLiteral("A header field is malformed."));
        m_request.headers.append({field.left(colon), value});
    }

    QByteArray length;
    bool chunked = false;
    bool hasEncoding = false;
    for (const auto &h : m_request.headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // A repeated length is accepted if its bytes are the same: "5" twice passes, "5" and
            // "05" do not. Eighteen digits fit into a qint64, so the conversion below cannot
            // overflow. A null length means that no such field was seen.
            if (!isDigits(h.second) || h.second.size() > 18 || (!length.isNull() && length != h.second))
                return fail(400, QStringLiteral("Content-Length must be one whole number."));
            length = h.second;
        } else if (h.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // A second Transfer-Encoding is refused even if it says "chunked" again, and so is a
            // list such as "gzip, chunked".
            if (hasEncoding || h.second.compare("chunked", Qt::CaseInsensitive) != 0)
                return fail(501, QStringLiteral("Only the chunked transfer coding is supported."));
            hasEncoding = chunked = true;
        } else if (h.first.compare("Expect", Qt::CaseInsensitive) == 0) {
            if (h.second.compare("100-continue", Qt::CaseInsensitive) != 0)
                return fail(417, QStringLiteral("Only \"Expect: 100-continue\" is understood."));
            m_expectsContinue = true;
        }
    }
    // The two fields could name different ends for the body, and then the start of the next
    // request would be in doubt.
    if (chunked && !length.isNull())
        return fail(400, QStringLiteral("A request cannot have both Content-Length and Transfer-Encoding."));
    if (chunked && m_request.minorVersion == 0)
        return fail(400, QStringLiteral("HTTP/1.0 has no chunked transfer coding."));
    if (chunked) {
        m_phase = Phase::ChunkSize;
        return State::Incomplete;
    }
    // With neither field the body is empty, and FixedBody completes in the same feed() call
    // without waiting for more bytes.
    m_remaining = length.isNull() ? 0 : length.toLongLong();
    if (m_remaining > m_limits.maxBody)
        return bodyTooLarge();
    m_phase = Phase::FixedBody;
    return State::Incomplete;
}

// With 100 bytes remaining and 60 in the buffer it takes 60, leaves 40 to wait for and returns
// false. Bytes beyond the body stay in the buffer for the next phase. When nothing remains it
// returns true even on an empty buffer.
bool RequestParser::takeBody(QByteArray &buffer)
{
    const qint64 take = std::min<qint64>(m_remaining, buffer.size());
    m_request.body.append(buffer.constData(), take);
    buffer.remove(0, take);
    m_remaining -= take;
    return m_remaining == 0;
}

RequestParser::State RequestParser::feed(QByteArray &buffer)
{
    // A break leaves the switch and not the loop, so the next phase goes straight on with the
    // bytes left. The loop ends when bytes run out, a request is complete or a check fails.
    for (;;) {
        switch (m_phase) {
        case Phase::Head: {
            // Empty lines before a request line are left-overs of a previous body; skip them.
            while (buffer.startsWith(crlf))
                buffer.remove(0, 2);
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                // Checked while the end is still missing, or a head that never ends would grow the
                // buffer without limit.
                if (buffer.size() > m_limits.maxHead)
                    return fail(431, QStringLiteral("The request header is too large."));
                return State::Incomplete;
            }
            if (end + 2 > m_limits.maxHead)
                return fail(431, QStringLiteral("The request header is too large."));
            const QByteArray head = buffer.left(end + 2);
            buffer.remove(0, end + 4);
            if (const State s = parseHead(head); s == State::Failed)
                return s;
            break;
        }
        case Phase::FixedBody:
            if (!takeBody(buffer))
                return State::Incomplete;
            // Set before returning, so inProgress() is already false while the finished request
            // waits for takeRequest().
            m_phase = Phase::Head;
            return State::Complete;
        case Phase::ChunkSize: {
            const qsizetype end = buffer.indexOf(crlf);
            if (end < 0) {
                if (buffer.size() > 1024)
                    return fail(400, QStringLiteral("A chunk size line is malformed."));
                return State::Incomplete;
            }
            QByteArray line = buffer.left(end);
            // A chunk extension is ignored: "1a;name=x" is read as 1a, a chunk of 26 bytes.
            if (const qsizetype ext = line.indexOf(';'); ext >= 0)
                line = line.left(ext);
            line = line.trimmed();
            // Fifteen hex digits stay below 2^60, so the size fits into a qint64.
            if (line.isEmpty() || line.size() > 15)
                return fail(400, QStringLiteral("A chunk size line is malformed."));
            bool ok = false;
            const qint64 size = line.toLongLong(&ok, 16);
            if (!ok || size < 0 || !isHexDigits(line))
                return fail(400, QStringLiteral("A chunk size line is malformed."));
            buffer.remove(0, end + 2);
            // Stop here rather than read a body that will be refused anyway.
            if (size > m_limits.maxBody - m_request.body.size())
                return bodyTooLarge();
            m_remaining = size;
            // The chunk of size 0 has no data and no CRLF of its own, so it skips ChunkData and
            // ChunkEnd.
            m_phase = size == 0 ? Phase::Trailer : Phase::ChunkData;
            break;
        }
        case Phase::ChunkData:
            if (!takeBody(buffer))
                return State::Incomplete;
            m_phase = Phase::ChunkEnd;
            break;
        case Phase::ChunkEnd:
            // One byte cannot settle it, since a lone CR may be half of the CRLF.
            if (buffer.size() < 2)
                return State::Incomplete;
            if (!buffer.startsWith(crlf))
                return fail(400, QStringLiteral("A chunk does not end where its size says."));
            buffer.remove(0, 2);
            m_phase = Phase::ChunkSize;
            break;
        case Phase::Trailer: {
            // Trailer fields are read and dropped; an empty line ends the body.
            const qsizetype end = buffer.indexOf(crlf);
            if (end < 0) {
                if (m_trailerBytes + buffer.size() > m_limits.maxHead)
                    return fail(431, QStringLiteral("The request trailer is too large."));
                return State::Incomplete;
            }
            // Counted over all trailer lines and calls, since each line leaves the buffer once
            // read and many short ones would otherwise never reach the limit.
            m_trailerBytes += end + 2;
            if (m_trailerBytes > m_limits.maxHead)
                return fail(431, QStringLiteral("The request trailer is too large."));
            buffer.remove(0, end + 2);
            if (end == 0) {
                m_phase = Phase::Head;
                return State::Complete;
            }
            break;
        }
        }
    }
}

} // namespace devserver
