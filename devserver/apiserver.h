#pragma once

#include "devserver/httpmessage.h"
#include "devserver/httpslistener.h"
#include "devserver/outbox.h"
#include "devserver/router.h"
#include "devserver/store.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHash>
#include <QLoggingCategory>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcDevServer)

namespace devserver {

// What a handler gets: the caller, the captured path parts, the query and the parsed body.
struct Call
{
    QByteArray verb;
    QHash<QString, QString> params;
    QUrlQuery query;
    Json body;             // discarded when the request had no body
    bool hasBody = false;
    qint64 userId = 0;
    QByteArray tokenDigest;

    QString param(const QString &name) const { return params.value(name); }
};

// What a handler answers: a status and a JSON or raw body.
struct Reply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool keepWrites = false; // commit even though the status is a refusal

    static Reply json(const Json &value, int status = 200);
    static Reply bytes(const QByteArray &data, const QByteArray &type);
    static Reply ok();
};

// A refused request; the server answers it with {"error": message} and rolls back its writes.
struct HttpError
{
    int status;
    QString message;
};

// The development API server: HTTPS on loopback, SQLite storage, the app's REST routes.
// handle() answers one parsed request without any socket; the listener feeds it from the network.
class ApiServer final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString databasePath = QStringLiteral(":memory:");
        QString outboxDir;
        qint64 maxUploadBytes = 10 * 1024 * 1024;
        qint64 tokenLifetimeSecs = 30 * 24 * 3600;
        int passwordIterations = 120000;
        int handshakeTimeoutMs = 10000;
        int idleTimeoutMs = 60000;
        std::function<QDateTime()> clock; // UTC "now"; the system clock when empty
    };

    // The deepest nesting of arrays and objects a request body may have.
    static constexpr int maxJsonDepth = 64;

    explicit ApiServer(const Options &options, QObject *parent = nullptr);
    ~ApiServer() override;

    bool isReady() const;
    QString errorText() const;
    Store &store() { return *m_store; }
    Outbox &outbox() { return m_outbox; }

    // Creates the demo account and trip; returns the account's id.
    qint64 createUser(const QString &email, const QString &displayName, const QString &password);

    void sslSetup(const QSslCertificate &certificate, const QSslKey &key);
    // The port it listens on, or 0 when it cannot listen.
    quint16 listen(const QHostAddress &address, quint16 port);
    HttpsListener &listener() { return m_listener; }

    // The answer to one request; HEAD is answered as GET (the connection leaves the body out)
    // and changes nothing.
    HttpResponse handle(const HttpRequest &request);

private:
    // While alive, the sharing switches and documents of one trip and the members' display names
    // are read from memory instead of once per record: a trip graph of thousands of entries would
    // otherwise ask the database several times for every entry.
    // NOTE: only for replies that write nothing; a write under it would read stale values.
    class TripCache
    {
    public:
        TripCache(ApiServer &server, qint64 tripId);
        ~TripCache();
        TripCache(const TripCache &) = delete;
        TripCache &operator=(const TripCache &) = delete;

    private:
        friend class ApiServer;
        ApiServer &m_server;
        TripCache *m_outer;
        qint64 m_tripId;
        QHash<qint64, Json> m_sharing;             // each member's sharing switches
        QHash<qint64, QList<Record>> m_documents;  // by the record they hang under, in id order
        QHash<qint64, QString> m_names;            // display names, filled as they are asked for
    };

private:
    Reply dispatch(const HttpRequest &request, QByteArray *allow);
    // The largest request body: an upload in base64 plus the rest of the JSON around it.
    qint64 maxBodyBytes() const;
    QString tooLargeText() const;
    void addAccountRoutes();
    void addTripRoutes();
    void addEntryRoutes();
    void addPackingRoutes();
    void addPeopleRoutes();
    void addMediaRoutes();
    void addPlaceRoutes();

    // Shared rules of the handlers.
    QDateTime now() const;
    QString nowText() const;
    const Json &object(const Call &c) const;
    QString role(qint64 tripId, qint64 userId);
    QString requireMember(const Call &c, qint64 tripId);
    void requireContributor(const Call &c, qint64 tripId);
    void requireOwner(const Call &c, qint64 tripId);
    Record trip(qint64 tripId);
    User user(qint64 id);
    Json userJson(const User &u) const;
    QString displayName(qint64 userId);
    Reply session(const User &u);
    // Keeps the password chosen for a prepared account aside and mails the link that activates it.
    Reply requestClaimConfirmation(const User &u, const QString &displayName, const QString &password);
    QByteArray decodeUpload(const Json &value, const char *what) const;
    // An upload that must be a picture: refused with 400 when no image reader takes its bytes.
    QByteArray decodeImage(const Json &value, const char *what) const;
    // The stored form of an uploaded photo or post medium; data receives the file of one kept here.
    Json mediaRecord(const Json &upload, QByteArray &data) const;
    bool visibleTo(const Record &r, const QString &section, qint64 viewer);
    QString sectionOf(const QString &kind) const;
    bool sectionShared(qint64 tripId, qint64 userId, const QString &section);
    Record entry(const Call &c, qint64 tripId, const QString &kind, qint64 id);
    Json entryJson(const Record &r);
    Json documentJson(const Record &doc) const;
    QList<Record> documentsOf(qint64 tripId, const QString &scopeKind, qint64 scopeId);
    Reply uploadDocument(const Call &c, qint64 tripId, const QString &scopeKind, qint64 scopeId, bool mimeWhenGiven);
    Record reachableDocument(const Call &c, qint64 tripId, const QString &scopeKind, qint64 scopeId, const QString &docId);
    Reply downloadDocument(const Call &c, qint64 tripId, const QString &scopeKind, qint64 scopeId, const QString &docId);
    Reply deleteDocument(const Call &c, qint64 tripId, const QString &scopeKind, qint64 scopeId, const QString &docId);
    Json tripJson(const Record &trip);
    Json graph(const Call &c, qint64 tripId);
    Json membersJson(qint64 tripId);
    Json albumJson(const Record &album, qint64 viewer);
    Json timelineJson(const Record &tl, qint64 viewer);
    Json postJson(const Record &post);
    Json addressEntryJson(const Record &entry);
    Json packingItemJson(const Record &item, qint64 tripId);
    Json healthJson(qint64 userId, bool forOthers);
    Json sharingPreferences(qint64 tripId, qint64 userId);
    void acceptInvitations(const User &u);
    void syncPickupExpense(Record &item, qint64 actor);
    Json statement(const Call &c, qint64 tripId);
    // Refuses a write after which the trip's expenses could no longer be added up safely.
    void checkExpenseTotal(qint64 tripId);

    friend class Seeder;

    Options m_options;
    std::unique_ptr<Store> m_store;
    Outbox m_outbox;
    Router m_router;
    TripCache *m_cache = nullptr;
    HttpsListener m_listener;
};

// The sections of a member's sharing switches, in the order the app lists them.
extern const char *const sharingSections[9];

// The format of an image ("png", "jpeg", ...) when an image reader takes the bytes; empty otherwise.
QByteArray imageFormat(const QByteArray &data);

// Small JSON helpers shared by the handler files.
std::string toStd(const QString &s);
QString fromStd(const std::string &s);
QString text(const Json &obj, const char *key);
qint64 integer(const Json &obj, const char *key, qint64 fallback = 0);
// A date as the app writes it: "YYYY-MM-DD", optionally followed by "T" and a time of day
// ("2026-06-01T10:30:00Z"); the date must exist. Null and the empty text mean "no date".
bool isDateValue(const Json &value);
// The calendar date of such a value; invalid for "no date".
QDate dateOf(const Json &value);
// Refuses with 400 when the value under key is present and not a date.
void requireDate(const Json &obj, const char *key);
// An id as it appears in a path: digits only, above zero and within 64 bits.
std::optional<qint64> idFromText(const QString &text);
qint64 idParam(const Call &c, const QString &name);
// A JSON object from the server's fixture resources; an empty object when it cannot be read.
Json loadFixture(const QString &path);
// A query value as the app encodes it: "+" for a space, UTF-8 percent-encoding for the rest.
QString queryValue(const Call &c, const QString &key);

} // namespace devserver
