/*
 * Answers the API's requests. handle() wraps what dispatch() returns, and dispatch() checks path,
 * method and body before it opens a store transaction, resolves the bearer token where the route
 * needs one and runs the matched handler. Handlers refuse by throwing HttpError, which dispatch()
 * turns into a JSON error after undoing the writes, so they need no transaction code of their own.
 * The constructor registers the routes group by group. The remaining methods are rules that
 * handlers share, such as role checks and upload decoding, and the free functions turn loosely
 * typed JSON and query text into strict values.
 */
#include "devserver/apiserver.h"

#include "devserver/credentials.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cmath>
#include <limits>

// Messages below QtInfoMsg are off by default, so the line dispatch() logs for a request shows up
// only once a logging rule enables debug output.
Q_LOGGING_CATEGORY(lcDevServer, "roamwell.devserver", QtInfoMsg)

// The fixture tables live in a resource of this static library; the linker keeps it only when asked.
static void initFixtureResources()
{
    // The macro declares an external function and so must be used outside any namespace, which is
    // why this wrapper sits at global scope.
    Q_INIT_RESOURCE(fixtures);
}

namespace devserver {

namespace {

// Used only to rebuild the path for log lines; dispatch() matches against its own split prefix, so
// a new prefix has to be entered in both places.
const QString apiPrefix = QStringLiteral("/travel/api/v1");

// How deeply the arrays and objects of a JSON text nest, found without building anything.
int jsonDepth(const QByteArray &text)
{
    // Scans bytes with a counter, so the stack use stays the same however deep the text is.
    // Unbalanced brackets are left for the parser to reject. {"a":[1,[2]]} gives 3.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            // Skipping the byte after a backslash keeps an escaped quote from ending the string,
            // which would make brackets inside the string count as nesting.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Whole numbers are read back as signed 64-bit values; larger ones would come back as others.
bool integersInRange(const Json &value)
{
    // Only a value the parser kept as unsigned can exceed the signed range: 9223372036854775807
    // passes, 9223372036854775808 does not.
    if (value.is_number_unsigned())
        return value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max());
    if (value.is_structured()) {
        // Recurses once per level, so it relies on dispatch() having checked jsonDepth() first.
        for (const Json &child : value) {
            if (!integersInRange(child))
                return false;
        }
    }
    return true;
}

// Qt's own HTTP categories print request headers, bearer tokens included, when debug output is
// switched on; this server keeps them quiet whatever the logging rules say.
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void quietHttpCategories(QLoggingCategory *category)
{
    // A filter replaces the one before it, so the earlier one is called first to apply the usual
    // logging rules; the override below must come after it to win.
    if (previousFilter)
        previousFilter(category);
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0)
        category->setEnabled(QtDebugMsg, false);
}

void silenceHttpDebugLogging()
{
    // The static initializer runs once per process. Installing again for a second server would
    // make previousFilter point at quietHttpCategories itself, which would then call itself
    // without end.
    static const bool installed = [] {
        previousFilter = QLoggingCategory::installFilter(quietHttpCategories);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// The names sectionOf() returns have to be spelled as they are here, because both are used as keys
// into the same stored switches.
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

// Scalars are turned into text, so 40 reads as "40"; a caller that insists on a string must check
// the type itself. Missing, null, array and object values all give an empty string.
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

// Accepts several spellings of a number: 12.9 is cut to 12 and " 7 " reads as 7, while "7.5",
// booleans and null give the fallback.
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
        // The lower bound is included because -2^63 fits; the upper one is excluded because 2^63
        // is exact as a double but one more than the largest 64-bit value.
        return std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? qint64(d) : fallback;
    }
    if (it->is_string()) {
        bool ok = false;
        const qint64 v = fromStd(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : fallback;
    }
    return fallback;
}

QDate dateOf(const Json &value)
{
    if (!value.is_string())
        return {};
    // The zone is matched but not applied: "2026-06-01T23:30:00-05:00" yields 1 June, the date as
    // written.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,9})?)?(?:Z|[+-]\d{2}:\d{2})?)?$)"));
    const auto m = pattern.match(fromStd(value.get<std::string>()));
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Absent seconds are captured as empty text and read as 0, so "T10:30" is valid and "T24:00"
    // is not. Without a time part the check is skipped.
    if (!m.captured(4).isEmpty() && !QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()).isValid())
        return {};
    return date;
}

bool isDateValue(const Json &value)
{
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty()))
        return true;
    return dateOf(value).isValid();
}

void requireDate(const Json &obj, const char *key)
{
    // contains() has to come before the lookup, since indexing a const object with a missing key
    // is undefined.
    if (obj.is_object() && obj.contains(key) && !isDateValue(obj[key]))
        throw HttpError{400, QStringLiteral("%1 must be a date (YYYY-MM-DD).").arg(QLatin1String(key))};
}

std::optional<qint64> idFromText(const QString &text)
{
    // Parsers that skip signs, spaces or trailing bytes would let "+40" or "40%00" name entry 40.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    }
    // At most 18 digits get this far, so the value is below 10^18 and the conversion cannot
    // overflow. Leading zeros are accepted ("007" is 7), while "0" gives no id.
    const qint64 v = text.toLongLong();
    return v > 0 ? std::optional<qint64>(v) : std::nullopt;
}

// A malformed id is answered with 404, just like a path that names nothing, rather than with 400.
qint64 idParam(const Call &c, const QString &name)
{
    const auto id = idFromText(c.param(name));
    if (!id)
        throw HttpError{404, QStringLiteral("Not found.")};
    return *id;
}

QString queryValue(const Call &c, const QString &key)
{
    // The value is fetched still encoded so that a literal "+" can be told from "%2B": "a+b%2Bc"
    // becomes "a b+c". Replacing after decoding would lose both pluses.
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
    // With exceptions off, bad JSON yields a discarded value, which is not an object, so a broken
    // file ends up like a missing one.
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
    : QObject(parent)
    , m_options(options)
    , m_store(std::make_unique<Store>(options.databasePath))
    , m_outbox(options.outboxDir)
    , m_listener([this](const HttpRequest &request) { return handle(request); })
{
    initFixtureResources();
    silenceHttpDebugLogging();
    HttpsListener::Settings settings;
    // The listener gets the same limit and message that dispatch() uses, so an oversized body is
    // described alike by both.
    settings.limits.maxBody = maxBodyBytes();
    settings.limits.tooLargeMessage = tooLargeText();
    settings.handshakeTimeoutMs = options.handshakeTimeoutMs;
    settings.idleTimeoutMs = options.idleTimeoutMs;
    m_listener.setSettings(settings);
    addAccountRoutes();
    addTripRoutes();
    addEntryRoutes();
    addPackingRoutes();
    addPeopleRoutes();
    addMediaRoutes();
    addPlaceRoutes();
}

// Members are destroyed in reverse order of declaration, so m_listener goes first, while the store
// and router its callback uses still exist. Keep it declared last.
ApiServer::~ApiServer() = default;

bool ApiServer::isReady() const
{
    return m_store->isOpen();
}

QString ApiServer::errorText() const
{
    return m_store->errorText();
}

void ApiServer::sslSetup(const QSslCertificate &certificate, const QSslKey &key)
{
    m_listener.setCredentials(certificate, key);
}

quint16 ApiServer::listen(const QHostAddress &address, quint16 port)
{
    return m_listener.listen(address, port) ? m_listener.serverPort() : 0;
}

// With the default limit of 10485760 bytes this gives 13981012 + 1048576 = 15029588. Dividing
// first rounds down by a few bytes, which the extra megabyte absorbs.
qint64 ApiServer::maxBodyBytes() const
{
    // Base64 grows a file by a third; the rest of a body is small.
    return m_options.maxUploadBytes / 3 * 4 + 1024 * 1024;
}

QString ApiServer::tooLargeText() const
{
    return QStringLiteral("The upload is too large (limit %1).").arg(megabytes(m_options.maxUploadBytes));
}

HttpResponse ApiServer::handle(const HttpRequest &request)
{
    // Filled by dispatch() only for a 405, the one answer that carries an Allow header.
    QByteArray allow;
    const Reply reply = dispatch(request, &allow);
    HttpResponse response;
    response.status = reply.status;
    response.body = reply.body;
    response.headers = {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}};
    if (!allow.isEmpty())
        response.headers.append({"Allow", allow});
    return response;
}

Reply ApiServer::dispatch(const HttpRequest &request, QByteArray *allow)
{
    auto error = [](int status, const QString &message) {
        return Reply::json(Json{{"error", toStd(message)}}, status);
    };
    const bool head = request.method == "HEAD";
    const QByteArray verb = head ? QByteArray("GET") : request.method;

    // Segments are split before they are decoded, so an encoded "/" stays inside its segment;
    // an empty segment ("trips//40") names nothing.
    const QList<QByteArray> raw = request.path().split('/');
    static const QList<QByteArray> prefix{"", "travel", "api", "v1"};
    // "/travel/api/v1/trips/40" splits into six parts, the first one empty, and leaves "trips" and
    // "40" to route. The prefix alone names no route, hence <=.
    if (raw.size() <= prefix.size() || raw.mid(0, prefix.size()) != prefix)
        return error(404, QStringLiteral("Not found."));
    QStringList segments;
    for (qsizetype i = prefix.size(); i < raw.size(); ++i) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(raw.at(i));
        const QString segment = QString::fromUtf8(decoded);
        // Invalid UTF-8 is decoded with replacement characters, so encoding the result again and
        // comparing it exposes such bytes.
        if (decoded.isEmpty() || decoded.contains('\0') || segment.toUtf8() != decoded)
            return error(404, QStringLiteral("Not found."));
        segments.append(segment);
    }
    const QString path = apiPrefix + QLatin1Char('/') + segments.join(QLatin1Char('/'));
    const Router::Match match = m_router.match(verb, segments);
    if (!match.handler) {
        if (!match.pathKnown)
            return error(404, QStringLiteral("Not found."));
        QList<QByteArray> verbs = match.allowed;
        if (verbs.contains("GET"))
            verbs.append("HEAD");
        *allow = verbs.join(", ");
        return error(405, QStringLiteral("Method not allowed."));
    }

    Call call;
    call.verb = verb;
    call.params = match.params;
    call.query = QUrlQuery(QString::fromLatin1(request.query()));

    const QByteArray &body = request.body;
    // Checked here as well because handle() can be called without the listener.
    if (body.size() > maxBodyBytes())
        return error(413, tooLargeText());
    if (!body.trimmed().isEmpty()) {
        // Copying and freeing a parsed value recurse once per level: a deep body would use up the stack.
        if (jsonDepth(body) > maxJsonDepth)
            return error(400, QStringLiteral("The request body is nested too deeply."));
        // The depth check has to run before this parse, and the range check after it, since that
        // one walks the parsed value.
        call.body = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
        if (call.body.is_discarded())
            return error(400, QStringLiteral("The request body is not valid JSON."));
        if (!integersInRange(call.body))
            return error(400, QStringLiteral("A number in the request is too large."));
        call.hasBody = true;
    }

    try {
        // Kept in a try block of its own: when begin() fails there is no transaction to roll back.
        m_store->begin();
    } catch (const StoreError &) {
        return error(500, QStringLiteral("Storage is not available."));
    }
    try {
        if (match.access == Router::SignedIn) {
            // The scheme name is case-insensitive; the token itself is not.
            const QByteArray header = request.header("Authorization").trimmed();
            const qsizetype space = header.indexOf(' ');
            const QByteArray token = space < 0 ? QByteArray() : header.mid(space + 1).trimmed();
            if (space < 0 || header.left(space).compare("Bearer", Qt::CaseInsensitive) != 0 || token.isEmpty())
                throw HttpError{401, QStringLiteral("Sign in to continue.")};
            // The store is asked for the digest, the same form in which session() saved the token.
            call.tokenDigest = Credentials::digest(token);
            const auto userId = m_store->tokenUser(call.tokenDigest, QStringLiteral("session"), now());
            if (!userId)
                throw HttpError{401, QStringLiteral("Your session has expired. Sign in again.")};
            call.userId = *userId;
        }
        Reply reply = (*match.handler)(call);
        // A handler may also refuse by returning a status of 400 or more; its writes are dropped
        // too unless keepWrites is set. HEAD has run the full GET handler, so whatever that wrote
        // is undone.
        if ((reply.status >= 400 && !reply.keepWrites) || head)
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
        // Reading a JSON value as the wrong type throws, so handlers may convert fields without
        // testing each one first.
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
    // A request without a body leaves a null value here, so it is refused as well.
    if (!c.body.is_object())
        throw HttpError{400, QStringLiteral("The request body must be a JSON object.")};
    return c.body;
}

QString ApiServer::role(qint64 tripId, qint64 userId)
{
    // An empty string stands for "not a member"; requireMember() depends on that.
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
    // Membership is tested first, so an outsider gets the 404 and only a real viewer sees the 403.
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
    // Names are remembered only while a TripCache is alive. A missing user is cached as an empty
    // name, so it is not looked up again either.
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
    // Only the digest is stored; this reply is where the token itself is handed out, and it cannot
    // be read back from the store.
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
    // Measured after decoding because the limit applies to the file, while maxBodyBytes() bounds
    // the encoded request.
    if (decoded.decoded.size() > m_options.maxUploadBytes)
        throw HttpError{413, tooLargeText()};
    return decoded.decoded;
}

QByteArray ApiServer::decodeImage(const Json &value, const char *what) const
{
    QByteArray data = decodeUpload(value, what);
    if (imageFormat(data).isEmpty())
        throw HttpError{400, QStringLiteral("That file is not a picture this server can read.")};
    return data;
}

QByteArray imageFormat(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reading the header alone lets a text file that starts like an image through.
    const QByteArray format = reader.format();
    return !format.isEmpty() && !reader.read().isNull() ? format : QByteArray();
}

qint64 ApiServer::createUser(const QString &email, const QString &displayName, const QString &password)
{
    // Brackets its write with its own transaction, as dispatch() does for handlers. begin() stays
    // outside the try block so that a failed begin is not rolled back; other failures are undone
    // and passed on to the caller.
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
