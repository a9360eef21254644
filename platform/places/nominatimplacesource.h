#pragma once

#include "platform/places/placesource.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <deque>

class QNetworkAccessManager;
class QNetworkReply;

namespace places {

// Places from an online geocoding service that speaks the Nominatim search and reverse API
// (format jsonv2). Requests go out one at a time, at most one per interval (public instances
// ask for one a second), with the program's User-Agent.
class NominatimPlaceSource final : public QObject, public PlaceSource
{
    Q_OBJECT

public:
    // serviceUrl: the service's base address ("https://host/" or ".../search", either works).
    NominatimPlaceSource(QUrl serviceUrl, QString userAgent, QNetworkAccessManager *network,
                         std::chrono::milliseconds minimumInterval = std::chrono::seconds(1), QObject *parent = nullptr);

    // The TLS settings of every request (a service behind a certificate of its own).
    void setSslConfiguration(const QSslConfiguration &configuration);

    void search(const SearchRequest &request, SearchDone done) override;
    void reverseGeocode(Coordinate position, ReverseDone done) override;

    static QUrl searchUrl(const QUrl &serviceUrl, const SearchRequest &request);
    static QUrl reverseUrl(const QUrl &serviceUrl, Coordinate position);
    // Nothing when the body is not a jsonv2 search reply.
    static std::optional<std::vector<MapItem>> itemsFromReply(const QByteArray &body);
    // Nothing when the body is not a jsonv2 reverse reply; no placemark when it found none.
    static std::optional<std::vector<Placemark>> placemarksFromReply(const QByteArray &body);

private:
    using Finished = std::function<void(std::optional<QByteArray> body, QString error)>;
    struct Job
    {
        QUrl url;
        Finished finished;
    };

    void enqueue(QUrl url, Finished finished);
    void sendNext();

    QUrl m_serviceUrl;
    QString m_userAgent;
    QNetworkAccessManager *m_network;
    std::chrono::milliseconds m_minimumInterval;
    std::optional<QSslConfiguration> m_ssl;
    std::deque<Job> m_queue;
    bool m_busy = false;
    QElapsedTimer m_sinceLastSend;
    QTimer m_wait;
};

} // namespace places
