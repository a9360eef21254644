/*
 * Serves place searches, geocoding, reverse geocoding and the current location over one method
 * channel. The place calls check their arguments, pass a request to the shared place source and
 * turn its outcome into maps in work posted to the event loop. A location call is slower and
 * stateful: its reply waits in m_pendingLocationResult while a location manager and a timeout run.
 * Whichever of a location, a failure, a refusal or the timeout comes first takes that reply and
 * answers it; later reports find the slot empty and do nothing.
 */
#include "host/mapsearchplugin.h"

#include "engine/pluginregistrar.h"
#include "host/pluginchannel.h"
#include "platform/places/placesource.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringBuilder>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMapSearch, "roamwell.mapsearch")

namespace host {

namespace {

const QString kChannel = QStringLiteral("travel/mapsearch");
const QString kBadArgs = QStringLiteral("bad_args");
const QString kLocationUnavailable = QStringLiteral("location_unavailable");
const QString kNotAvailable = QStringLiteral("Your location isn't available right now.");
const QString kDenied = QStringLiteral("Location access is off for this app. Turn it on in Settings to search near where "
                                       "you are, or search by trip stop or ZIP code instead.");

// Spans are measured edge to edge, so a caller's radius is doubled before it is held against these
// limits.
constexpr double kDefaultSearchSpanMeters = 10000;
constexpr double kMinimumSearchSpanMeters = 200;
constexpr double kDefaultGeocodeSpanMeters = 300000;
constexpr double kMinimumGeocodeSpanMeters = 1000;
constexpr double kDesiredAccuracyMeters = 100;

// A call's argument under key, read by the channel's rules: numbers of either kind, strings
// of at least one character; anything else counts as missing.
const engine::Value *argument(const engine::Value &arguments, const char *key)
{
    return arguments.isMap() ? arguments.find(engine::Value(key)) : nullptr;
}

// A whole number may arrive as an integer, so reading doubles alone would treat a latitude of 40
// as missing.
std::optional<double> numberArgument(const engine::Value &arguments, const char *key)
{
    const engine::Value *value = argument(arguments, key);
    if (!value)
        return std::nullopt;
    if (value->isInteger())
        return double(*value->asInteger());
    if (value->isDouble())
        return *value->asDouble();
    return std::nullopt;
}

std::optional<QString> stringArgument(const engine::Value &arguments, const char *key)
{
    const engine::Value *value = argument(arguments, key);
    const auto text = value ? value->asString() : std::nullopt;
    // An empty string counts as missing, so callers need one check; a string of spaces still
    // passes.
    if (!text || text->empty())
        return std::nullopt;
    return QString::fromUtf8(*text);
}

engine::Value text(const QString &value)
{
    return engine::Value(value.toStdString());
}

// Appends without looking for an existing key, so a caller must not put the same key twice.
void put(engine::ValueMap &map, const char *key, engine::Value value)
{
    map.emplace_back(engine::Value(key), std::move(value));
}

// Completions touch the plug-in and answer only on a later turn of the event loop, on an
// object that outlives the plug-in, so an answer still goes out after the plug-in is gone.
void post(std::function<void()> work)
{
    // The queued call runs on the application object's thread, whichever thread the completion
    // came from. It needs a living QCoreApplication.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// The default scheduler: starts a one-shot timer and returns a function that cancels it. Timers
// are children of the context, so they die unfired with it.
MapSearchPlugin::ScheduleTimeout timerScheduler(QObject *context)
{
    return [context](std::chrono::milliseconds delay, std::function<void()> fire) {
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
            // Deletion is requested before fire() because fire() may run code that destroys the
            // context and this timer with it.
            timer->deleteLater();
            fire();
        });
        timer->start(delay);
        // The canceller may be called after the timer has fired and been deleted; the guard is
        // null by then and the call does nothing.
        QPointer<QTimer> guard(timer);
        return std::function<void()>([guard] {
            if (guard) {
                // deleteLater() alone would leave the timer able to fire until the event loop
                // deletes it.
                guard->stop();
                guard->deleteLater();
            }
        });
    };
}

} // namespace

// An empty scheduleTimeout selects Qt timers owned by this object; passing another scheduler lets
// the caller control when the timeout fires.
MapSearchPlugin::MapSearchPlugin(std::shared_ptr<places::PlaceSource> places, MakeLocationManager makeLocationManager,
                                 ScheduleTimeout scheduleTimeout, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_makeLocationManager(std::move(makeLocationManager))
    , m_scheduleTimeout(scheduleTimeout ? std::move(scheduleTimeout) : timerScheduler(this))
{
}

MapSearchPlugin::~MapSearchPlugin()
{
    // A scheduler passed in is not tied to this object's life, so its timeout has to be cancelled
    // here.
    cancelLocationTimeout();
}

void MapSearchPlugin::handleMethodCall(const engine::MethodCall &call, const engine::MethodResult &result)
{
    if (call.method == u"localSearch")
        localSearch(call.arguments, result);
    else if (call.method == u"geocode")
        geocode(call.arguments, result);
    else if (call.method == u"reverseGeocode")
        reverseGeocode(call.arguments, result);
    else if (call.method == u"currentLocation")
        currentLocation(result);
    else
        result.notImplemented();
}

void MapSearchPlugin::localSearch(const engine::Value &arguments, const engine::MethodResult &result)
{
    const auto query = stringArgument(arguments, "query");
    const auto latitude = numberArgument(arguments, "latitude");
    const auto longitude = numberArgument(arguments, "longitude");
    if (!query || !latitude || !longitude) {
        result.error(kBadArgs, QStringLiteral("localSearch needs query, latitude and longitude."));
        return;
    }
    const auto radius = numberArgument(arguments, "radiusMeters");
    // A radius of 50 gives 100, raised to 200; 3000 gives 6000; no radius gives 10000. With the
    // minimum as first argument, a NaN radius also ends at 200, because comparing with NaN is
    // false.
    const double span = std::max(kMinimumSearchSpanMeters, radius ? 2 * *radius : kDefaultSearchSpanMeters);
    places::SearchRequest request;
    request.query = *query;
    request.region = places::CoordinateRegion{{*latitude, *longitude}, span, span};
    request.purpose = places::SearchRequest::Purpose::Nearby;
    startSearch(request, kLocalSearchLimit, result);
}

void MapSearchPlugin::geocode(const engine::Value &arguments, const engine::MethodResult &result)
{
    const auto query = stringArgument(arguments, "query");
    if (!query) {
        result.error(kBadArgs, QStringLiteral("geocode needs a query."));
        return;
    }
    places::SearchRequest request;
    request.query = *query;
    request.purpose = places::SearchRequest::Purpose::Geocode;
    const auto latitude = numberArgument(arguments, "latitude");
    const auto longitude = numberArgument(arguments, "longitude");
    // The centre is optional here, unlike in localSearch, but half of one is ignored, and so is a
    // radius without a centre.
    if (latitude && longitude) {
        const auto radius = numberArgument(arguments, "radiusMeters");
        // A radius of 100 gives 200, raised to 1000; 2000 gives 4000; without a radius the span is
        // 300000.
        const double span = radius ? std::max(kMinimumGeocodeSpanMeters, 2 * *radius) : kDefaultGeocodeSpanMeters;
        request.region = places::CoordinateRegion{{*latitude, *longitude}, span, span};
    }
    startSearch(request, kGeocodeLimit, result);
}

// Shared end of localSearch and geocode. The reply is captured by value, so it can be answered
// without the plug-in; self is needed just to strike the search off the active set.
void MapSearchPlugin::startSearch(const places::SearchRequest &request, int limit, const engine::MethodResult &result)
{
    const std::uint64_t id = ++m_lastSearchId;
    m_activeSearches.insert(id);
    // The limit goes to the source in a copy of the request, and the completion cuts the list
    // again, so a source that returns 12 places for a limit of 10 still yields 10.
    places::SearchRequest limited = request;
    limited.resultLimit = limit;
    QPointer<MapSearchPlugin> self(this);
    m_places->search(limited, [self, id, limit, result](places::SearchResult outcome) {
        post([self, id, limit, result, outcome = std::move(outcome)] {
            // Done ahead of the error check so that failed searches leave the set too.
            if (self)
                self->m_activeSearches.erase(id);
            if (outcome.error) {
                result.error(QStringLiteral("search_failed"), *outcome.error);
                return;
            }
            // Cut before building: only the places that are answered are made into maps.
            const std::size_t kept = std::min(outcome.items.size(), std::size_t(limit));
            engine::ValueList places;
            places.reserve(kept);
            for (std::size_t i = 0; i < kept; ++i)
                places.push_back(mapItemDictionary(outcome.items[i]));
            result.success(engine::Value(std::move(places)));
        });
    });
}

void MapSearchPlugin::reverseGeocode(const engine::Value &arguments, const engine::MethodResult &result)
{
    const auto latitude = numberArgument(arguments, "latitude");
    const auto longitude = numberArgument(arguments, "longitude");
    if (!latitude || !longitude) {
        result.error(kBadArgs, QStringLiteral("reverseGeocode needs latitude and longitude."));
        return;
    }
    // No plug-in state is involved, so the completion captures the reply alone and needs no guard.
    m_places->reverseGeocode(places::Coordinate{*latitude, *longitude}, [result](places::ReverseResult outcome) {
        post([result, outcome = std::move(outcome)] {
            if (outcome.error) {
                result.error(QStringLiteral("geocode_failed"), *outcome.error);
                return;
            }
            // Finding nothing is a success with an empty map, not an error; of several placemarks
            // the first is used.
            result.success(outcome.placemarks.empty() ? engine::Value(engine::ValueMap())
                                                      : placemarkDictionary(outcome.placemarks.front()));
        });
    });
}

// Builds one search result. It must not depend on a plug-in instance, because startSearch calls it
// from posted work that may run after the plug-in is gone.
engine::Value MapSearchPlugin::mapItemDictionary(const places::MapItem &item)
{
    engine::ValueMap map;
    // The fallback covers a missing name; a name that is present but empty is passed on as it is.
    put(map, "name", text(item.name.value_or(QStringLiteral("Place"))));
    put(map, "latitude", engine::Value(item.placemark.coordinate.latitude));
    put(map, "longitude", engine::Value(item.placemark.coordinate.longitude));
    if (!item.phone.isEmpty())
        put(map, "phone", text(item.phone));
    if (const QString url = item.url.toString(QUrl::FullyEncoded); !item.url.isEmpty() && !url.isEmpty())
        put(map, "url", text(url));
    if (const auto address = formattedAddress(item.placemark))
        put(map, "address", text(*address));
    // Kept in a named local so the value outlives the loop over its map. The placemark's own name
    // is skipped there, since the item's name is already in and a second entry would duplicate the
    // key.
    const engine::Value area = placemarkDictionary(item.placemark);
    for (const auto &[key, value] : *area.asMap()) {
        if (*key.asString() != "name")
            map.emplace_back(key, value);
    }
    if (item.category)
        put(map, "category", text(*item.category));
    return engine::Value(std::move(map));
}

// Empty fields are left out, so the receiver reads an absent key as unknown and never sees an
// empty string from here.
engine::Value MapSearchPlugin::placemarkDictionary(const places::Placemark &placemark)
{
    engine::ValueMap map;
    const std::pair<const char *, const QString *> fields[] = {
        {"name", &placemark.name},
        {"locality", &placemark.locality},
        {"administrativeArea", &placemark.administrativeArea},
        {"postalCode", &placemark.postalCode},
        {"country", &placemark.country},
    };
    for (const auto &[key, value] : fields) {
        if (!value->isEmpty())
            put(map, key, text(*value));
    }
    return engine::Value(std::move(map));
}

// Number 12, street Main St, locality Denver, area CO and postal code 80202 give "12 Main St,
// Denver, CO 80202"; without the street parts it is "Denver, CO 80202". The country is not
// included.
std::optional<QString> MapSearchPlugin::formattedAddress(const places::Placemark &placemark)
{
    // The stated return type turns the % expression into a QString; without it the two returns
    // would have different types and not compile.
    const auto joined = [](const QString &first, const QString &second) -> QString {
        if (!first.isEmpty() && !second.isEmpty())
            return first % QLatin1Char(' ') % second;
        return first.isEmpty() ? second : first;
    };
    QStringList parts;
    for (const QString &part : {joined(placemark.subThoroughfare, placemark.thoroughfare), placemark.locality,
                                joined(placemark.administrativeArea, placemark.postalCode)}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    // No value, rather than an empty string, lets mapItemDictionary leave the address key out.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

void MapSearchPlugin::currentLocation(const engine::MethodResult &result)
{
    // There is one slot for a waiting reply, so a second call is refused at once and the first
    // keeps waiting undisturbed.
    if (m_pendingLocationResult) {
        result.error(kLocationUnavailable, QStringLiteral("A location request is already in progress."));
        return;
    }
    dropLocationManager();
    corelocation::LocationManager *manager = m_makeLocationManager(this);
    m_locationManager = manager;
    manager->setDesiredAccuracy(kDesiredAccuracyMeters);
    // Signals are connected before anything is requested, so no answer can be missed. A report
    // that arrives before a reply is stored is ignored by the slots.
    connect(manager, &corelocation::LocationManager::authorizationChanged, this,
            [this, manager] { locationManagerDidChangeAuthorization(manager); });
    connect(manager, &corelocation::LocationManager::locationsUpdated, this, &MapSearchPlugin::didUpdateLocations);
    connect(manager, &corelocation::LocationManager::failed, this, &MapSearchPlugin::didFail);

    switch (manager->authorizationStatus()) {
    case corelocation::AuthorizationStatus::Restricted:
    case corelocation::AuthorizationStatus::Denied:
        // The reply was never stored as pending, so it is passed straight on.
        finishPendingLocation(QStringLiteral("location_denied"), kDenied, result);
        return;
    case corelocation::AuthorizationStatus::NotDetermined:
        // The reply is stored and the timeout armed before the manager is asked. If the manager
        // reported from inside the call, the slot would otherwise find nothing pending, and a
        // timeout armed afterwards would outlive its request.
        m_pendingLocationResult = result;
        armLocationTimeout();
        manager->requestWhenInUseAuthorization();
        return;
    case corelocation::AuthorizationStatus::AuthorizedAlways:
    case corelocation::AuthorizationStatus::AuthorizedWhenInUse:
        m_pendingLocationResult = result;
        armLocationTimeout();
        manager->requestLocation();
        return;
    }
}

std::optional<engine::MethodResult> MapSearchPlugin::takePendingLocation()
{
    // Exchanging empties the slot; moving out of the optional would leave it engaged and block
    // every later request as already in progress.
    return std::exchange(m_pendingLocationResult, std::nullopt);
}

// Cancels an earlier timeout first so that at most one runs. The guarded pointer covers a
// scheduler that fires after the plug-in is gone.
void MapSearchPlugin::armLocationTimeout()
{
    cancelLocationTimeout();
    QPointer<MapSearchPlugin> self(this);
    m_locationTimeout = m_scheduleTimeout(kLocationTimeout, [self] {
        if (self)
            self->locationTimedOut();
    });
}

void MapSearchPlugin::cancelLocationTimeout()
{
    // The member is emptied before the canceller runs, so calling this again, or with nothing
    // armed, does nothing.
    if (auto cancel = std::exchange(m_locationTimeout, {}))
        cancel();
}

// Disconnecting silences the manager during the time until its deferred deletion, and clearing the
// pointer makes a repeated call harmless.
void MapSearchPlugin::dropLocationManager()
{
    if (m_locationManager) {
        // A manager may be reporting right now; it goes once its report has returned.
        m_locationManager->disconnect(this);
        m_locationManager->deleteLater();
    }
    m_locationManager = nullptr;
}

// Expects a reply already taken out of the slot or never put there. Cleanup comes before the
// answer, so a new location request made in response to the error starts from a clear state.
void MapSearchPlugin::finishPendingLocation(const QString &code, const QString &message, const engine::MethodResult &result)
{
    cancelLocationTimeout();
    dropLocationManager();
    result.error(code, message);
}

void MapSearchPlugin::locationManagerDidChangeAuthorization(corelocation::LocationManager *manager)
{
    if (!m_pendingLocationResult)
        return;
    switch (manager->authorizationStatus()) {
    case corelocation::AuthorizationStatus::Restricted:
    case corelocation::AuthorizationStatus::Denied:
        finishPendingLocation(QStringLiteral("location_denied"), kDenied, *takePendingLocation());
        return;
    case corelocation::AuthorizationStatus::AuthorizedAlways:
    case corelocation::AuthorizationStatus::AuthorizedWhenInUse:
        // The reply stays pending and the timeout is not armed anew: one period covers both the
        // permission question and the wait for a location.
        manager->requestLocation();
        return;
    // No decision yet, so the request goes on waiting until another report or the timeout.
    case corelocation::AuthorizationStatus::NotDetermined:
        return;
    }
}

void MapSearchPlugin::didUpdateLocations(const QList<corelocation::Location> &locations)
{
    // An empty list does not end the request; the reply and its timeout stay in place for the next
    // report.
    if (!m_pendingLocationResult || locations.isEmpty())
        return;
    const engine::MethodResult result = *takePendingLocation();
    cancelLocationTimeout();
    dropLocationManager();
    // The location manager's convention puts the newest location last. The reference stays usable
    // after the drop above because the manager is deleted later, not at once.
    const corelocation::Location &last = locations.last();
    result.success(engine::Value::map({{engine::Value("latitude"), engine::Value(last.latitude)},
                                       {engine::Value("longitude"), engine::Value(last.longitude)}}));
}

// A description "no signal" gives "Your location isn't available right now. (no signal)".
void MapSearchPlugin::didFail(const QString &description)
{
    if (!m_pendingLocationResult)
        return;
    // Without a description the plain text says all there is; no empty parentheses.
    const QString message = description.isEmpty() ? kNotAvailable : kNotAvailable % QStringLiteral(" (") % description % QLatin1Char(')');
    finishPendingLocation(kLocationUnavailable, message, *takePendingLocation());
}

void MapSearchPlugin::locationTimedOut()
{
    // The timeout has already fired, so its canceller is discarded without being called; that is
    // why this path does not go through finishPendingLocation.
    m_locationTimeout = {};
    if (!m_pendingLocationResult)
        return;
    const engine::MethodResult result = *takePendingLocation();
    dropLocationManager();
    result.error(kLocationUnavailable, kNotAvailable);
}

// The registrar becomes the plug-in's parent and so owns it, and the empty scheduler selects the
// Qt timers.
void MapSearchPlugin::registerWithRegistrar(engine::PluginRegistrar &registrar, std::shared_ptr<places::PlaceSource> places,
                                            MakeLocationManager makeLocationManager)
{
    serveMethodChannel(kChannel, registrar,
                       new MapSearchPlugin(std::move(places), std::move(makeLocationManager), {}, &registrar));
}

} // namespace host
