#include "devserver/apiserver.h"

#include "devserver/credentials.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

#include <cmath>

Q_LOGGING_CATEGORY(lcDevServer, "roamwell.devserver", QtInfoMsg)

// The fixture tables live in a resource of this static library; the linker keeps it only when asked.
static void initFixtureResources()
{
    Q_INIT_RESOURCE(fixtures);
}

namespace devserver {

namespace {
const QString apiPrefix = QStringLiteral("/travel/api/v1");
} // namespace

const char *const sharingSections[9] = {"itinerary_calendar", "activities", "stays_bookings",
                                       "flights_legs", "expenses_budget", "documents_attachments",
                                       "ideas", "photos", "inventory"};

std::string toStd(const QString &s)
{
    return s.toStdString();
}

QString fromStd(const std::string &s)
{
    return QString::fromStdString(s);
}

QString text(const Json &obj, const char *key)
{
    if (!obj.is_object())
        return {};
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return {};
    if (it->is_string())
        return fromStd(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number())
        return QString::number(it->get<double>());
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

qint64 integer(const Json &obj, const char *key, qint64 fallback)
{
    if (!obj.is_object())
        return fallback;
    auto it = obj.find(key);
    if (it == obj.end())
        return fallback;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        // Converting a double outside the 64-bit range (or NaN) to an integer is undefined.
        const double d = std::trunc(it->get<double>());
        return std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? qint64(d) : fallback;
    }
    if (it->is_string()) {
        bool ok = false;
        const qint64 v = fromStd(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : fallback;
    }
    return fallback;
}

qint64 idParam(const Call &c, const QString &name)
{
    bool ok = false;
    const qint64 v = c.param(name).toLongLong(&ok);
    if (!ok || v <= 0)
        throw HttpError{404, QStringLiteral("Not found.")};
    return v;
}

QString queryValue(const Call &c, const QString &key)
{
    QByteArray raw = c.query.queryItemValue(key, QUrl::FullyEncoded).toLatin1();
    raw.replace('+', "%20");
    return QUrl::fromPercentEncoding(raw);
}

Json loadFixture(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Json::object();
    const QByteArray data = f.readAll();
    Json j = Json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    return j.is_object() ? j : Json::object();
}

Reply Reply::json(const Json &value, int status)
{
    Reply r;
    r.status = status;
    r.body = QByteArray::fromStdString(value.dump());
    return r;
}

Reply Reply::bytes(const QByteArray &data, const QByteArray &type)
{
    Reply r;
    r.body = data;
    r.contentType = type;
    return r;
}

Reply Reply::ok()
{
    return json(Json{{"ok", true}});
}

ApiServer::ApiServer(const Options &options, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_options(options)
    , m_store(std::make_unique<Store>(options.databasePath))
    , m_outbox(options.outboxDir)
{
    initFixtureResources();
    addAccountRoutes();
    addTripRoutes();
    addEntryRoutes();
    addPackingRoutes();
    addPeopleRoutes();
    addMediaRoutes();
}

ApiServer::~ApiServer() = default;

bool ApiServer::isReady() const
{
    return m_store->isOpen();
}

QString ApiServer::errorText() const
{
    return m_store->errorText();
}

bool ApiServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const Reply reply = dispatch(request);
    auto responder = makeResponder(request, socket);
    responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
    return true;
}

void ApiServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto responder = makeResponder(request, socket);
    responder.write(QByteArray(R"({"error":"Not found."})"), {{"Content-Type", "application/json"}},
                    QHttpServerResponder::StatusCode::NotFound);
}

Reply ApiServer::dispatch(const QHttpServerRequest &request)
{
    auto error = [](int status, const QString &message) {
        return Reply::json(Json{{"error", toStd(message)}}, status);
    };
    QByteArray verb;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: verb = "GET"; break;
    case QHttpServerRequest::Method::Post: verb = "POST"; break;
    case QHttpServerRequest::Method::Put: verb = "PUT"; break;
    case QHttpServerRequest::Method::Delete: verb = "DELETE"; break;
    default: return error(405, QStringLiteral("Method not allowed."));
    }
    const QString path = request.url().path(QUrl::FullyDecoded);
    if (!path.startsWith(apiPrefix + QLatin1Char('/')))
        return error(404, QStringLiteral("Not found."));
    const QStringList segments = path.mid(apiPrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const Router::Match match = m_router.match(verb, segments);
    if (!match.handler)
        return match.pathKnown ? error(405, QStringLiteral("Method not allowed.")) : error(404, QStringLiteral("Not found."));

    Call call;
    call.verb = verb;
    call.params = match.params;
    call.query = request.query();

    // Base64 grows a file by a third; the rest of a body is small.
    const QByteArray raw = request.body();
    if (raw.size() > m_options.maxUploadBytes / 3 * 4 + 1024 * 1024)
        return error(413, QStringLiteral("The upload is too large (limit %1 bytes).").arg(m_options.maxUploadBytes));
    if (!raw.trimmed().isEmpty()) {
        call.body = Json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
        if (call.body.is_discarded())
            return error(400, QStringLiteral("The request body is not valid JSON."));
        call.hasBody = true;
    }

    try {
        m_store->begin();
    } catch (const StoreError &) {
        return error(500, QStringLiteral("Storage is not available."));
    }
    try {
        if (match.access == Router::SignedIn) {
            const QByteArray header = request.value("Authorization");
            if (!header.startsWith("Bearer ") || header.size() <= 7)
                throw HttpError{401, QStringLiteral("Sign in to continue.")};
            call.tokenDigest = Credentials::digest(header.mid(7).trimmed());
            const auto userId = m_store->tokenUser(call.tokenDigest, QStringLiteral("session"), now());
            if (!userId)
                throw HttpError{401, QStringLiteral("Your session has expired. Sign in again.")};
            call.userId = *userId;
        }
        Reply reply = (*match.handler)(call);
        if (reply.status >= 400)
            m_store->rollback();
        else
            m_store->commit();
        qCDebug(lcDevServer) << verb << path << reply.status;
        return reply;
    } catch (const HttpError &e) {
        m_store->rollback();
        qCDebug(lcDevServer) << verb << path << e.status;
        return error(e.status, e.message);
    } catch (const StoreError &e) {
        m_store->rollback();
        qCWarning(lcDevServer) << "storage failure on" << verb << path << e.what();
        return error(500, QStringLiteral("The server could not store that."));
    } catch (const Json::exception &e) {
        m_store->rollback();
        return error(400, QStringLiteral("The request body has a value of the wrong type."));
    }
}

QDateTime ApiServer::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

QString ApiServer::nowText() const
{
    return now().toString(Qt::ISODate);
}

const Json &ApiServer::object(const Call &c) const
{
    if (!c.body.is_object())
        throw HttpError{400, QStringLiteral("The request body must be a JSON object.")};
    return c.body;
}

QString ApiServer::role(qint64 tripId, qint64 userId)
{
    return m_store->memberRole(tripId, userId).value_or(QString());
}

QString ApiServer::requireMember(const Call &c, qint64 tripId)
{
    const QString r = role(tripId, c.userId);
    // Someone outside the trip learns nothing about it, not even that it exists.
    if (r.isEmpty())
        throw HttpError{404, QStringLiteral("Trip not found.")};
    return r;
}

void ApiServer::requireContributor(const Call &c, qint64 tripId)
{
    if (requireMember(c, tripId) == QLatin1String("viewer"))
        throw HttpError{403, QStringLiteral("Viewers can look but not change this trip.")};
}

void ApiServer::requireOwner(const Call &c, qint64 tripId)
{
    if (requireMember(c, tripId) != QLatin1String("owner"))
        throw HttpError{403, QStringLiteral("Only the trip owner can manage invitations.")};
}

Record ApiServer::trip(qint64 tripId)
{
    auto t = m_store->record(tripId, QStringLiteral("trip"));
    if (!t)
        throw HttpError{404, QStringLiteral("Trip not found.")};
    return *t;
}

User ApiServer::user(qint64 id)
{
    auto u = m_store->userById(id);
    if (!u)
        throw HttpError{401, QStringLiteral("Your account no longer exists.")};
    return *u;
}

Json ApiServer::userJson(const User &u) const
{
    return Json{{"id", u.id}, {"email", toStd(u.email)}, {"display_name", toStd(u.displayName)}};
}

QString ApiServer::displayName(qint64 userId)
{
    if (m_cache) {
        if (auto it = m_cache->m_names.constFind(userId); it != m_cache->m_names.constEnd())
            return *it;
    }
    auto u = m_store->userById(userId);
    const QString name = !u ? QString() : u->displayName.isEmpty() ? u->email : u->displayName;
    if (m_cache)
        m_cache->m_names.insert(userId, name);
    return name;
}

Reply ApiServer::session(const User &u)
{
    const QByteArray token = Credentials::newToken();
    m_store->addToken(Credentials::digest(token), u.id, QStringLiteral("session"),
                      now().addSecs(m_options.tokenLifetimeSecs));
    return Reply::json(Json{{"token", token.toStdString()}, {"user", userJson(u)}});
}

QByteArray ApiServer::decodeUpload(const Json &value, const char *what) const
{
    if (!value.is_string())
        throw HttpError{400, QStringLiteral("%1 is missing.").arg(QLatin1String(what))};
    const QByteArray encoded = QByteArray::fromStdString(value.get<std::string>());
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw HttpError{400, QStringLiteral("%1 is not valid base64.").arg(QLatin1String(what))};
    if (decoded.decoded.size() > m_options.maxUploadBytes)
        throw HttpError{413, QStringLiteral("The upload is too large (limit %1 bytes).").arg(m_options.maxUploadBytes)};
    return decoded.decoded;
}

qint64 ApiServer::createUser(const QString &email, const QString &displayName, const QString &password)
{
    m_store->begin();
    try {
        const auto h = Credentials::hashPassword(password, m_options.passwordIterations);
        User u;
        u.email = email;
        u.displayName = displayName;
        u.salt = h.salt;
        u.hash = h.hash;
        u.iterations = h.iterations;
        u.claimed = true;
        const qint64 id = m_store->createUser(u);
        m_store->commit();
        return id;
    } catch (...) {
        m_store->rollback();
        throw;
    }
}

} // namespace devserver
