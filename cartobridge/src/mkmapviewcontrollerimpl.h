#pragma once

#include "cartobridge/src/mapkithostapi.h"
#include "cartobridge/src/mkmapviewcontroller.h"
#include "engine/completion.h"

#include <QString>

#include <functional>
#include <memory>

namespace engine {
class BinaryMessenger;
}

namespace cartobridge {

class MapKitWeftApi;

// The controller of one platform view: sends that view's host calls through a serial queue
// and owns the registration of its callback handlers.
// NOTE: always held by a shared_ptr (create()); a call in flight keeps the controller alive, so
// a reply that comes after the widget is gone lands on a live object.
class MKMapViewControllerImpl final : public MKMapViewController,
                                      public std::enable_shared_from_this<MKMapViewControllerImpl>
{
public:
    // Registers weftApi on the view's 17 callback channels before anything is sent.
    static std::shared_ptr<MKMapViewControllerImpl> create(engine::BinaryMessenger &messenger,
                                                           int64_t viewId,
                                                           std::shared_ptr<MapKitWeftApi> weftApi);
    ~MKMapViewControllerImpl() override;

    QCoro::Task<void> initialize(PlatformMapViewCreationParams params);
    QCoro::Task<void> updateAnnotations(MapObjectUpdates<MKPointAnnotation> updates) override;
    QCoro::Task<void> updateMapConfiguration(PlatformMapConfiguration configuration) override;
    QCoro::Task<void> setCenter(CLLocationCoordinate2D coordinate) override;
    QCoro::Task<void> setRegion(MKCoordinateRegion region) override;
    QCoro::Task<void> dispose() override;
    bool isDisposed() const override { return m_disposed; }

    const QString &suffix() const { return m_suffix; }

private:
    MKMapViewControllerImpl(engine::BinaryMessenger &messenger, int64_t viewId,
                            std::shared_ptr<MapKitWeftApi> weftApi);

    using Action = std::function<QCoro::Task<void>(MapKitHostApi &)>;

    // Runs action once every call queued before it has finished, whatever their outcome.
    QCoro::Task<void> enqueue(Action action);

    engine::BinaryMessenger *m_messenger;
    MapKitHostApi m_hostApi;
    QString m_suffix;
    std::shared_ptr<MapKitWeftApi> m_weftApi;
    bool m_disposed = false;
    // Resolved when the last queued call has finished; resolved at creation.
    engine::Completion<bool> m_pending;
};

} // namespace cartobridge
