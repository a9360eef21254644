// libFuzzer entry over the development server's request handling: the bytes are what a client
// sends on one connection. The strict request reader splits them into requests and the server
// answers each one, in process, over an in-memory store holding the demo account and its trip;
// after every input the store is put back as it was, so every input starts from the same state.
// The demo account is signed in under the fixed token "fuzz-session", which lets the fuzzer reach
// the routes behind sign-in. Nothing may crash, hang, or answer outside the HTTP status range; a
// JSON answer must be JSON.
#include "devserver/apiserver.h"
#include "devserver/credentials.h"
#include "devserver/requestparser.h"
#include "devserver/seeder.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

using devserver::RequestParser;

const QByteArray sessionToken = "fuzz-session";
// Enough for a pipelined run of requests, few enough to keep one input fast.
constexpr int maxRequestsPerInput = 16;

QDateTime fixedNow()
{
    return QDateTime(QDate(2027, 6, 1), QTime(12, 0), Qt::UTC);
}

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void run(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql)) {
        std::fprintf(stderr, "devserver_request_fuzz: %s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
        std::abort();
    }
}

// The seeded server. Seeding costs far more than the requests of one input, so it is done once:
// the seeded tables are copied aside into a second in-memory database and copied back (with the
// id counters) after every input.
class Fixture
{
public:
    Fixture()
        : m_server(options())
    {
        const devserver::Seeder::Result seeded = devserver::Seeder::seed(m_server, QStringLiteral("fuzz password"));
        devserver::Store &store = m_server.store();
        store.begin();
        store.addToken(devserver::Credentials::digest(sessionToken), store.userByEmail(seeded.email)->id,
                       QStringLiteral("session"), fixedNow().addDays(1));
        store.commit();

        const QStringList connections = QSqlDatabase::connectionNames();
        if (!m_server.isReady() || connections.size() != 1)
            std::abort();
        m_db = QSqlDatabase::database(connections.first());
        QSqlQuery query(m_db);
        run(query, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (query.next())
            m_tables.append(query.value(0).toString());
        run(query, QStringLiteral("ATTACH DATABASE ':memory:' AS pristine"));
        for (const QString &table : m_tables)
            run(query, QStringLiteral("CREATE TABLE pristine.%1 AS SELECT * FROM main.%1").arg(table));
        run(query, QStringLiteral("CREATE TABLE pristine.sequence AS SELECT * FROM main.sqlite_sequence"));
    }

    devserver::ApiServer &server() { return m_server; }

    void reset()
    {
        QSqlQuery query(m_db);
        run(query, QStringLiteral("BEGIN"));
        for (const QString &table : m_tables) {
            run(query, QStringLiteral("DELETE FROM main.%1").arg(table));
            run(query, QStringLiteral("INSERT INTO main.%1 SELECT * FROM pristine.%1").arg(table));
        }
        run(query, QStringLiteral("DELETE FROM main.sqlite_sequence"));
        run(query, QStringLiteral("INSERT INTO main.sqlite_sequence SELECT * FROM pristine.sequence"));
        run(query, QStringLiteral("COMMIT"));
    }

private:
    static devserver::ApiServer::Options options()
    {
        // In memory, and no outbox folder: mail the server would send is not written anywhere.
        devserver::ApiServer::Options o;
        o.passwordIterations = 1;
        o.clock = &fixedNow;
        return o;
    }

    devserver::ApiServer m_server;
    QSqlDatabase m_db;
    QStringList m_tables;
};

Fixture *fixture = nullptr;

void checkResponse(const devserver::HttpResponse &response)
{
    if (response.status < 100 || response.status > 599)
        __builtin_trap();
    for (const auto &[name, value] : response.headers) {
        if (name == "Content-Type" && value == "application/json") {
            const QByteArray &body = response.body;
            if (!devserver::Json::accept(body.constData(), body.constData() + body.size()))
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Storage failures and refused requests are logged; at millions of inputs that is only noise.
    qInstallMessageHandler(dropMessages);
    static QCoreApplication app(*argc, *argv);
    static Fixture seeded;
    fixture = &seeded;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    RequestParser::Limits limits;
    limits.maxBody = 2 * 1024 * 1024;
    RequestParser parser(limits);
    QByteArray stream(reinterpret_cast<const char *>(data), qsizetype(size));
    for (int i = 0; i < maxRequestsPerInput; ++i) {
        if (parser.feed(stream) != RequestParser::State::Complete)
            break;
        checkResponse(fixture->server().handle(parser.takeRequest()));
    }
    fixture->reset();
    return 0;
}
