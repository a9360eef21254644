#pragma once

#include "engine/methodchannel.h"
#include "engine/value.h"
#include "platform/corelocation/locationmanager.h"
#include "platform/places/placerecords.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace engine {
class PluginRegistrar;
}
namespace places {
class PlaceSource;
}

namespace host {

// Serves "travel/mapsearch": searches for places near a point, geocoding of a place name or
// ZIP code, reverse geocoding of a position and the device's current location (one request at
// a time, asked for consent, limited to 15 seconds). Every call is answered exactly once, from
// the event loop unless its arguments are refused.
class MapSearchPlugin final : public QObject
{
    Q_OBJECT

public:
    // A new location manager for one request, parented to the plug-in.
    using MakeLocationManager = std::function<corelocation::LocationManager *(QObject *parent)>;
    // Runs `fire` once after the delay on the event loop unless the returned function is
    // called first.
    using ScheduleTimeout = std::function<std::function<void()>(std::chrono::milliseconds delay, std::function<void()> fire)>;

    static constexpr std::chrono::milliseconds kLocationTimeout{15000};
    static constexpr int kLocalSearchLimit = 25;
    static constexpr int kGeocodeLimit = 5;

    // The place source serves the searches and the reverse lookups; without a scheduler the
    // time limit runs on a QTimer.
    MapSearchPlugin(std::shared_ptr<places::PlaceSource> places, MakeLocationManager makeLocationManager,
                    ScheduleTimeout scheduleTimeout = {}, QObject *parent = nullptr);
    ~MapSearchPlugin() override;

    void handleMethodCall(const engine::MethodCall &call, const engine::MethodResult &result);

    // Makes the channel on the registrar's messenger and serves it with a new plug-in that the
    // registrar owns.
    static void registerWithRegistrar(engine::PluginRegistrar &registrar, std::shared_ptr<places::PlaceSource> places,
                                      MakeLocationManager makeLocationManager);

    // The reply records.
    static engine::Value mapItemDictionary(const places::MapItem &item);
    static engine::Value placemarkDictionary(const places::Placemark &placemark);
    static std::optional<QString> formattedAddress(const places::Placemark &placemark);

    // Searches started and not yet completed.
    std::size_t activeSearchCount() const { return m_activeSearches.size(); }
    bool hasPendingLocation() const { return m_pendingLocationResult.has_value(); }

private:
    void localSearch(const engine::Value &arguments, const engine::MethodResult &result);
    void geocode(const engine::Value &arguments, const engine::MethodResult &result);
    void reverseGeocode(const engine::Value &arguments, const engine::MethodResult &result);
    void currentLocation(const engine::MethodResult &result);
    void startSearch(const places::SearchRequest &request, int limit, const engine::MethodResult &result);

    void armLocationTimeout();
    void cancelLocationTimeout();
    void dropLocationManager();
    void finishPendingLocation(const QString &code, const QString &message, const engine::MethodResult &result);
    std::optional<engine::MethodResult> takePendingLocation();

    // The location manager's reports.
    void locationManagerDidChangeAuthorization(corelocation::LocationManager *manager);
    void didUpdateLocations(const QList<corelocation::Location> &locations);
    void didFail(const QString &description);
    void locationTimedOut();

    std::set<std::uint64_t> m_activeSearches;
    std::uint64_t m_lastSearchId = 0;
    std::shared_ptr<places::PlaceSource> m_places;
    MakeLocationManager m_makeLocationManager;
    ScheduleTimeout m_scheduleTimeout;
    QPointer<corelocation::LocationManager> m_locationManager;
    std::optional<engine::MethodResult> m_pendingLocationResult;
    std::function<void()> m_locationTimeout;
};

} // namespace host
