/*
 * Looks up places and addresses at a Nominatim web service and turns its JSON into map items and
 * placemarks. search() and reverseGeocode() build a URL and queue it with a callback that parses
 * the body. sendNext() sends one job at a time, keeps the minimum interval between sends and goes
 * on to the next job when a reply has finished. m_busy, m_wait and m_sinceLastSend together decide
 * whether a job may go out. Failed requests and unreadable bodies both reach the caller as an
 * error text without results.
 */
#include "platform/places/nominatimplacesource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcNominatim, "roamwell.places.online")

namespace places {

namespace {

// Gives the shortest text that reads back as the same double, so 0.1 stays "0.1". The decimal sign
// is a point whatever the user's locale, as the comma separates the viewbox values.
QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Accepts a base address as well as a full endpoint: for the name "reverse", both "/nominatim/"
// and "/nominatim/search.php" become "/nominatim/reverse". A query in the configured address is
// dropped.
QUrl endpoint(const QUrl &serviceUrl, const QString &name)
{
    QUrl url = serviceUrl;
    QString path = url.path();
    for (const QString &suffix : {QStringLiteral("/search"), QStringLiteral("/search.php"), QStringLiteral("/reverse"),
                                  QStringLiteral("/reverse.php")}) {
        if (path.endsWith(suffix)) {
            path.chop(suffix.size());
            break;
        }
    }
    // This also covers an empty path, which becomes "/".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + name);
    url.setQuery(QString());
    return url;
}

// Takes a JSON number or a string holding one. A missing member or another type gives nothing, not
// 0, which would be a real position.
std::optional<double> coordinate(const QJsonValue &value)
{
    bool ok = false;
    const double parsed = value.isString() ? value.toString().toDouble(&ok) : value.toDouble();
    if (value.isDouble())
        ok = true;
    // Parsing a string can succeed with "nan" or "inf", so a good parse alone is not enough.
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

// The order of the keys is the order of preference. A member that is missing, empty or not a
// string is passed over.
QString firstOf(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString value = object.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Leaves the coordinate to the caller. A reply without an address yields empty address fields,
// since a missing member reads as an empty object.
Placemark placemarkOf(const QJsonObject &object)
{
    const QJsonObject address = object.value(QStringLiteral("address")).toObject();
    Placemark mark;
    mark.name = object.value(QStringLiteral("name")).toString();
    mark.subThoroughfare = firstOf(address, {"house_number"});
    mark.thoroughfare = firstOf(address, {"road", "pedestrian", "footway"});
    mark.locality = firstOf(address, {"city", "town", "village", "hamlet", "municipality"});
    mark.administrativeArea = firstOf(address, {"state", "province", "region"});
    // US states go by their postal code, as the offline gazetteer gives them.
    const QString stateCode = firstOf(address, {"ISO3166-2-lvl4"});
    // Replaces the state name set above: "US-TX" has five characters and gives "TX".
    if (stateCode.startsWith(QStringLiteral("US-")) && stateCode.size() == 5)
        mark.administrativeArea = stateCode.mid(3);
    mark.postalCode = firstOf(address, {"postcode"});
    mark.country = firstOf(address, {"country"});
    return mark;
}

// The kinds of results that are businesses or amenities, whose type is their category.
bool isPointOfInterestClass(const QString &category)
{
    static const QStringList classes = {QStringLiteral("amenity"), QStringLiteral("shop"), QStringLiteral("tourism"),
                                        QStringLiteral("leisure"), QStringLiteral("historic"), QStringLiteral("craft"),
                                        QStringLiteral("office"), QStringLiteral("club")};
    return classes.contains(category);
}

} // namespace

NominatimPlaceSource::NominatimPlaceSource(QUrl serviceUrl, QString userAgent, QNetworkAccessManager *network,
                                           std::chrono::milliseconds minimumInterval, QObject *parent)
    : QObject(parent)
    , m_serviceUrl(std::move(serviceUrl))
    , m_userAgent(std::move(userAgent))
    , m_network(network)
    , m_minimumInterval(minimumInterval)
{
    // One timeout makes one attempt to send; sendNext() starts the timer again if more waiting is
    // needed.
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &NominatimPlaceSource::sendNext);
}

void NominatimPlaceSource::setSslConfiguration(const QSslConfiguration &configuration)
{
    // Also applies to jobs already queued, as sendNext() reads it when each request is made.
    m_ssl = configuration;
}

QUrl NominatimPlaceSource::searchUrl(const QUrl &serviceUrl, const SearchRequest &request)
{
    QUrl url = endpoint(serviceUrl, QStringLiteral("search"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), request.query);
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("extratags"), QStringLiteral("1"));
    // Public instances answer at most 40.
    query.addQueryItem(QStringLiteral("limit"), QString::number(std::clamp(request.resultLimit, 1, 40)));
    if (request.region) {
        const CoordinateRegion &r = *request.region;
        // Half the span lies on each side of the centre, cut off at the poles and at the 180th
        // meridian: a centre at longitude 170 with a span of 40 gives 150 to 180, not 190.
        const double south = std::max(-90.0, r.center.latitude - r.latitudeDelta() / 2);
        const double north = std::min(90.0, r.center.latitude + r.latitudeDelta() / 2);
        const double west = std::max(-180.0, r.center.longitude - r.longitudeDelta() / 2);
        const double east = std::min(180.0, r.center.longitude + r.longitudeDelta() / 2);
        // The box is given as two opposite corners, longitude before latitude: west, north, east,
        // south.
        query.addQueryItem(QStringLiteral("viewbox"),
                           number(west) + QLatin1Char(',') + number(north) + QLatin1Char(',') + number(east)
                               + QLatin1Char(',') + number(south));
        // A search near a point keeps to the box; a place name is only biased towards it.
        query.addQueryItem(QStringLiteral("bounded"),
                           request.purpose == SearchRequest::Purpose::Nearby ? QStringLiteral("1") : QStringLiteral("0"));
    }
    url.setQuery(query);
    return url;
}

QUrl NominatimPlaceSource::reverseUrl(const QUrl &serviceUrl, Coordinate position)
{
    QUrl url = endpoint(serviceUrl, QStringLiteral("reverse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("lat"), number(position.latitude));
    query.addQueryItem(QStringLiteral("lon"), number(position.longitude));
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    // Town level: the map search asks for a locality and its region.
    query.addQueryItem(QStringLiteral("zoom"), QStringLiteral("10"));
    url.setQuery(query);
    return url;
}

// An empty array gives an empty list, meaning no match, while nothing at all means an unreadable
// reply. One entry without a usable position refuses the whole reply.
std::optional<std::vector<MapItem>> NominatimPlaceSource::itemsFromReply(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::vector<MapItem> items;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const auto latitude = coordinate(object.value(QStringLiteral("lat")));
        const auto longitude = coordinate(object.value(QStringLiteral("lon")));
        if (!value.isObject() || !latitude || !longitude)
            return std::nullopt;
        MapItem item;
        item.placemark = placemarkOf(object);
        item.placemark.coordinate = Coordinate{*latitude, *longitude};
        QString name = item.placemark.name;
        // An unnamed result takes the first part of its full address: "Main Street, Springfield"
        // gives "Main Street". The placemark's own name stays empty.
        if (name.isEmpty())
            name = object.value(QStringLiteral("display_name")).toString().section(QLatin1Char(','), 0, 0).trimmed();
        if (!name.isEmpty())
            item.name = name;
        const QJsonObject tags = object.value(QStringLiteral("extratags")).toObject();
        item.phone = firstOf(tags, {"phone", "contact:phone"});
        const QString website = firstOf(tags, {"website", "contact:website", "url"});
        if (!website.isEmpty())
            item.url = QUrl(website);
        const QString category = object.value(QStringLiteral("category")).toString();
        const QString type = object.value(QStringLiteral("type")).toString();
        // Turns a type such as "fast_food" into "fast food". Results of other classes, such as
        // roads, keep the default category.
        if (isPointOfInterestClass(category) && !type.isEmpty())
            item.category = QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
        items.push_back(std::move(item));
    }
    return items;
}

// An empty list means that nothing is there, and no list means an unreadable reply. The "error"
// member has to be tested before the coordinates, whose absence would otherwise count as
// unreadable.
std::optional<std::vector<Placemark>> NominatimPlaceSource::placemarksFromReply(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Nothing there (the sea): the service says so in an "error" member.
    if (object.contains(QStringLiteral("error")))
        return std::vector<Placemark>{};
    const auto latitude = coordinate(object.value(QStringLiteral("lat")));
    const auto longitude = coordinate(object.value(QStringLiteral("lon")));
    if (!latitude || !longitude)
        return std::nullopt;
    Placemark mark = placemarkOf(object);
    mark.coordinate = Coordinate{*latitude, *longitude};
    return std::vector<Placemark>{mark};
}

void NominatimPlaceSource::search(const SearchRequest &request, SearchDone done)
{
    // The callback gets either a body or an error text from sendNext(). It holds done but not this
    // object, which it does not need for parsing.
    enqueue(searchUrl(m_serviceUrl, request), [done = std::move(done)](std::optional<QByteArray> body, QString error) {
        if (!body)
            return done(SearchResult{{}, error});
        auto items = itemsFromReply(*body);
        if (!items)
            return done(SearchResult{{}, QStringLiteral("The place search service sent a reply that could not be read.")});
        done(SearchResult{std::move(*items), std::nullopt});
    });
}

void NominatimPlaceSource::reverseGeocode(Coordinate position, ReverseDone done)
{
    enqueue(reverseUrl(m_serviceUrl, position), [done = std::move(done)](std::optional<QByteArray> body, QString error) {
        if (!body)
            return done(ReverseResult{{}, error});
        auto placemarks = placemarksFromReply(*body);
        if (!placemarks)
            return done(ReverseResult{{}, QStringLiteral("The place search service sent a reply that could not be read.")});
        done(ReverseResult{std::move(*placemarks), std::nullopt});
    });
}

// Sends at once when idle. Otherwise the outstanding reply or the running timer will call
// sendNext(), which takes jobs in the order they came.
void NominatimPlaceSource::enqueue(QUrl url, Finished finished)
{
    m_queue.push_back(Job{std::move(url), std::move(finished)});
    if (!m_busy && !m_wait.isActive())
        sendNext();
}

// Called for a new job, after a wait and after each reply. An early return does not strand the
// queue: a reply under way calls this again when it finishes, the timer does so after a wait, and
// an empty queue is picked up by enqueue().
void NominatimPlaceSource::sendNext()
{
    if (m_busy || m_queue.empty())
        return;
    // The clock is not valid until the first send, so the first job goes out without a wait.
    if (m_sinceLastSend.isValid()) {
        const auto elapsed = std::chrono::milliseconds(m_sinceLastSend.elapsed());
        if (elapsed < m_minimumInterval) {
            // With an interval of 1000 ms and 300 ms gone, this waits the remaining 700. A timer
            // that fires slightly early ends up here again and waits for the rest.
            m_wait.start(m_minimumInterval - elapsed);
            return;
        }
    }
    // The job is moved out first, because removing the entry destroys it.
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = true;
    // The interval runs from send to send, so the time a reply takes counts towards it.
    m_sinceLastSend.start();

    QNetworkRequest request(job.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    request.setRawHeader("Accept", "application/json");
    // A stalled transfer is aborted after 15 seconds. That also ends in the finished signal, so
    // one dead connection cannot hold up the queue for good.
    request.setTransferTimeout(15000);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    QNetworkReply *reply = m_network->get(request);
    // The finished signal comes for failures as well as successes. With this object as context,
    // the handler is not run once the object is gone.
    connect(reply, &QNetworkReply::finished, this, [this, reply, finished = std::move(job.finished)] {
        reply->deleteLater();
        // Cleared before the callback runs, so that a callback which starts another search can
        // have it sent or timed right away. The sendNext() at the end copes with either case.
        m_busy = false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Tested before the reply's error, since Qt reports such statuses as errors too and the
        // message would lose the plain code. Without any HTTP answer the status reads as 0 and the
        // next branch reports the failure.
        if (status >= 400) {
            qCInfo(lcNominatim) << "place service answered HTTP" << status;
            finished(std::nullopt, QStringLiteral("The place search service answered HTTP %1.").arg(status));
        } else if (reply->error() != QNetworkReply::NoError) {
            qCInfo(lcNominatim) << "place service unreachable:" << reply->error();
            finished(std::nullopt,
                     QStringLiteral("The place search service could not be reached (%1).").arg(reply->errorString()));
        } else {
            finished(reply->readAll(), QString());
        }
        sendNext();
    });
}

} // namespace places
