/*
 * Percent-encodes UTF-8 text for query strings and path segments; both go through encode() and
 * differ only in how a space is written.
 */
#include "app/core/querystring.h"

namespace {

// Bytes of multi-byte UTF-8 characters fail all these ranges and so get escaped.
bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

QByteArray encode(const QString &text, bool spaceAsPlus)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (unreserved(c)) {
            out.append(c);
        } else if (spaceAsPlus && c == ' ') {
            out.append('+');
        } else {
            // char may be signed, and a negative value would index outside hex. "é" is the bytes
            // C3 A9 and becomes "%C3%A9".
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        }
    }
    return out;
}

} // namespace

QByteArray encodeQuery(const QueryParams &params)
{
    QByteArray out;
    for (const auto &[name, value] : params) {
        if (!out.isEmpty())
            out.append('&');
        out.append(encode(name, true));
        out.append('=');
        out.append(encode(value, true));
    }
    return out;
}

QByteArray encodePathSegment(const QString &segment)
{
    // In a path "+" is a literal plus sign, so a space has to become "%20".
    return encode(segment, false);
}
