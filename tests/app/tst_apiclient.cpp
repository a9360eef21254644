/*
 * Replies are queued on a recording transport, a client coroutine is run to its end with runTask,
 * and the checks then look at two sides: the outcome runTask hands back and the request the
 * transport kept. The table slots supply rows by column name, and the slot of the same name
 * without the suffix fetches them. A reply has to be queued before the request that consumes it.
 * Tests that look at the request alone queue nothing and ignore the outcome. Host configuration is
 * the one piece of process-wide state, so it is reset before each test.
 */
#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/core/testing/recordingtransport.h"

#include "app/core/testing/taskresult.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// url_data() stores query parameters in a test column, which needs a registered metatype. The
// macro specialises a template, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QueryParams)

namespace {

const QString Host = u"api.example.org"_qs;

// Built afresh inside a test function, so queued replies and recorded requests from one data row
// cannot reach the next.
struct Fixture
{
    // Must stay above api: members are initialised in declaration order, and the client's
    // initialiser reads this pointer. Sharing ownership lets the test inspect the same transport
    // the client sends through.
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    ApiClient api{transport, Host};
};

} // namespace

// The REST client's verbs: URL and query building, headers, bodies, the reply rule and its
// failures, against the recording transport.
class TestApiClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void decode_data();
    void decode();
    void getBytes_data();
    void getBytes();
    void url_data();
    void url();
    void headers_data();
    void headers();
    void tokenReadWhenSent();
    void bodyKeepsOrderAndNumberForms();
    void transportFailurePassesThrough();
    void missingOrBadHostSendsNothing_data();
    void missingOrBadHostSendsNothing();
    void hostSetting();
    void idSegment_data();
    void idSegment();
    void entryKindIsOneSegment();
};

// Qt Test calls this before each test function and again before each data row.
void TestApiClient::init()
{
    // The variable outranks the stored setting, so a value from the developer's shell, or the
    // empty one hostSetting() leaves behind, must not leak into a test.
    qunsetenv(ApiClient::HostEnvironmentVariable);
}

// decode() tells success from failure by whether expectedMessage is empty. A failure row therefore
// needs a message, or it would be checked as a success.
void TestApiClient::decode_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expectedJson"); // the value's JSON text when it succeeds
    QTest::addColumn<QString>("expectedMessage"); // the ApiException's message when it fails

    const QByteArray json("application/json");
    QTest::newRow("204-empty-is-null") << 204 << json << QByteArray() << u"null"_qs << QString();
    QTest::newRow("200-empty-list") << 200 << json << QByteArray("[]") << u"[]"_qs << QString();
    QTest::newRow("200-null") << 200 << json << QByteArray("null") << u"null"_qs << QString();
    // Guards a lossless round trip: z stays ahead of a, and 2.0 does not shrink to 2. A sorting
    // map or a merged number type would break this row.
    QTest::newRow("200-object-keeps-order") << 200 << json << QByteArray(R"({"z":1,"a":2.0})")
                                            << uR"({"z":1,"a":2.0})"_qs << QString();
    QTest::newRow("200-top-level-scalar") << 200 << json << QByteArray(R"("ok")") << uR"("ok")"_qs << QString();
    // A body that does not parse under a success status becomes null instead of a failure, so
    // callers that need a certain shape must check for it themselves.
    QTest::newRow("200-not-json-is-null") << 200 << json << QByteArray("<html>") << u"null"_qs << QString();
    // This row and the next two sit on the edges of the success range: 299 passes, while 199 and
    // 300 fail.
    QTest::newRow("299-succeeds") << 299 << json << QByteArray("1") << u"1"_qs << QString();
    QTest::newRow("199-fails") << 199 << json << QByteArray("{}") << QString() << u"Request failed (199)"_qs;
    QTest::newRow("300-fails") << 300 << json << QByteArray() << QString() << u"Request failed (300)"_qs;
    QTest::newRow("400-error-text") << 400 << json << QByteArray(R"({"error":"Wrong password"})")
                                    << QString() << u"Wrong password"_qs;
    // An error value that is not text is still shown, as its JSON form: 42 gives the message "42".
    // Null, in the next row, counts as no error text and gives the status message.
    QTest::newRow("400-error-number") << 400 << json << QByteArray(R"({"error":42})") << QString() << u"42"_qs;
    QTest::newRow("422-error-null") << 422 << json << QByteArray(R"({"error":null})") << QString()
                                    << u"Request failed (422)"_qs;
    QTest::newRow("500-html") << 500 << QByteArray("text/html") << QByteArray("<html><body>Oops</body></html>")
                              << QString() << u"Request failed (500)"_qs;
    // The error key is looked up in a top-level object; one inside a list does not count, so the
    // status message is used.
    QTest::newRow("404-error-in-list") << 404 << json << QByteArray(R"([{"error":"x"}])") << QString()
                                       << u"Request failed (404)"_qs;

    // Charset rule.
    const QByteArray utf8Body = QByteArray(R"({"n":"Zo)") + "\xC3\xAB" + QByteArray(R"("})");
    QTest::newRow("json-without-charset-is-utf8") << 200 << json << utf8Body << u"{\"n\":\"Zoë\"}"_qs << QString();
    // Read as Latin-1, the two UTF-8 bytes C3 AB turn into two characters, Ã and «, where the JSON
    // default above gives a single ë.
    QTest::newRow("text-without-charset-is-latin1") << 200 << QByteArray("text/plain") << utf8Body
                                                    << u"{\"n\":\"ZoÃ«\"}"_qs << QString();
    QTest::newRow("no-content-type-is-latin1") << 200 << QByteArray() << utf8Body << u"{\"n\":\"ZoÃ«\"}"_qs << QString();
    QTest::newRow("json-case-insensitive-type") << 200 << QByteArray("Application/JSON") << utf8Body
                                                << u"{\"n\":\"Zoë\"}"_qs << QString();
    // In Latin-1 ë is the single byte EB. In UTF-8 that byte opens a three-byte sequence, so the
    // quote following it makes the same body invalid there.
    const QByteArray latin1Body = QByteArray(R"({"n":"Zo)") + "\xEB" + QByteArray(R"("})");
    QTest::newRow("declared-latin1") << 200 << QByteArray("application/json; charset=ISO-8859-1") << latin1Body
                                     << u"{\"n\":\"Zoë\"}"_qs << QString();
    QTest::newRow("declared-utf8-quoted") << 200 << QByteArray("application/json; charset=\"utf-8\"") << utf8Body
                                          << u"{\"n\":\"Zoë\"}"_qs << QString();
    QTest::newRow("invalid-utf8-is-null") << 200 << json << latin1Body << u"null"_qs << QString();
    // The body has an error key, but the byte FF cannot occur in UTF-8. The text is unreadable as
    // a whole, so the status message takes over.
    QTest::newRow("invalid-utf8-error-body-unreadable")
        << 400 << json << QByteArray(R"({"error":"b)") + "\xFF" + QByteArray(R"("})") << QString()
        << u"Request failed (400)"_qs;
    // ASCII ends at 7F, so EB makes the body undecodable and the result is null, not a text with a
    // replacement character.
    QTest::newRow("ascii-with-high-byte-is-null") << 200 << QByteArray("application/json; charset=us-ascii")
                                                  << latin1Body << u"null"_qs << QString();
    QTest::newRow("unknown-charset-is-latin1") << 200 << QByteArray("application/json; charset=windows-1252")
                                               << latin1Body << u"{\"n\":\"Zoë\"}"_qs << QString();
}

// Each row is checked twice, through get() and through the static decode(), so the verb cannot
// drift from the rule it applies.
void TestApiClient::decode()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expectedJson);
    QFETCH(QString, expectedMessage);

    // Straight through the rule, and through a verb over the transport.
    HttpResponse response{status, {}, body};
    // An empty column stands for a reply without the header, not for a header with an empty value.
    if (!contentType.isEmpty())
        response.headers.append({"Content-Type", contentType});

    Fixture f;
    f.transport->enqueue(response);
    const auto result = runTask(f.api.get(u"/x"_qs));
    if (expectedMessage.isEmpty()) {
        // QVERIFY leaves the function when it fails, which protects the dereference on the next
        // line. The pointer check in the other branch does the same job.
        QVERIFY(result.value);
        QCOMPARE(QString::fromStdString(result.value->dump()), expectedJson);
        QCOMPARE(QString::fromStdString(ApiClient::decode(response).dump()), expectedJson);
    } else {
        const auto *e = result.failure<ApiException>();
        QVERIFY(e);
        QCOMPARE(e->statusCode(), status);
        QCOMPARE(e->message(), expectedMessage);
        // Called directly, the rule throws; through the verb the same exception arrives captured
        // in the task result.
        QVERIFY_THROWS_EXCEPTION(ApiException, ApiClient::decode(response));
    }
}

void TestApiClient::getBytes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expectedMessage");
    // The length is given because the bytes contain a NUL: without it the array would end after
    // eight bytes and the last two would go untested.
    QTest::newRow("200-raw-bytes") << 200 << QByteArray("\x89PNG\r\n\x1a\n\0\xFF", 10) << QString();
    QTest::newRow("200-empty") << 200 << QByteArray() << QString();
    // Byte downloads use a fixed message with the status and do not read the error text, unlike
    // the JSON verbs.
    QTest::newRow("404-ignores-server-error") << 404 << QByteArray(R"({"error":"No such photo"})")
                                              << u"Photo load failed (404)"_qs;
    QTest::newRow("302-fails") << 302 << QByteArray() << u"Photo load failed (302)"_qs;
}

void TestApiClient::getBytes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expectedMessage);
    Fixture f;
    f.transport->enqueue(status, body);
    const auto result = runTask(f.api.getBytes(u"/trips/1/documents/2"_qs));
    QCOMPARE(f.transport->lastRequest().method, QByteArray("GET"));
    if (expectedMessage.isEmpty()) {
        QVERIFY(result.value);
        QCOMPARE(*result.value, body);
    } else {
        const auto *e = result.failure<ApiException>();
        QVERIFY(e);
        QCOMPARE(e->statusCode(), status);
        QCOMPARE(e->message(), expectedMessage);
    }
}

void TestApiClient::url_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QueryParams>("query");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain-path") << Host << u"/trips/12/members"_qs << QueryParams()
                                << QByteArray("https://api.example.org/travel/api/v1/trips/12/members");
    QTest::newRow("host-with-port") << u"localhost:8443"_qs << u"/trips"_qs << QueryParams()
                                    << QByteArray("https://localhost:8443/travel/api/v1/trips");
    // Spaces become plus signs, é becomes its UTF-8 bytes C3 A9 in percent form, and the
    // parameters keep the order they were given in.
    QTest::newRow("query-space-non-ascii-order")
        << Host << u"/places/details"_qs
        << QueryParams{{u"name"_qs, u"Café de Flore"_qs}, {u"lat"_qs, u"48.5"_qs}, {u"lng"_qs, u"2.25"_qs}}
        << QByteArray("https://api.example.org/travel/api/v1/places/details?name=Caf%C3%A9+de+Flore&lat=48.5&lng=2.25");
    // Since a plus sign stands for a space here, a literal one has to travel as %2B; & and = are
    // escaped so that they do not split the value.
    QTest::newRow("query-delimiters") << Host << u"/x"_qs << QueryParams{{u"q"_qs, u"a+b&c=d"_qs}}
                                      << QByteArray("https://api.example.org/travel/api/v1/x?q=a%2Bb%26c%3Dd");
    // An empty parameter list must leave a query already written in the path alone.
    QTest::newRow("path-query-kept-without-params") << Host << u"/packing?trip_id=7"_qs << QueryParams()
                                                    << QByteArray("https://api.example.org/travel/api/v1/packing?trip_id=7");
    // An escaped slash must survive as %2F. Decoding it would split the segment, and escaping it
    // again would give %252F.
    QTest::newRow("encoded-segment-kept") << Host << u"/trips/1/documents/a%2Fb"_qs << QueryParams()
                                          << QByteArray("https://api.example.org/travel/api/v1/trips/1/documents/a%2Fb");
}

void TestApiClient::url()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QueryParams, query);
    QFETCH(QByteArray, expected);
    Fixture f;
    f.api.setHost(host);
    // The encoded form is compared because it shows the escapes as they are sent; a display form
    // could hide a difference.
    QCOMPARE(f.api.url(path, query).toEncoded(), expected);
    // What the transport receives is the same URL.
    runTask(f.api.get(path, query));
    QCOMPARE(f.transport->lastRequest().url.toEncoded(), expected);
}

// Four verbs, each with and without a token, give eight rows.
void TestApiClient::headers_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("signedIn");
    for (const char *verb : {"GET", "POST", "PUT", "DELETE"}) {
        QTest::addRow("%s-signed-out", verb) << QByteArray(verb) << false;
        QTest::addRow("%s-signed-in", verb) << QByteArray(verb) << true;
    }
}

void TestApiClient::headers()
{
    QFETCH(QByteArray, verb);
    QFETCH(bool, signedIn);
    Fixture f;
    if (signedIn)
        f.api.setToken(u"tok-123"_qs);
    if (verb == "GET")
        runTask(f.api.get(u"/a"_qs));
    else if (verb == "POST")
        runTask(f.api.post(u"/a"_qs, Json::object()));
    else if (verb == "PUT")
        runTask(f.api.put(u"/a"_qs, Json::object()));
    else
        runTask(f.api.del(u"/a"_qs));

    const HttpRequest &r = f.transport->lastRequest();
    QCOMPARE(r.method, verb);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(r.hasHeader("Authorization"), signedIn);
    if (signedIn)
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-123"));
    // The exact count catches a stray extra header that the checks by name would miss.
    QCOMPARE(r.headers.size(), signedIn ? 2 : 1);
    // GET and DELETE send no body, although they do carry the Content-Type header.
    if (verb == "GET" || verb == "DELETE")
        QVERIFY(r.body.isEmpty());
}

// One client sends three requests while its token changes in between. A token fixed at
// construction, or kept after clearToken(), would show up in the recorded headers.
void TestApiClient::tokenReadWhenSent()
{
    Fixture f;
    f.api.setToken(u"first"_qs);
    runTask(f.api.get(u"/a"_qs));
    f.api.clearToken();
    runTask(f.api.get(u"/b"_qs));
    f.api.setToken(u"second"_qs);
    runTask(f.api.get(u"/c"_qs));
    const auto &rs = f.transport->requests();
    // The count is checked first because the lines below index the list directly.
    QCOMPARE(rs.size(), 3);
    QCOMPARE(rs[0].header("Authorization"), QByteArray("Bearer first"));
    QVERIFY(!rs[1].hasHeader("Authorization"));
    QCOMPARE(rs[2].header("Authorization"), QByteArray("Bearer second"));
}

// The keys are inserted out of alphabetical order, and 2.0 stands next to 2, so sorting or number
// conversion on the way out would change the bytes.
void TestApiClient::bodyKeepsOrderAndNumberForms()
{
    Fixture f;
    Json body = Json::object();
    body["zeta"] = "Zoë";
    body["alpha"] = 2.0;
    body["count"] = 2;
    body["list"] = Json::array({true, nullptr});
    runTask(f.api.post(u"/a"_qs, body));
    QCOMPARE(f.transport->lastRequest().body,
             QByteArray(R"({"zeta":"Zo)") + "\xC3\xAB" + QByteArray(R"(","alpha":2.0,"count":2,"list":[true,null]})"));
}

// A failure without a reply must reach the caller as its own type; the last check makes sure it
// cannot also be caught as a refusal by the server.
void TestApiClient::transportFailurePassesThrough()
{
    Fixture f;
    f.transport->enqueueTransportFailure(u"Connection refused"_qs);
    const auto result = runTask(f.api.get(u"/a"_qs));
    const auto *e = result.failure<TransportError>();
    QVERIFY(e);
    QCOMPARE(e->message(), u"Connection refused"_qs);
    QVERIFY(!result.failure<ApiException>());
}

// A host may be a name with an optional port and no more. A slash, question mark or hash would end
// the authority early, and text before an @ would be read as user info.
void TestApiClient::missingOrBadHostSendsNothing_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("unset") << QString();
    QTest::newRow("blank") << u"   "_qs;
    QTest::newRow("user-info") << u"user@evil.example"_qs;
    QTest::newRow("path") << u"evil.example/steal"_qs;
    QTest::newRow("query") << u"evil.example?x=1"_qs;
    QTest::newRow("fragment") << u"evil.example#x"_qs;
}

void TestApiClient::missingOrBadHostSendsNothing()
{
    QFETCH(QString, host);
    auto transport = std::make_shared<RecordingTransport>();
    // The constructor accepts a bad host without complaint; the failure appears when a request is
    // run.
    ApiClient api(transport, host);
    const auto result = runTask(api.get(u"/trips"_qs));
    const auto *e = result.failure<TransportError>();
    QVERIFY(e);
    // The message has to name both places where the host can be set, the environment variable and
    // the settings key.
    QVERIFY2(e->message().contains(u"ROAMWELL_API_HOST"), qPrintable(e->message()));
    QVERIFY(e->message().contains(u"api/host"));
    QVERIFY(transport->requests().isEmpty());
}

// Walks the order of precedence: a non-empty environment variable, then the stored setting, then
// an empty string. A null settings pointer is accepted.
void TestApiClient::hostSetting()
{
    // Declared before the settings object so that it is destroyed after it: the settings may still
    // write their file on destruction.
    QTemporaryDir dir;
    QSettings prefs(dir.filePath(u"prefs.ini"_qs), QSettings::IniFormat);
    QCOMPARE(ApiClient::hostSetting(&prefs), QString());
    QCOMPARE(ApiClient::hostSetting(nullptr), QString());

    prefs.setValue(u"api/host"_qs, u"prefs.example:9000"_qs);
    QCOMPARE(ApiClient::hostSetting(&prefs), u"prefs.example:9000"_qs);

    qputenv(ApiClient::HostEnvironmentVariable, "env.example");
    QCOMPARE(ApiClient::hostSetting(&prefs), u"env.example"_qs);
    // A variable that is set but empty does not hide the stored value.
    qputenv(ApiClient::HostEnvironmentVariable, "");
    QCOMPARE(ApiClient::hostSetting(&prefs), u"prefs.example:9000"_qs);
}

// Ids are written as JSON text, so the column can hold numbers, strings, null and maps. A string
// id thus has its own quotes inside the raw literal.
void TestApiClient::idSegment_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::newRow("integer") << QByteArray("7") << u"7"_qs;
    QTest::newRow("text-unchanged") << QByteArray(R"("doc-7_a.pdf")") << u"doc-7_a.pdf"_qs;
    // The slashes are escaped, so the whole id stays one path segment; the dots may remain because
    // the segment is no longer exactly "..".
    QTest::newRow("slash-stays-in-segment") << QByteArray(R"("../a/b")") << u"..%2Fa%2Fb"_qs;
    QTest::newRow("query-chars-encoded") << QByteArray(R"("a?b#c d")") << u"a%3Fb%23c%20d"_qs;
    QTest::newRow("whole-double") << QByteArray("7.0") << u"7.0"_qs;
    QTest::newRow("null-refused") << QByteArray("null") << QString();
    QTest::newRow("empty-refused") << QByteArray(R"("")") << QString();
    // A segment of one or two dots is a relative step in a URL and would change the path, and
    // escaping does not help, so it is refused.
    QTest::newRow("dot-refused") << QByteArray(R"(".")") << QString();
    QTest::newRow("dotdot-refused") << QByteArray(R"("..")") << QString();
    QTest::newRow("map-refused") << QByteArray(R"({"id":1})") << QString();
}

void TestApiClient::idSegment()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, expected);
    Fixture f;
    const auto result = runTask(f.api.deleteTripDocument(3, Json::parse(id.toStdString())));
    if (expected.isEmpty()) {
        const auto *e = result.failure<ApiException>();
        QVERIFY(e);
        // Status 0 marks a refusal made in the client before anything is sent, as the empty
        // request list confirms.
        QCOMPARE(e->statusCode(), 0);
        QVERIFY(e->message().contains(u"document id"));
        QVERIFY(f.transport->requests().isEmpty());
    } else {
        QVERIFY(result.value);
        QCOMPARE(f.transport->lastRequest().url.toEncoded(),
                 "https://api.example.org/travel/api/v1/trips/3/documents/" + expected.toLatin1());
    }
}

// The kind is text placed in the path between two numbers, so it follows the same segment rule as
// a document id.
void TestApiClient::entryKindIsOneSegment()
{
    Fixture f;
    runTask(f.api.deleteItem(1, u"../../trips"_qs, 2));
    QCOMPARE(f.transport->lastRequest().url.toEncoded(),
             QByteArray("https://api.example.org/travel/api/v1/trips/1/items/..%2F..%2Ftrips/2"));

    // Drops the request sent above, so that the final check speaks for the refused kinds alone.
    f.transport->clear();
    for (const QString &kind : {QString(), u"."_qs, u".."_qs}) {
        const auto result = runTask(f.api.createItem(1, kind, Json::object()));
        const auto *e = result.failure<ApiException>();
        QVERIFY(e);
        QCOMPARE(e->statusCode(), 0);
    }
    QVERIFY(f.transport->requests().isEmpty());
}

// Runs the tests with a core application and no GUI. The class with Q_OBJECT lives in this source
// file, so its generated moc code is included after it.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"
