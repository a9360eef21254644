#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace devserver {

using Json = nlohmann::ordered_json;

// A storage failure; the server answers it with a 500 and rolls the request back.
struct StoreError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// One stored record: a JSON body plus the indexed ids the server filters on.
struct Record
{
    qint64 id = 0;
    QString kind;
    qint64 tripId = 0;
    qint64 ownerId = 0;
    qint64 parentId = 0;
    Json body = Json::object();
};

// An account. An account without a password was prepared by an invitation and waits to be claimed.
struct User
{
    qint64 id = 0;
    QString email;
    QString displayName;
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
    bool claimed = false;
    Json preferences = Json::object();
};

// Filters of Store::records; 0 means "any".
struct RecordFilter
{
    qint64 tripId = 0;
    qint64 ownerId = 0;
    qint64 parentId = 0;
};

// SQLite storage of the development server: accounts, tokens, memberships and generic records.
class Store
{
public:
    explicit Store(const QString &path);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }

    void begin();
    void commit();
    void rollback();

    std::optional<User> userById(qint64 id);
    std::optional<User> userByEmail(const QString &email);
    qint64 createUser(const User &user);
    void updateUser(const User &user);

    // Tokens are kept only as digests; kind is "session" or "reset".
    void addToken(const QByteArray &digest, qint64 userId, const QString &kind, const QDateTime &expires);
    std::optional<qint64> tokenUser(const QByteArray &digest, const QString &kind, const QDateTime &now);
    void deleteTokensOfUser(qint64 userId, const QString &kind, const QByteArray &keepDigest = {});

    std::optional<QString> memberRole(qint64 tripId, qint64 userId);
    void setMember(qint64 tripId, qint64 userId, const QString &role);
    QList<QPair<qint64, QString>> members(qint64 tripId);
    QList<qint64> tripsOf(qint64 userId);

    qint64 insert(const QString &kind, qint64 tripId, qint64 ownerId, qint64 parentId, Json body);
    std::optional<Record> record(qint64 id, const QString &kind);
    QList<Record> records(const QString &kind, const RecordFilter &filter);
    qint64 count(const QString &kind, const RecordFilter &filter);
    void update(const Record &record);
    // Removes the record, its file and every record hanging under it.
    void remove(qint64 id);

    void setBlob(qint64 id, const QByteArray &data);
    std::optional<QByteArray> blob(qint64 id);

private:
    void exec(const QString &sql);
    QSqlQuery select(const QString &columns, const QString &kind, const RecordFilter &filter, const QString &order = {});
    QString m_connection;
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_error;
};

} // namespace devserver
