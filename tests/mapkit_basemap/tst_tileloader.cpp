/*
 * Runs TileLoader and BaseMap against a local TileServer whose paths choose the behaviour: /ok
 * answers, /hold waits for release(), and the failing cases have paths of their own. A first
 * tile() call returns a null image and starts loading; tileLoaded then announces that a further
 * call will return the picture, so the tests wait on a spy between the two. Each test gets a new
 * server and an empty disk cache. The settings are cleared afterwards, since the base map takes
 * its tile address from them.
 */
#include "platform/mapkit/basemap.h"
#include "platform/mapkit/basemap/basemappalette.h"
#include "platform/mapkit/tileloader.h"
#include "tileserver.h"

#include <QDir>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace mapkit;

class TestTileLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void templateFilled();
    void secondLoaderHitsTheDiskCache();
    void failedTileSkipped_data();
    void failedTileSkipped();
    void fileUrlsLoad();
    void unsupportedSchemeRefused();
    void cancelledRequestNeverArrives();
    void atMostSixInFlight();
    void baseMapDrawsTilesAndAttribution();
    void baseMapWithoutTileUrlAsksNothing();

private:
    // Uses the port of the current server, so it works only between init() and cleanup().
    QUrl url(const QByteArray &path, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(m_server->port()).arg(QString::fromLatin1(path)));
    }
    QSettings settings() const
    {
        // Opened anew on each call. QSettings objects for the same file share their values within
        // a process, so separate settings().setValue() calls add up.
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Roamwell"),
                         QStringLiteral("Roamwell"));
    }

    QTemporaryDir m_home;
    std::unique_ptr<TileServer> m_server;
};

void TestTileLoader::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The settings and the tile cache live in this run's own folders.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    // init() empties this same folder, so a tile cached by one test cannot answer a request of the
    // next.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
}

void TestTileLoader::init()
{
    m_server = std::make_unique<TileServer>();
    // url() puts this port into its addresses; without a port the tests would fail later and less
    // clearly.
    QVERIFY(m_server->port() != 0);
    QDir(m_home.filePath(QStringLiteral("cache"))).removeRecursively();
}

void TestTileLoader::cleanup()
{
    // Otherwise the tile address stored by one test would still be there for
    // baseMapWithoutTileUrlAsksNothing().
    settings().clear();
    m_server.reset();
}

void TestTileLoader::templateFilled()
{
    // After the template come x, y, zoom and scale, while the template is free to place them in
    // another order: 3, 5, 4, 2 turns into 4/3/5@2x.
    QCOMPARE(TileLoader::tileUrl(QStringLiteral("https://t.example/{z}/{x}/{y}@{scale}x.png"), 3, 5, 4, 2),
             QUrl(QStringLiteral("https://t.example/4/3/5@2x.png")));
}

void TestTileLoader::secondLoaderHitsTheDiskCache()
{
    const QUrl tile = url("/ok/1/0/0.png");
    {
        // The inner scope destroys this loader and the pictures it holds in memory, so the second
        // loader can only get the tile from disk or from the server.
        TileLoader loader;
        QSignalSpy loaded(&loader, &TileLoader::tileLoaded);
        QVERIFY(loader.tile(tile).isNull());
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.at(0).at(0).toUrl(), tile);
        QCOMPARE(loader.tile(tile).pixelColor(10, 10), TileServer::tileColour());
        // Asking again, or while loaded, sends nothing.
        QCOMPARE(m_server->requestsFor("/ok/1/0/0.png"), 1);
    }
    TileLoader fresh;
    QSignalSpy loaded(&fresh, &TileLoader::tileLoaded);
    // Even a tile on disk is not returned by the first call; it arrives through the signal, like
    // one from the network.
    QVERIFY(fresh.tile(tile).isNull());
    QVERIFY(loaded.wait());
    QCOMPARE(fresh.tile(tile).pixelColor(10, 10), TileServer::tileColour());
    // Still the one request of the first loader, which shows that the picture came from the disk.
    QCOMPARE(m_server->requestsFor("/ok/1/0/0.png"), 1);
}

void TestTileLoader::failedTileSkipped_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("404") << QByteArray("/404/1/0/0.png");
    QTest::newRow("500") << QByteArray("/500/1/0/0.png");
    QTest::newRow("not-an-image") << QByteArray("/garbage/1/0/0.png");
}

void TestTileLoader::failedTileSkipped()
{
    QFETCH(QByteArray, path);
    TileLoader loader;
    QSignalSpy loaded(&loader, &TileLoader::tileLoaded);
    QVERIFY(loader.tile(url(path)).isNull());
    // A good tile asked after the failing one still arrives.
    QVERIFY(loader.tile(url("/ok/1/1/0.png")).isNull());
    // Both requests have ended once this holds, so a signal for the failed tile would already be
    // counted in the next check.
    QTRY_COMPARE(loader.requestsInFlight(), 0);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.at(0).at(0).toUrl(), url("/ok/1/1/0.png"));
    // The failed tile stays skipped: not drawn, not asked again.
    QVERIFY(loader.tile(url(path)).isNull());
    QCOMPARE(loader.requestsInFlight(), 0);
    QCOMPARE(m_server->requestsFor(path), 1);
}

void TestTileLoader::fileUrlsLoad()
{
    QTemporaryDir folder;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(folder.filePath(QStringLiteral("3-1-2.png"))));
    // With x 1, y 2 and zoom 3 the pattern gives 3-1-2.png, the name saved above.
    const QUrl tile = TileLoader::tileUrl(QUrl::fromLocalFile(folder.path()).toString() + QStringLiteral("/{z}-{x}-{y}.png"), 1, 2, 3);
    TileLoader loader;
    QSignalSpy loaded(&loader, &TileLoader::tileLoaded);
    QVERIFY(loader.tile(tile).isNull());
    QVERIFY(loaded.wait());
    QCOMPARE(loader.tile(tile).pixelColor(1, 1), QColor(Qt::green));
}

void TestTileLoader::unsupportedSchemeRefused()
{
    TileLoader loader;
    QVERIFY(loader.tile(QUrl(QStringLiteral("ftp://example.org/1/2/3.png"))).isNull());
    // The scheme is turned down within the call, so nothing has to be waited for.
    QCOMPARE(loader.requestsInFlight(), 0);
}

void TestTileLoader::cancelledRequestNeverArrives()
{
    TileLoader loader;
    QSignalSpy loaded(&loader, &TileLoader::tileLoaded);
    QSignalSpy arrived(m_server.get(), &TileServer::requestArrived);
    const QUrl held = url("/hold/2/1/1.png");
    QVERIFY(loader.tile(held).isNull());
    // The request must have reached the server before it is dropped, or the test would only cover
    // one that was never sent.
    QVERIFY(arrived.wait());
    QCOMPARE(m_server->held(), 1);

    // The tile left the view; the server answers afterwards anyway.
    loader.retainOnly({url("/ok/2/0/0.png")});
    // Checked without waiting: a dropped request gives up its place at once.
    QCOMPARE(loader.requestsInFlight(), 0);
    m_server->release();
    // Loading another tile runs the event loop past the late answer, so a signal for the cancelled
    // tile would push the count above one.
    QVERIFY(loader.tile(url("/ok/2/0/0.png")).isNull());
    QVERIFY(loaded.wait());
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.at(0).at(0).toUrl(), url("/ok/2/0/0.png"));
    QTRY_COMPARE(loader.requestsInFlight(), 0);
    QCOMPARE(loaded.size(), 1);
}

void TestTileLoader::atMostSixInFlight()
{
    TileLoader loader;
    QSignalSpy loaded(&loader, &TileLoader::tileLoaded);
    // Three hosts, so that the network manager's own limit per host cannot be what holds it.
    const QStringList hosts{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
    QSet<QUrl> all;
    for (int i = 0; i < 18; ++i) {
        // The hosts take turns, which gives each of them six of the 18 tiles.
        const QUrl tile = url("/hold/5/" + QByteArray::number(i) + "/0.png", hosts[i % 3]);
        all.insert(tile);
        QVERIFY(loader.tile(tile).isNull());
    }
    // All 18 tiles have been asked for, yet only six count as in flight; the other twelve wait
    // inside the loader.
    QCOMPARE(loader.requestsInFlight(), 6);
    QTRY_COMPARE(m_server->held(), 6);
    // Each round releases what the server holds and waits until the loader has sent the next ones.
    // With six a round, 6 loaded leave min(6, 12) = 6 held, 12 loaded leave 6, and 18 loaded leave
    // 0, which ends the loop.
    while (loaded.size() < 18) {
        QVERIFY(loader.requestsInFlight() <= 6);
        const qsizetype before = loaded.size();
        const int releasing = m_server->held();
        m_server->release();
        QTRY_COMPARE(loaded.size(), before + releasing);
        QTRY_COMPARE(m_server->held(), std::min<int>(6, 18 - int(loaded.size())));
    }
    // Counted by the server, so a short excess between two of the checks above would show here.
    QCOMPARE(m_server->mostAtOnce(), 6);
    QCOMPARE(m_server->totalRequests(), 18);
    for (const QUrl &tile : all)
        QVERIFY(!loader.tile(tile).isNull());
}

void TestTileLoader::baseMapDrawsTilesAndAttribution()
{
    // Stored before the BaseMap below is made, so the address is there whenever the map reads it.
    settings().setValue(QStringLiteral("map/tile_url"),
                        QStringLiteral("http://127.0.0.1:%1/ok/{z}/{x}/{y}.png").arg(m_server->port()));
    settings().setValue(QStringLiteral("map/tile_attribution"), QStringLiteral("© Test tiles"));
    settings().sync();

    // One base map painted again when it asks, like a view; zoom-10 tiles, the view on a
    // corner shared by four of them.
    BaseMap map;
    int repaints = 0;
    map.setRepaintWanted([&] { ++repaints; });
    BaseMapFrame frame;
    frame.size = QSize(320, 200);
    // At 1024 map points to a pixel, a zoom-10 tile of 1 << 18 points is 256 pixels wide.
    frame.mapPointsPerPixel = 1 << 10;
    const double x = 410.0 * (1 << 18), y = 307.0 * (1 << 18);
    // QTransform products apply from left to right: the shared corner moves to the origin, the map
    // is scaled there, and the corner ends at the middle of the view, (160, 100). The edges are
    // 160 and 100 pixels away, less than a tile, so exactly four tiles show.
    frame.mapToView = QTransform::fromTranslate(-x, -y) * QTransform::fromScale(1.0 / (1 << 10), 1.0 / (1 << 10))
                      * QTransform::fromTranslate(160, 100);
    const auto draw = [&] {
        QImage image(frame.size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        map.paint(painter, frame, {});
        return image;
    };
    const QImage first = draw();
    // The first paint can only start the requests, so no tile is in the picture yet.
    QVERIFY(first.pixelColor(160, 100) != TileServer::tileColour());
    QTRY_VERIFY(repaints > 0);
    QTRY_COMPARE(m_server->totalRequests(), 4);
    // Paints anew on every try, because the tiles arrive one by one and this pixel lies in only
    // one of the four.
    QTRY_VERIFY(draw().pixelColor(160, 100) == TileServer::tileColour());
    const QImage second = draw();
    QCOMPARE(second.pixelColor(5, 5), TileServer::tileColour());
    // The attribution sits in the bottom-right corner, on a light box.
    QVERIFY(second.pixelColor(318, 198) != TileServer::tileColour());
    // The repeated painting above must not have asked for any tile twice.
    QCOMPARE(m_server->totalRequests(), 4);

    // Another base map (a second view) finds the tiles in the disk cache.
    BaseMap other;
    QImage image(frame.size, QImage::Format_ARGB32_Premultiplied);
    int otherRepaints = 0;
    other.setRepaintWanted([&] { ++otherRepaints; });
    {
        QPainter painter(&image);
        other.paint(painter, frame, {});
    }
    // One call for each of the four tiles, while the server's count stays where it was.
    QTRY_COMPARE(otherRepaints, 4);
    QCOMPARE(m_server->totalRequests(), 4);
}

void TestTileLoader::baseMapWithoutTileUrlAsksNothing()
{
    BaseMap map;
    BaseMapFrame frame{QSize(100, 100), QTransform::fromScale(1.0 / 4096, 1.0 / 4096), 4096};
    QImage image(frame.size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    map.paint(painter, frame, {});
    painter.end();
    // Gives a request queued by the paint the chance to go out before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(m_server->totalRequests(), 0);
}

QTEST_MAIN(TestTileLoader)
#include "tst_tileloader.moc"
