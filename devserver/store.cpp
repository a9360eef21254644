/*
 * Keeps accounts, token digests, trip memberships, JSON records and blobs in one SQLite database
 * through Qt SQL. Statements with values go through prepared() and run(), which turn a failed
 * prepare or execution into StoreError, while a lookup that finds no row gives nullopt. The
 * constructor opens the database and creates the schema, but reports failure through isOpen() and
 * errorText() instead of throwing. Records of different kinds share one table, with the ids used
 * for filtering in columns and the rest in a JSON body. No method starts a transaction itself, so
 * a caller whose writes must stand or fall together brackets them with begin() and commit() or
 * rollback().
 */
#include "devserver/store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace devserver {

namespace {

// SQLite compiles the statement here, so an unknown table or column throws before any value is
// bound.
QSqlQuery prepared(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw StoreError(q.lastError().text().toStdString());
    return q;
}

// A breached constraint such as UNIQUE or NOT NULL throws here. An UPDATE or DELETE that matches
// no row counts as success, so callers learn nothing about a missing id.
void run(QSqlQuery &q)
{
    if (!q.exec())
        throw StoreError(q.lastError().text().toStdString());
}

Json parseBody(const QByteArray &text)
{
    // The last argument turns parse exceptions off. Malformed or empty text then gives a discarded
    // value, which is not an object, so it reads as {} just as valid text like [1] does.
    Json j = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    return j.is_object() ? j : Json::object();
}

QByteArray dump(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}

// Reads columns by position, so each SELECT that feeds it must list id, kind, trip_id, owner_id,
// parent_id and body in that order.
Record recordFrom(QSqlQuery &q)
{
    Record r;
    r.id = q.value(0).toLongLong();
    r.kind = q.value(1).toString();
    r.tripId = q.value(2).toLongLong();
    r.ownerId = q.value(3).toLongLong();
    r.parentId = q.value(4).toLongLong();
    // The id leads the record, the way readers expect to see it.
    const Json stored = parseBody(q.value(5).toByteArray());
    r.body = Json::object();
    r.body["id"] = r.id;
    // A stored "id" key would overwrite the row's own id in this loop, which is why insert() and
    // update() erase it before writing.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        r.body[it.key()] = it.value();
    return r;
}

User userFrom(QSqlQuery &q)
{
    User u;
    u.id = q.value(0).toLongLong();
    u.email = q.value(1).toString();
    u.displayName = q.value(2).toString();
    u.salt = q.value(3).toByteArray();
    u.hash = q.value(4).toByteArray();
    u.iterations = q.value(5).toInt();
    u.claimed = q.value(6).toBool();
    u.preferences = parseBody(q.value(7).toByteArray());
    return u;
}

// userFrom() reads these columns by index, from id at 0 to preferences at 7, so a change of order
// here needs the same change there.
const char userColumns[] = "id, email, display_name, salt, hash, iterations, claimed, preferences";

} // namespace

// Qt keeps connections by name for the whole process. The random suffix gives each Store its own,
// so opening a second one does not replace the first.
Store::Store(const QString &path)
    : m_connection(QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        return;
    }
    // A failing statement leaves its text in m_error and m_open false, so callers check isOpen()
    // before use. IF NOT EXISTS lets the list run again on an existing database, but it does not
    // alter a table that is already there: a new column needs its own ALTER TABLE.
    try {
        // In WAL mode readers can go on while a write is under way. With synchronous=NORMAL a
        // power loss may cost the latest commits but does not corrupt the database.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " email TEXT NOT NULL UNIQUE COLLATE NOCASE, display_name TEXT NOT NULL,"
                            " salt BLOB, hash BLOB, iterations INTEGER NOT NULL DEFAULT 0,"
                            " claimed INTEGER NOT NULL DEFAULT 0, preferences TEXT NOT NULL DEFAULT '{}')"));
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tokens (digest BLOB PRIMARY KEY, user_id INTEGER NOT NULL,"
                            " kind TEXT NOT NULL, expires_at INTEGER NOT NULL)"));
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS tokens_user ON tokens(user_id, kind)"));
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS members (trip_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
                            " role TEXT NOT NULL, PRIMARY KEY (trip_id, user_id))"));
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS members_user ON members(user_id)"));
        // AUTOINCREMENT keeps the id of a deleted record from being given out again, so an old
        // reference cannot come to mean a newer record.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " kind TEXT NOT NULL, trip_id INTEGER NOT NULL DEFAULT 0,"
                            " owner_id INTEGER NOT NULL DEFAULT 0, parent_id INTEGER NOT NULL DEFAULT 0,"
                            " body TEXT NOT NULL)"));
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS records_trip ON records(kind, trip_id)"));
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS records_owner ON records(kind, owner_id)"));
        exec(QStringLiteral("CREATE INDEX IF NOT EXISTS records_parent ON records(parent_id)"));
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS blobs (record_id INTEGER PRIMARY KEY, data BLOB NOT NULL)"));
        m_open = true;
    } catch (const StoreError &e) {
        m_error = QString::fromStdString(e.what());
    }
}

// The order matters: removeDatabase() expects no QSqlDatabase handle to be left on the connection,
// so m_db is closed and replaced by an empty handle first.
Store::~Store()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

void Store::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw StoreError(q.lastError().text().toStdString());
}

// SQLite does not nest transactions, so a second begin() before commit() or rollback() throws.
void Store::begin()
{
    if (!m_db.transaction())
        throw StoreError(m_db.lastError().text().toStdString());
}

void Store::commit()
{
    if (!m_db.commit())
        throw StoreError(m_db.lastError().text().toStdString());
}

// The result is not checked, so calling this while handling an error raises no second StoreError.
void Store::rollback()
{
    m_db.rollback();
}

std::optional<User> Store::userById(qint64 id)
{
    auto q = prepared(m_db, QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(QLatin1String(userColumns)));
    q.addBindValue(id);
    run(q);
    if (!q.next())
        return std::nullopt;
    return userFrom(q);
}

std::optional<User> Store::userByEmail(const QString &email)
{
    auto q = prepared(m_db, QStringLiteral("SELECT %1 FROM users WHERE email = ?").arg(QLatin1String(userColumns)));
    q.addBindValue(email);
    run(q);
    if (!q.next())
        return std::nullopt;
    return userFrom(q);
}

// Ignores user.id and returns the id SQLite assigned. An email that is already taken throws
// through the UNIQUE constraint.
qint64 Store::createUser(const User &user)
{
    auto q = prepared(m_db, QStringLiteral("INSERT INTO users (email, display_name, salt, hash, iterations, claimed,"
                                           " preferences) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(user.email);
    q.addBindValue(user.displayName);
    q.addBindValue(user.salt);
    q.addBindValue(user.hash);
    q.addBindValue(user.iterations);
    q.addBindValue(user.claimed ? 1 : 0);
    q.addBindValue(dump(user.preferences));
    run(q);
    return q.lastInsertId().toLongLong();
}

// Writes every column except the email, so pass a User read from the store and then changed. In a
// partly filled one the default fields would replace the stored values.
void Store::updateUser(const User &user)
{
    auto q = prepared(m_db, QStringLiteral("UPDATE users SET display_name = ?, salt = ?, hash = ?, iterations = ?,"
                                           " claimed = ?, preferences = ? WHERE id = ?"));
    q.addBindValue(user.displayName);
    q.addBindValue(user.salt);
    q.addBindValue(user.hash);
    q.addBindValue(user.iterations);
    q.addBindValue(user.claimed ? 1 : 0);
    q.addBindValue(dump(user.preferences));
    q.addBindValue(user.id);
    run(q);
}

void Store::addToken(const QByteArray &digest, qint64 userId, const QString &kind, const QDateTime &expires)
{
    auto q = prepared(m_db, QStringLiteral("INSERT INTO tokens (digest, user_id, kind, expires_at) VALUES (?, ?, ?, ?)"));
    q.addBindValue(digest);
    q.addBindValue(userId);
    q.addBindValue(kind);
    q.addBindValue(expires.toSecsSinceEpoch());
    run(q);
}

// The kind is part of the match, so a reset token does not pass as a session. Times compare in
// whole seconds and the end is exclusive: a token expiring at 1000 is accepted at 999 and refused
// at 1000. Expired rows are skipped here, not deleted.
std::optional<qint64> Store::tokenUser(const QByteArray &digest, const QString &kind, const QDateTime &now)
{
    auto q = prepared(m_db, QStringLiteral("SELECT user_id FROM tokens WHERE digest = ? AND kind = ? AND expires_at > ?"));
    q.addBindValue(digest);
    q.addBindValue(kind);
    q.addBindValue(now.toSecsSinceEpoch());
    run(q);
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

void Store::deleteTokensOfUser(qint64 userId, const QString &kind, const QByteArray &keepDigest)
{
    auto q = prepared(m_db, QStringLiteral("DELETE FROM tokens WHERE user_id = ? AND kind = ? AND digest != ?"));
    q.addBindValue(userId);
    q.addBindValue(kind);
    // An empty keepDigest means that no token is kept. Binding NULL would make digest != ? yield
    // NULL for each row and delete nothing, so a one-byte value is bound instead; it spares no row
    // as long as no stored digest equals it.
    q.addBindValue(keepDigest.isEmpty() ? QByteArray("-") : keepDigest);
    run(q);
}

std::optional<QString> Store::memberRole(qint64 tripId, qint64 userId)
{
    auto q = prepared(m_db, QStringLiteral("SELECT role FROM members WHERE trip_id = ? AND user_id = ?"));
    q.addBindValue(tripId);
    q.addBindValue(userId);
    run(q);
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// The primary key allows one row per trip and user, so a second call changes the role in place.
// The row keeps its rowid, and with it the user's position in members().
void Store::setMember(qint64 tripId, qint64 userId, const QString &role)
{
    auto q = prepared(m_db, QStringLiteral("INSERT INTO members (trip_id, user_id, role) VALUES (?, ?, ?)"
                                           " ON CONFLICT(trip_id, user_id) DO UPDATE SET role = excluded.role"));
    q.addBindValue(tripId);
    q.addBindValue(userId);
    q.addBindValue(role);
    run(q);
}

QList<QPair<qint64, QString>> Store::members(qint64 tripId)
{
    auto q = prepared(m_db, QStringLiteral("SELECT user_id, role FROM members WHERE trip_id = ? ORDER BY rowid"));
    q.addBindValue(tripId);
    run(q);
    QList<QPair<qint64, QString>> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

QList<qint64> Store::tripsOf(qint64 userId)
{
    auto q = prepared(m_db, QStringLiteral("SELECT trip_id FROM members WHERE user_id = ? ORDER BY trip_id"));
    q.addBindValue(userId);
    run(q);
    QList<qint64> out;
    while (q.next())
        out.append(q.value(0).toLongLong());
    return out;
}

qint64 Store::insert(const QString &kind, qint64 tripId, qint64 ownerId, qint64 parentId, Json body)
{
    // The id lives only in its column and recordFrom() puts it back on reading. A missing key is
    // fine, but erase() by key throws nlohmann's type_error when body is not an object.
    body.erase("id");
    auto q = prepared(m_db, QStringLiteral("INSERT INTO records (kind, trip_id, owner_id, parent_id, body)"
                                           " VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(kind);
    q.addBindValue(tripId);
    q.addBindValue(ownerId);
    q.addBindValue(parentId);
    q.addBindValue(dump(body));
    run(q);
    return q.lastInsertId().toLongLong();
}

// An id that exists under another kind is reported as missing, so callers need not compare kinds
// themselves.
std::optional<Record> Store::record(qint64 id, const QString &kind)
{
    auto q = prepared(m_db, QStringLiteral("SELECT id, kind, trip_id, owner_id, parent_id, body FROM records"
                                           " WHERE id = ? AND kind = ?"));
    q.addBindValue(id);
    q.addBindValue(kind);
    run(q);
    if (!q.next())
        return std::nullopt;
    return recordFrom(q);
}

// Adds one condition for each nonzero id in the filter. Since 0 means no condition, a filter
// cannot ask for rows whose column holds 0. The columns and order texts go into the SQL unescaped,
// so pass only constants, not input.
QSqlQuery Store::select(const QString &columns, const QString &kind, const RecordFilter &filter, const QString &order)
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM records WHERE kind = ?");
    if (filter.tripId)
        sql += QStringLiteral(" AND trip_id = ?");
    if (filter.ownerId)
        sql += QStringLiteral(" AND owner_id = ?");
    if (filter.parentId)
        sql += QStringLiteral(" AND parent_id = ?");
    sql += order;
    auto q = prepared(m_db, sql);
    // Values must be bound in the order their placeholders were appended. With tripId 7 and
    // parentId 3 the conditions are kind, trip_id, parent_id and the values are kind, 7, 3.
    q.addBindValue(kind);
    if (filter.tripId)
        q.addBindValue(filter.tripId);
    if (filter.ownerId)
        q.addBindValue(filter.ownerId);
    if (filter.parentId)
        q.addBindValue(filter.parentId);
    run(q);
    return q;
}

QList<Record> Store::records(const QString &kind, const RecordFilter &filter)
{
    // The column list follows the positions recordFrom() expects. Rows are copied into the list
    // before returning, so a caller may change records while walking through it.
    auto q = select(QStringLiteral("id, kind, trip_id, owner_id, parent_id, body"), kind, filter,
                    QStringLiteral(" ORDER BY id"));
    QList<Record> out;
    while (q.next())
        out.append(recordFrom(q));
    return out;
}

qint64 Store::count(const QString &kind, const RecordFilter &filter)
{
    auto q = select(QStringLiteral("COUNT(*)"), kind, filter);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Leaves kind and trip_id as stored, so changing those fields in the Record has no effect. The
// body is replaced as a whole, not merged.
void Store::update(const Record &record)
{
    Json body = record.body;
    body.erase("id");
    auto q = prepared(m_db, QStringLiteral("UPDATE records SET owner_id = ?, parent_id = ?, body = ? WHERE id = ?"));
    q.addBindValue(record.ownerId);
    q.addBindValue(record.parentId);
    q.addBindValue(dump(body));
    q.addBindValue(record.id);
    run(q);
}

// Walks the tree with a stack: if 1 has children 2 and 3, it deletes 1, then 3, then 2. Each row
// is deleted before its children are visited, so even a cycle of parent ids ends. Do not pass 0,
// because records without a parent store 0 there and would all count as its children. The deletes
// are separate statements, so a failure midway leaves a partial result unless a transaction
// surrounds the call.
void Store::remove(qint64 id)
{
    QList<qint64> pending{id};
    while (!pending.isEmpty()) {
        const qint64 current = pending.takeLast();
        auto children = prepared(m_db, QStringLiteral("SELECT id FROM records WHERE parent_id = ?"));
        children.addBindValue(current);
        run(children);
        while (children.next())
            pending.append(children.value(0).toLongLong());
        auto del = prepared(m_db, QStringLiteral("DELETE FROM records WHERE id = ?"));
        del.addBindValue(current);
        run(del);
        auto delBlob = prepared(m_db, QStringLiteral("DELETE FROM blobs WHERE record_id = ?"));
        delBlob.addBindValue(current);
        run(delBlob);
    }
}

void Store::setBlob(qint64 id, const QByteArray &data)
{
    auto q = prepared(m_db, QStringLiteral("INSERT INTO blobs (record_id, data) VALUES (?, ?)"
                                           " ON CONFLICT(record_id) DO UPDATE SET data = excluded.data"));
    q.addBindValue(id);
    q.addBindValue(data);
    run(q);
}

// Nullopt means that nothing is stored under the id; a stored blob of zero length comes back as an
// empty array.
std::optional<QByteArray> Store::blob(qint64 id)
{
    auto q = prepared(m_db, QStringLiteral("SELECT data FROM blobs WHERE record_id = ?"));
    q.addBindValue(id);
    run(q);
    if (!q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
}

} // namespace devserver
