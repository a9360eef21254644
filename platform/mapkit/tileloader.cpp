/*
 * Fetches tile images and hands them out without blocking. A request for an unknown tile enters a
 * queue, startQueued() moves queued URLs to the network while slots are free, and finish() either
 * stores the decoded image or marks the URL as failed, then refills the slots. The queue, its
 * lookup set and the table of running requests must stay in step, because tile() uses them to
 * avoid asking twice for one URL.
 */
#include "platform/mapkit/tileloader.h"

#include <QCache>
#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

#include <deque>

Q_LOGGING_CATEGORY(lcTiles, "roamwell.map.tiles")

namespace mapkit {

namespace {

constexpr int maxInFlight = 6;
constexpr qint64 diskCacheBytes = 256ll * 1024 * 1024;
constexpr int memoryCacheKilobytes = 96 * 1024;

QString tileCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tiles");
}

} // namespace

struct TileLoader::Private
{
    QNetworkAccessManager *network = nullptr;
    // Costs are counted in kilobytes. A 256 by 256 tile at four bytes a pixel costs 256, so 384 of
    // them fit before the least recently used are dropped.
    QCache<QUrl, QImage> images{memoryCacheKilobytes};
    // URLs are added but not removed, so one failure lasts as long as the loader.
    QSet<QUrl> failed;
    std::deque<QUrl> queued;
    // Holds the same URLs as `queued` for quick lookup; change both together.
    QSet<QUrl> queuedSet;
    // QPointer turns null if a reply is deleted elsewhere, for example along with its manager.
    QHash<QUrl, QPointer<QNetworkReply>> inFlight;
    QByteArray userAgent;
};

TileLoader::TileLoader(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), d(new Private)
{
    // A manager passed in is used as it is and not owned; only one created here gets the disk
    // cache.
    if (network) {
        d->network = network;
    } else {
        d->network = new QNetworkAccessManager(this);
        auto *cache = new QNetworkDiskCache(d->network);
        cache->setCacheDirectory(tileCacheFolder());
        cache->setMaximumCacheSize(diskCacheBytes);
        d->network->setCache(cache);
    }
    d->userAgent = QByteArrayLiteral("Roamwell/") + QByteArrayLiteral(ROAMWELL_VERSION);
}

TileLoader::~TileLoader()
{
    // Replies still running belong to the manager; abort them so none reports into a dead loader.
    const auto replies = d->inFlight;
    d->inFlight.clear();
    for (const auto &reply : replies) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
    delete d;
}

QUrl TileLoader::tileUrl(const QString &urlTemplate, int x, int y, int z, int scale)
{
    QString text = urlTemplate;
    text.replace(QStringLiteral("{x}"), QString::number(x))
        .replace(QStringLiteral("{y}"), QString::number(y))
        .replace(QStringLiteral("{z}"), QString::number(z))
        .replace(QStringLiteral("{scale}"), QString::number(scale));
    return QUrl(text);
}

QImage TileLoader::tile(const QUrl &url)
{
    // The cache owns the pointer and may delete it on a later insert, so the image is returned by
    // value, which in Qt shares the pixels.
    if (const QImage *image = d->images.object(url))
        return *image;
    if (d->failed.contains(url) || d->queuedSet.contains(url) || d->inFlight.contains(url))
        return {};
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")
            && scheme != QLatin1String("file"))) {
        qCWarning(lcTiles) << "tile URL refused:" << url.toDisplayString();
        // Remembering the refusal means the warning appears once per URL, not on each repaint.
        d->failed.insert(url);
        return {};
    }
    d->queued.push_back(url);
    d->queuedSet.insert(url);
    startQueued();
    return {};
}

void TileLoader::retainOnly(const QSet<QUrl> &wanted)
{
    std::erase_if(d->queued, [&](const QUrl &url) {
        if (wanted.contains(url))
            return false;
        d->queuedSet.remove(url);
        return true;
    });
    // Loops over a copy, because entries are removed from the real table on the way.
    const auto running = d->inFlight;
    for (auto it = running.begin(); it != running.end(); ++it) {
        if (wanted.contains(it.key()))
            continue;
        d->inFlight.remove(it.key());
        if (QNetworkReply *reply = it.value()) {
            // Disconnected first: a cancelled tile must never arrive, even if its bytes are in.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
    // Cancelled requests have freed slots, which the queued tiles that are still wanted can now
    // take.
    startQueued();
}

void TileLoader::startQueued()
{
    while (d->inFlight.size() < maxInFlight && !d->queued.empty()) {
        const QUrl url = d->queued.front();
        d->queued.pop_front();
        d->queuedSet.remove(url);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, d->userAgent);
        // Takes a copy from the disk cache even if it is stale, and goes to the network only
        // without one.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = d->network->get(request);
        d->inFlight.insert(url, reply);
        connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
    }
}

void TileLoader::finish(QNetworkReply *reply, const QUrl &url)
{
    // Deferred, because this runs inside the reply's own signal.
    reply->deleteLater();
    const auto it = d->inFlight.find(url);
    // If a URL was cancelled and requested again, the table holds a different reply, and this one
    // must not touch its entry.
    if (it == d->inFlight.end() || it.value() != reply)
        return;
    d->inFlight.erase(it);

    QImage image;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means there is no HTTP status, as with file URLs.
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300)))
        image.loadFromData(reply->readAll());
    if (image.isNull()) {
        qCInfo(lcTiles) << "tile skipped:" << url.toDisplayString() << reply->errorString();
        d->failed.insert(url);
    } else {
        // At least 1, so that even an image under a kilobyte counts towards the limit.
        const int kilobytes = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        d->images.insert(url, new QImage(std::move(image)), kilobytes);
    }
    startQueued();
    // Checked again because QCache discards an image that costs more than the whole cache. When
    // the signal goes out, tile() can return the image.
    if (d->images.contains(url))
        Q_EMIT tileLoaded(url);
}

int TileLoader::requestsInFlight() const
{
    return int(d->inFlight.size());
}

} // namespace mapkit
