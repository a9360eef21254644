// libFuzzer entry over the development server's request handling: the bytes are what a client
// sends on one connection. The strict request reader splits them into requests and the server
// answers each one, in process, over a fresh in-memory store holding the demo account and its
// trip, so every input starts from the same state. The demo account is signed in under the fixed
// token "fuzz-session", which lets the fuzzer reach the routes behind sign-in. Nothing may crash,
// hang, or answer outside the HTTP status range; a JSON answer must be JSON.
#include "devserver/apiserver.h"
#include "devserver/credentials.h"
#include "devserver/requestparser.h"
#include "devserver/seeder.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // No outbox folder: mail the server would send is not written anywhere.
    devserver::ApiServer::Options options;
    options.passwordIterations = 1;
    options.clock = &fixedNow;
    devserver::ApiServer server(options);
    if (!server.isReady())
        __builtin_trap();
    const devserver::Seeder::Result seeded = devserver::Seeder::seed(server, QStringLiteral("fuzz password"));
    devserver::Store &store = server.store();
    store.begin();
    store.addToken(devserver::Credentials::digest(sessionToken), store.userByEmail(seeded.email)->id,
                   QStringLiteral("session"), fixedNow().addDays(1));
    store.commit();

    RequestParser::Limits limits;
    limits.maxBody = 2 * 1024 * 1024;
    RequestParser parser(limits);
    QByteArray stream(reinterpret_cast<const char *>(data), qsizetype(size));
    for (int i = 0; i < maxRequestsPerInput; ++i) {
        if (parser.feed(stream) != RequestParser::State::Complete)
            break;
        checkResponse(server.handle(parser.takeRequest()));
    }
    return 0;
}
