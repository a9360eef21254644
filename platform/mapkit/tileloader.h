#pragma once

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace mapkit {

// Loads raster tiles (http, https and file URLs) for the base map and for tile overlays: one
// network manager with a disk cache in the user's cache folder, a program User-Agent, at most
// six requests at a time, failed tiles skipped.
class TileLoader final : public QObject
{
    Q_OBJECT

public:
    explicit TileLoader(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~TileLoader() override;

    // An XYZ template with {x}, {y}, {z} and optionally {scale} filled in.
    static QUrl tileUrl(const QString &urlTemplate, int x, int y, int z, int scale = 1);

    // The tile when it is loaded; otherwise a null image, and the tile is requested (once).
    QImage tile(const QUrl &url);
    // Cancels every pending request whose URL is not in `wanted` (tiles that left the view).
    void retainOnly(const QSet<QUrl> &wanted);
    // Requests sent and not yet answered (never more than six).
    int requestsInFlight() const;

Q_SIGNALS:
    void tileLoaded(const QUrl &url);

private:
    void startQueued();
    void finish(QNetworkReply *reply, const QUrl &url);

    struct Private;
    Private *d;
};

} // namespace mapkit
