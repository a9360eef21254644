// The online place source against a loopback HTTP server that replays jsonv2 replies in the
// service's documented shape: the query strings it sends, how replies become places, the
// failures the map-search channel reports, and the one-request-at-a-time pacing.

#include "engine/binarymessenger.h"
#include "engine/channelerrors.h"
#include "engine/methodchannel.h"
#include "host/mapsearchplugin.h"
#include "platform/places/nominatimplacesource.h"
#include "tests/engine/enginetest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

#include <deque>
#include <memory>

namespace {

// A fixture that cannot be opened gives an empty body. The test then fails on its checks of the
// reply, not here.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/gazetteer/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers each HTTP request with the next queued reply and records what was asked.
class ReplayServer : public QObject
{
public:
    // What the tests need to know of a request. The URL is made absolute, so its path and query
    // can be examined separately.
    struct Request
    {
        QUrl url;
        QByteArray userAgent;
    };

    // Port 0 lets the system pick a free port, which baseUrl reads back, so test programs running
    // side by side do not collide.
    ReplayServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them all.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Each connection collects its bytes in a buffer of its own. The readyRead handler
                // shares ownership, so the buffer lives as long as that connection to the socket
                // does.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // TCP may deliver the request in pieces. The blank line ends the head, and
                    // nothing is answered before it has arrived.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    answer(socket, *buffer);
                });
            }
        });
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }
    // Replies are used up in the order they were queued, one per request, so a test queues them
    // before it sends.
    void queue(int status, QByteArray body) { m_replies.push_back({status, std::move(body)}); }

    // Requests in order of arrival. A later one may reallocate the vector, so references into it
    // are good only once the expected requests are in.
    std::vector<Request> requests;

private:
    void answer(QTcpSocket *socket, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        Request request;
        // The request line "GET /search?q=tea HTTP/1.1" splits at its blanks, and part 1 is the
        // target. Reading it as encoded text keeps an escaped ampersand inside its value, where it
        // cannot pass for a separator.
        request.url = baseUrl().resolved(QUrl::fromEncoded(lines.front().split(' ').value(1)));
        for (const QByteArray &line : lines) {
            // HTTP header names ignore case, so a lowered copy is compared, but the value is cut
            // from the original line. The prefix is 11 characters long, and trimming also removes
            // the carriage return left by the split.
            if (line.toLower().startsWith("user-agent:"))
                request.userAgent = line.mid(11).trimmed();
        }
        requests.push_back(request);
        // The pair is copied, so status and body stay valid after pop_front. With nothing queued
        // the answer is 404, which turns an unplanned request into a visible failure.
        const auto [status, body] = m_replies.empty() ? std::pair{404, QByteArray()} : m_replies.front();
        if (!m_replies.empty())
            m_replies.pop_front();
        // The length is counted in bytes, as HTTP requires. Closing after each reply makes the
        // client open a new connection for its next request, so a buffer does not have to hold two
        // of them.
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes once the pending bytes have been written, so the reply is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::deque<std::pair<int, QByteArray>> m_replies;
};

// The usual map search of these tests, a box of 16 km in metres around one point. The limit of 25
// is set here so that the query string can be checked against it.
places::SearchRequest nearby(const QString &query)
{
    places::SearchRequest request;
    request.query = query;
    request.region = places::CoordinateRegion{{38.72, -9.14}, 16000, 16000};
    request.purpose = places::SearchRequest::Purpose::Nearby;
    request.resultLimit = 25;
    return request;
}

// Records when each request is handed to the network: the moment the source paces.
class TimedNetwork final : public QNetworkAccessManager
{
public:
    // The clock starts with the object. Its zero point has no meaning for the tests, which look at
    // differences between entries.
    TimedNetwork() { m_clock.start(); }
    std::vector<qint64> sentAtMs;

protected:
    // QNetworkAccessManager sends its requests through this virtual function, so one override sees
    // them all. It notes the time and then lets the base class do the real work.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        sentAtMs.push_back(m_clock.elapsed());
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }

private:
    QElapsedTimer m_clock;
};

} // namespace

// init and cleanup run around each test and each data row, so queued replies, recorded requests
// and send times never carry over.
class NominatimPlaceSourceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ReplayServer> m_server;
    std::unique_ptr<TimedNetwork> m_network;

    // The default interval of zero keeps the other tests from waiting; requestsArePaced passes a
    // real one. The source gets a bare pointer to the network manager, so it has to be gone before
    // cleanup, as a local of the test is.
    std::unique_ptr<places::NominatimPlaceSource> source(std::chrono::milliseconds interval = std::chrono::milliseconds(0))
    {
        return std::make_unique<places::NominatimPlaceSource>(m_server->baseUrl(), QStringLiteral("Roamwell/test"),
                                                              m_network.get(), interval);
    }

    // Makes the asynchronous search look like a plain call: it runs the event loop until the
    // callback has stored a result, for ten seconds at most.
    places::SearchResult searchOnce(places::NominatimPlaceSource &online, const places::SearchRequest &request)
    {
        std::optional<places::SearchResult> result;
        online.search(request, [&](places::SearchResult r) { result = std::move(r); });
        // On failure the QTRY macro leaves with a bare return, which is not allowed in a function
        // that returns a value. The lambda gives it a void function to leave.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000); }();
        // After a timeout the caller gets a result with an error in it, so reading it stays valid
        // and tests that expect success fail on their error check.
        return result.value_or(places::SearchResult{{}, QStringLiteral("no answer")});
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<ReplayServer>();
        m_network = std::make_unique<TimedNetwork>();
    }

    // The network manager goes first, so its connections are closed while the server still exists.
    void cleanup()
    {
        m_network.reset();
        m_server.reset();
    }

    void searchNearAPointSendsABoundedViewbox()
    {
        m_server->queue(200, "[]");
        auto online = source();
        const places::SearchResult result = searchOnce(*online, nearby(QStringLiteral("coffee & cake")));
        QVERIFY(!result.error);
        QCOMPARE(m_server->requests.size(), std::size_t(1));
        const ReplayServer::Request &sent = m_server->requests.front();
        QCOMPARE(sent.url.path(), QStringLiteral("/search"));
        QCOMPARE(sent.userAgent, QByteArray("Roamwell/test"));
        const QUrlQuery query(sent.url);
        // The ampersand has to travel as an escape, or the service would read "coffee " as the
        // whole text. FullyDecoded turns the escape back before the comparison.
        QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("coffee & cake"));
        QCOMPARE(query.queryItemValue(QStringLiteral("format")), QStringLiteral("jsonv2"));
        QCOMPARE(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("25"));
        QCOMPARE(query.queryItemValue(QStringLiteral("bounded")), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("addressdetails")), QStringLiteral("1"));
        // viewbox is west,north,east,south: 16 km around the centre.
        const QStringList box = query.queryItemValue(QStringLiteral("viewbox")).split(QLatin1Char(','));
        QCOMPARE(box.size(), 4);
        const places::CoordinateRegion region = *nearby(QString()).region;
        // A tolerance of 1e-9 degrees is about a tenth of a millimetre on the ground, so the URL
        // has to carry the coordinates with nearly all their digits. Six significant digits would
        // not pass.
        QVERIFY(qAbs(box[0].toDouble() - (-9.14 - region.longitudeDelta() / 2)) < 1e-9);
        QVERIFY(qAbs(box[1].toDouble() - (38.72 + region.latitudeDelta() / 2)) < 1e-9);
        QVERIFY(qAbs(box[2].toDouble() - (-9.14 + region.longitudeDelta() / 2)) < 1e-9);
        QVERIFY(qAbs(box[3].toDouble() - (38.72 - region.latitudeDelta() / 2)) < 1e-9);
        // The checks above take the span from the region itself and would not notice if it were
        // wrong. This one computes it from metres per degree: 16000 / 111195.08 is about 0.1439,
        // so the box runs from about 38.648 to 38.792.
        QVERIFY(qAbs(box[1].toDouble() - box[3].toDouble() - 16000 / 111195.08) < 1e-3);
    }

    // A region given for geocoding is a preference, not a limit: the box is sent with bounded=0,
    // so a match outside it can still be found. Without a region both parameters must be absent,
    // not empty.
    void geocodeIsOnlyBiased()
    {
        m_server->queue(200, "[]");
        m_server->queue(200, "[]");
        auto online = source();
        places::SearchRequest request{QStringLiteral("Sintra"), places::CoordinateRegion{{38.7, -9.1}, 300000, 300000},
                                      places::SearchRequest::Purpose::Geocode, 5};
        searchOnce(*online, request);
        request.region.reset();
        searchOnce(*online, request);
        QCOMPARE(m_server->requests.size(), std::size_t(2));
        const QUrlQuery biased(m_server->requests[0].url);
        QCOMPARE(biased.queryItemValue(QStringLiteral("bounded")), QStringLiteral("0"));
        QCOMPARE(biased.queryItemValue(QStringLiteral("limit")), QStringLiteral("5"));
        const QUrlQuery plain(m_server->requests[1].url);
        QVERIFY(!plain.hasQueryItem(QStringLiteral("viewbox")));
        QVERIFY(!plain.hasQueryItem(QStringLiteral("bounded")));
    }

    // Follows a recorded reply all the way to the dictionary that the channel sends, and checks
    // that the items keep their order.
    void replyBecomesPlaces()
    {
        m_server->queue(200, fixture("nominatim-search-coffee.json"));
        auto online = source();
        const places::SearchResult result = searchOnce(*online, nearby(QStringLiteral("coffee")));
        QVERIFY(!result.error);
        QCOMPARE(result.items.size(), std::size_t(3));

        const places::MapItem &cafe = result.items[0];
        QCOMPARE(cafe.name, std::optional<QString>(QStringLiteral("Café A Brasileira")));
        // Comparing the whole map catches extra entries as well as missing ones. This place has no
        // administrative area in it, and the key is expected to be left out, not sent empty.
        QCOMPARE(host::MapSearchPlugin::mapItemDictionary(cafe),
                 engine::Value::map({{engine::Value("name"), engine::Value("Café A Brasileira")},
                                     {engine::Value("latitude"), engine::Value(38.7106742)},
                                     {engine::Value("longitude"), engine::Value(-9.1423815)},
                                     {engine::Value("phone"), engine::Value("+351 21 346 9541")},
                                     {engine::Value("url"), engine::Value("https://abrasileira.example/")},
                                     {engine::Value("address"), engine::Value("120 Rua Garrett, Lisboa, 1200-205")},
                                     {engine::Value("locality"), engine::Value("Lisboa")},
                                     {engine::Value("postalCode"), engine::Value("1200-205")},
                                     {engine::Value("country"), engine::Value("Portugal")},
                                     {engine::Value("category"), engine::Value("cafe")}}));

        // No name: the first part of the display name; a US state as its code.
        const places::MapItem &roaster = result.items[1];
        QCOMPARE(roaster.name, std::optional<QString>(QStringLiteral("Yeti's Grind")));
        QCOMPARE(roaster.placemark.administrativeArea, QStringLiteral("CO"));
        QCOMPARE(roaster.placemark.locality, QStringLiteral("Vail"));
        QCOMPARE(roaster.category, std::optional<QString>(QStringLiteral("coffee roaster")));

        // A town is no point of interest: no category.
        QVERIFY(!result.items[2].category);
    }

    // The last three bodies arrive with status 200 and fail at different depths: JSON that breaks
    // off, an object in place of the list, and a list entry without coordinates. All must become
    // an error, not an empty result.
    void failuresAnswerTheChannelsErrorCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The message names the status and leaves out the text that the service put in the body.
        QTest::newRow("http-500") << 500 << QByteArray("{\"error\":\"internal\"}") << "The place search service answered HTTP 500.";
        QTest::newRow("malformed-body") << 200 << QByteArray("[{\"lat\": \"38.7\", \"lon\"") << "The place search service sent a reply that could not be read.";
        QTest::newRow("not-a-list") << 200 << QByteArray("{\"lat\": \"38.7\"}") << "The place search service sent a reply that could not be read.";
        QTest::newRow("place-without-position") << 200 << QByteArray("[{\"name\": \"Somewhere\"}]") << "The place search service sent a reply that could not be read.";
    }

    // Runs the failure through the whole chain, from the channel call through the plugin and the
    // source to the server and back, because the Dart-side contract is the error code and message
    // that come out at the end.
    void failuresAnswerTheChannelsErrorCode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_server->queue(status, body);

        engine::BinaryMessenger messenger;
        const engine::MethodChannel channel(QStringLiteral("travel/mapsearch"), messenger);
        std::shared_ptr<places::PlaceSource> online = source();
        // The location factory returns null, as the call below brings its own latitude and
        // longitude.
        host::MapSearchPlugin plugin(online, [](QObject *) -> corelocation::LocationManager * { return nullptr; });
        // The handler holds the plugin by reference. That is sound because the plugin lives until
        // the test ends and the outcome is awaited before then.
        channel.setMethodCallHandler(
            [&plugin](const engine::MethodCall &call, const engine::MethodResult &result) { plugin.handleMethodCall(call, result); });
        const auto outcome = enginetest::wait<engine::Value>(channel.invoke(
            QStringLiteral("localSearch"),
            engine::Value::map({{engine::Value("query"), engine::Value("coffee")},
                                {engine::Value("latitude"), engine::Value(38.72)},
                                {engine::Value("longitude"), engine::Value(-9.14)}})));
        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        // The error arrives as an exception pointer, and rethrowing it is the way to reach its
        // type. Another kind of exception would leave this block uncaught, so it cannot pass for a
        // PlatformError.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const engine::PlatformError &error) {
            QCOMPARE(error.code(), QStringLiteral("search_failed"));
            QCOMPARE(error.message(), std::optional<QString>(message));
            QVERIFY(error.details().isNull());
        }
    }

    void unreachableServiceIsAFailure()
    {
        // The address is noted while the server still runs. Once the server is destroyed nothing
        // listens on that port and the connection is refused.
        const QUrl closed = m_server->baseUrl();
        m_server.reset();
        // Built by hand because source() asks m_server for its address, and that pointer is now
        // null.
        places::NominatimPlaceSource online(closed, QStringLiteral("Roamwell/test"), m_network.get(), std::chrono::milliseconds(0));
        const places::SearchResult result = searchOnce(online, nearby(QStringLiteral("coffee")));
        QVERIFY(result.error);
        // Compares the start alone, so whatever detail follows it may differ between platforms.
        QVERIFY(result.error->startsWith(QStringLiteral("The place search service could not be reached")));
        m_server = std::make_unique<ReplayServer>();
    }

    // Sends two lookups without waiting in between. Replies are queued in the same order, so
    // results[0] is the town and results[1] the point at sea.
    void reverseLookup()
    {
        m_server->queue(200, fixture("nominatim-reverse-vail.json"));
        m_server->queue(200, fixture("nominatim-reverse-sea.json"));
        auto online = source();
        std::vector<places::ReverseResult> results;
        online->reverseGeocode(places::Coordinate{39.64, -106.37}, [&](places::ReverseResult r) { results.push_back(std::move(r)); });
        online->reverseGeocode(places::Coordinate{38, -30}, [&](places::ReverseResult r) { results.push_back(std::move(r)); });
        QTRY_COMPARE(results.size(), std::size_t(2));
        const QUrlQuery sent(m_server->requests[0].url);
        QCOMPARE(m_server->requests[0].url.path(), QStringLiteral("/reverse"));
        // Compared as text, so the coordinate must be written as 39.64 and not padded to
        // 39.640000.
        QCOMPARE(sent.queryItemValue(QStringLiteral("lat")), QStringLiteral("39.64"));
        QCOMPARE(sent.queryItemValue(QStringLiteral("lon")), QStringLiteral("-106.37"));
        QCOMPARE(sent.queryItemValue(QStringLiteral("format")), QStringLiteral("jsonv2"));
        QCOMPARE(results[0].placemarks.size(), std::size_t(1));
        QCOMPARE(host::MapSearchPlugin::placemarkDictionary(results[0].placemarks.front()),
                 engine::Value::map({{engine::Value("name"), engine::Value("Vail")},
                                     {engine::Value("locality"), engine::Value("Vail")},
                                     {engine::Value("administrativeArea"), engine::Value("CO")},
                                     {engine::Value("country"), engine::Value("United States")}}));
        // A point with nothing to report is a valid answer: no placemarks and no error. Treating
        // it as a failure would show users an error for open water.
        QVERIFY(!results[1].error);
        QVERIFY(results[1].placemarks.empty());
    }

    // Three searches are handed over at once, so the source has to hold back two of them. With two
    // gaps of 250 ms the test takes at least half a second.
    void requestsArePaced()
    {
        m_server->queue(200, "[]");
        m_server->queue(200, "[]");
        m_server->queue(200, "[]");
        auto online = source(std::chrono::milliseconds(250));
        int answered = 0;
        for (int i = 0; i < 3; ++i)
            online->search(nearby(QStringLiteral("coffee")), [&](places::SearchResult) { ++answered; });
        QTRY_COMPARE_WITH_TIMEOUT(answered, 3, 10000);
        QCOMPARE(m_server->requests.size(), std::size_t(3));
        // Timed where the requests leave, not where they arrive: on a busy machine one may reach
        // the server late, and the one after then seems closer.
        const std::vector<qint64> &sent = m_network->sentAtMs;
        // Must hold before the loop, which reads entries 0 to 2.
        QCOMPARE(sent.size(), std::size_t(3));
        // The clock gives whole milliseconds, rounded down, and this cannot make a proper gap look
        // too short: sends at 0.9 and 250.9 ms are recorded as 0 and 250, still 250 apart.
        for (std::size_t i = 1; i < 3; ++i)
            QVERIFY2(sent[i] - sent[i - 1] >= 250, qPrintable(QString::number(sent[i] - sent[i - 1])));
    }

    // Builds URLs without sending anything. An address that already ends in /search must not get
    // the endpoint a second time, while a bare host gets it appended. The query is stripped before
    // comparing, so the path is all that is tested.
    void serviceAddressMayNameTheEndpoint()
    {
        const places::SearchRequest request{QStringLiteral("Porto"), std::nullopt, places::SearchRequest::Purpose::Geocode, 5};
        QCOMPARE(places::NominatimPlaceSource::searchUrl(QUrl(QStringLiteral("https://geo.example/nominatim/search?x=1")), request)
                     .toString(QUrl::RemoveQuery),
                 QStringLiteral("https://geo.example/nominatim/search"));
        QCOMPARE(places::NominatimPlaceSource::reverseUrl(QUrl(QStringLiteral("https://geo.example")), {1, 2})
                     .toString(QUrl::RemoveQuery),
                 QStringLiteral("https://geo.example/reverse"));
    }
};

// Provides the core application whose event loop drives the sockets of both the server and the
// client, without needing a display.
QTEST_GUILESS_MAIN(NominatimPlaceSourceTest)
#include "tst_nominatimplacesource.moc"
