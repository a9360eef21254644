/*
 * Turns method calls into HTTPS requests and replies into JSON values, raw bytes or exceptions.
 * Each verb goes through exchange(), which builds the URL from the host and the headers from the
 * token, then awaits the transport. The JSON verbs hand the reply to decode(), which uses the
 * status to choose between value and ApiException; getBytes() checks the status and leaves the
 * body undecoded. Host and token are read for each request, so both must be set before a call that
 * needs them.
 */
#include "app/core/apiclient.h"

#include "app/core/apifailure.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QStringDecoder>

// The threshold is warning, so the debug line in exchange() stays silent until a logging rule
// enables this category.
Q_LOGGING_CATEGORY(lcApi, "roamwell.api", QtWarningMsg)

namespace {

struct ContentType
{
    QByteArray mimeType; // lower-case
    std::optional<QByteArray> charset; // lower-case, unquoted
};

// Splits the header at semicolons. For example, Application/JSON; Charset="UTF-8" gives
// application/json and utf-8. An empty header gives an empty type and no charset, and the first
// charset parameter wins.
ContentType parseContentType(const QByteArray &header)
{
    ContentType ct;
    const auto parts = header.split(';');
    ct.mimeType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const auto eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        // A lone quote character both starts and ends with a quote, so the length check keeps it
        // from passing as a quoted pair.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        ct.charset = value.toLower();
        break;
    }
    return ct;
}

enum class Charset { Utf8, Latin1, Ascii, Unknown };

// Compares exactly, so the name must already be lower-case, as parseContentType() leaves it.
Charset charsetByName(const QByteArray &name)
{
    if (name == "utf-8" || name == "utf8")
        return Charset::Utf8;
    if (name == "iso-8859-1" || name == "iso_8859-1" || name == "latin1" || name == "l1"
        || name == "iso-ir-100" || name == "cp819" || name == "ibm819" || name == "csisolatin1")
        return Charset::Latin1;
    if (name == "us-ascii" || name == "ascii" || name == "ansi_x3.4-1968" || name == "iso646-us"
        || name == "us" || name == "cp367" || name == "ibm367" || name == "csascii")
        return Charset::Ascii;
    return Charset::Unknown;
}

// The body as UTF-8 text, or nothing when its bytes are invalid in the declared encoding.
std::optional<std::string> bodyText(const HttpResponse &response)
{
    const ContentType ct = parseContentType(response.header("Content-Type"));
    // Latin-1 is the fallback for a charset that is unknown, and for one that is missing on any
    // type but application/json. It gives each byte a character, so this path cannot fail.
    Charset charset = Charset::Latin1;
    if (ct.charset) {
        charset = charsetByName(*ct.charset);
        if (charset == Charset::Unknown)
            charset = Charset::Latin1;
    } else if (ct.mimeType == "application/json") {
        charset = Charset::Utf8;
    }

    const QByteArray &body = response.body;
    switch (charset) {
    case Charset::Utf8: {
        // Stateless makes a multi-byte sequence cut off at the end of the body an error. The
        // conversion runs when the result becomes a QString, so hasError() has to be asked after
        // that.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return text.toStdString();
    }
    case Charset::Ascii:
        for (const char c : body) {
            if (static_cast<unsigned char>(c) > 0x7F)
                return std::nullopt;
        }
        // Bytes up to 0x7F are the same in ASCII and UTF-8, so the checked body needs no
        // conversion.
        return body.toStdString();
    case Charset::Latin1:
    case Charset::Unknown:
        break;
    }
    // Bytes above 0x7F grow to two in UTF-8: 0xE9 becomes 0xC3 0xA9.
    return QString::fromLatin1(body).toStdString();
}

} // namespace

ApiClient::ApiClient(std::shared_ptr<HttpTransport> transport, QString host)
    : m_transport(std::move(transport))
    , m_host(host.trimmed())
{
}

QString ApiClient::deviceTokenSetting(const QSettings *prefs)
{
    const QString configured =
        prefs ? prefs->value(QLatin1StringView(DeviceTokenPreferenceKey)).toString().trimmed() : QString();
    return configured.isEmpty() ? QString::fromLatin1(DefaultDeviceToken) : configured;
}

// A variable holding nothing but spaces counts as unset and falls through to the preference.
QString ApiClient::hostSetting(const QSettings *prefs)
{
    const QString fromEnv = qEnvironmentVariable(HostEnvironmentVariable).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (prefs)
        return prefs->value(QLatin1StringView(HostPreferenceKey)).toString().trimmed();
    return {};
}

// The host is checked here on every call, not when it is set, so a bad setting surfaces as a
// failed request. A host of "example.org/x" parses to the path "/x/travel/api/v1", which differs
// from BasePath and is refused.
QString ApiClient::baseUrl() const
{
    if (m_host.isEmpty()) {
        throw TransportError(QStringLiteral("No API server is set. Set ROAMWELL_API_HOST or the "
                                            "preference api/host to the server's host name."));
    }
    const QString base = QStringLiteral("https://") + m_host + QLatin1StringView(BasePath);
    const QUrl parsed(base, QUrl::StrictMode);
    // The setting is a host with an optional port and nothing else, so it cannot smuggle in
    // credentials, another path or a query.
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty()
        || parsed.path() != QLatin1StringView(BasePath) || parsed.hasQuery() || parsed.hasFragment()) {
        throw TransportError(QStringLiteral("The API server setting (ROAMWELL_API_HOST or api/host) "
                                            "is not a host name with an optional port: %1")
                                 .arg(m_host));
    }
    return base;
}

// The path must arrive percent-encoded, since it is joined as text; the query is encoded here.
QUrl ApiClient::url(const QString &path, const QueryParams &query) const
{
    QByteArray text = (baseUrl() + path).toUtf8();
    if (!query.isEmpty()) {
        text.append('?');
        text.append(encodeQuery(query));
    }
    return QUrl::fromEncoded(text, QUrl::TolerantMode);
}

HttpHeaders ApiClient::headers() const
{
    HttpHeaders h;
    h.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    if (m_token)
        h.append({QByteArrayLiteral("Authorization"), "Bearer " + m_token->toUtf8()});
    return h;
}

// Parsing without exceptions yields a discarded value on bad input, which becomes null like an
// empty body. Callers therefore cannot tell these from a literal null.
Json ApiClient::decodeBody(const HttpResponse &response)
{
    const auto text = bodyText(response);
    if (!text || text->empty())
        return nullptr;
    Json value = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return nullptr;
    return value;
}

// A 2xx reply with an unusable body still returns null; judging the shape is left to the caller.
// Otherwise a non-null "error" entry supplies the message, which is empty if it has no text form.
Json ApiClient::decode(const HttpResponse &response)
{
    Json value = decodeBody(response);
    if (response.status >= 200 && response.status <= 299)
        return value;
    if (value.is_object()) {
        const auto it = value.find("error");
        if (it != value.end() && !it->is_null())
            throw ApiException(response.status, jsonText(*it).value_or(QString()));
    }
    throw ApiException(response.status, QStringLiteral("Request failed (%1)").arg(response.status));
}

QString ApiClient::entryBase(qint64 tripId, const QString &kind, qint64 entryId)
{
    // NOTE: concatenated, not chained arg(): an encoded segment holds "%2F", which a later
    // arg() would take for a placeholder.
    return u"/trips/"_qs + QString::number(tripId) + u"/items/"
        + idSegment(toJson(kind), QStringLiteral("entry kind")) + u'/' + QString::number(entryId);
}

// Dot segments would be resolved away as path steps and an empty one would change the path, so
// they are refused. Status 0 marks a failure raised before any HTTP exchange.
QString ApiClient::idSegment(const Json &id, const QString &what)
{
    std::optional<QString> text;
    if (!id.is_object() && !id.is_array())
        text = jsonText(id);
    if (!text || text->isEmpty() || *text == u"." || *text == u"..") {
        throw ApiException(0, QStringLiteral("The request was not sent: the %1 is missing or not valid.")
                                  .arg(what));
    }
    return QString::fromLatin1(encodePathSegment(*text));
}

QCoro::Task<HttpResponse> ApiClient::exchange(QByteArray method, QString path, QueryParams query,
                                              std::optional<Json> body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = url(path, query);
    request.headers = headers();
    // Invalid UTF-8 in a string is replaced with U+FFFD; the default handler would throw.
    if (body)
        request.body = QByteArray::fromStdString(body->dump(-1, ' ', false, Json::error_handler_t::replace));
    // NOTE: nothing of the client is touched after the await, so a reply that arrives after the
    // client is gone only needs the transport, which this frame keeps alive.
    const std::shared_ptr<HttpTransport> transport = m_transport;
    HttpResponse response = co_await transport->send(std::move(request));
    qCDebug(lcApi) << "reply" << response.status << "to" << path;
    co_return response;
}

QCoro::Task<Json> ApiClient::get(QString path, QueryParams query)
{
    // decode() is static, so it too needs nothing of the client after the await.
    co_return decode(co_await exchange("GET", std::move(path), std::move(query), std::nullopt));
}

QCoro::Task<Json> ApiClient::post(QString path, Json body)
{
    co_return decode(co_await exchange("POST", std::move(path), {}, std::move(body)));
}

QCoro::Task<Json> ApiClient::put(QString path, Json body)
{
    co_return decode(co_await exchange("PUT", std::move(path), {}, std::move(body)));
}

QCoro::Task<Json> ApiClient::del(QString path)
{
    co_return decode(co_await exchange("DELETE", std::move(path), {}, std::nullopt));
}

// Skips decode(), so the body is returned byte for byte, and a failure carries a fixed message
// instead of the server's "error" text.
QCoro::Task<QByteArray> ApiClient::getBytes(QString path)
{
    const HttpResponse response = co_await exchange("GET", std::move(path), {}, std::nullopt);
    if (response.status < 200 || response.status > 299)
        throw ApiException(response.status, QStringLiteral("Photo load failed (%1)").arg(response.status));
    co_return response.body;
}
