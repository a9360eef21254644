#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "platform/mapkit/mapview.h"

#include <memory>
#include <optional>
#include <vector>

namespace cartobridge {

class WeftAnnotation;
class WeftCallbackSink;

// The map view of one platform view of the bridge: the map stand-in plus a queue of camera
// moves for the time before it has a size, validated configuration, and clicks and long presses
// turned into tap callbacks.
class WeftMapView final : public mapkit::MapView
{
    Q_OBJECT

public:
    // One queued camera move: a whole camera, a region or a centre.
    struct CameraMove
    {
        enum class Kind { camera, region, center };
        Kind kind = Kind::center;
        mapkit::MapCamera camera;
        mapkit::CoordinateRegion region;
        mapkit::Coordinate center;

        static CameraMove toCamera(const mapkit::MapCamera &camera);
        static CameraMove toRegion(const mapkit::CoordinateRegion &region);
        static CameraMove toCenter(mapkit::Coordinate center);
    };

    // Reuse identifiers of the annotation views.
    static const QString kMarkerReuseIdentifier;   // "WeftMarkerAnnotationView"
    static const QString kCustomReuseIdentifier;   // "WeftCustomAnnotationView"
    static const QString kClusterReuseIdentifier;  // "mapkit.cluster"

    // A new view has zero size.
    explicit WeftMapView(QWidget *parent = nullptr);
    ~WeftMapView() override;

    // Where taps and long presses are sent; not owned. The owner clears it before the sink goes.
    void setWeftApi(WeftCallbackSink *api) { m_weftApi = api; }
    WeftCallbackSink *weftApi() const { return m_weftApi; }

    // Width and height both exactly 0.
    bool hasZeroSize() const;

    // Camera moves. moveCamera is the rule every caller follows: with zero size the move is
    // queued and also applied at once without animation; otherwise the queue is replayed first
    // and then the move applied as asked.
    void moveCamera(const CameraMove &move, bool animated);
    void enqueueCameraMove(const CameraMove &move);
    void applyPendingMoves();
    const std::vector<CameraMove> &pendingMoves() const { return m_pendingMoves; }

    // Validates everything, then applies; on failure (MapKitHostError) nothing has changed.
    void applyConfiguration(const PlatformMapConfiguration &configuration);
    mapkit::MapConfiguration makeMapConfiguration(const PlatformMapConfiguration &configuration,
                                                  bool excludeAllPointsOfInterest) const;
    const std::optional<PlatformMapConfiguration> &appliedConfiguration() const
    {
        return m_appliedConfiguration;
    }
    // The point-of-interest categories after the first forty came with a later system; this
    // stand-in offers them unless told otherwise.
    void setNewerPointOfInterestCategoriesAvailable(bool available)
    {
        m_newerCategoriesAvailable = available;
    }

    // The bridge annotations on the map, by ascending zPriority, equal ones in the map's order.
    std::vector<std::shared_ptr<WeftAnnotation>> weftAnnotationsByZPriority() const;

    // The gesture actions, also callable directly.
    void onTap(QPointF point);
    void longTap(QPointF point);

protected:
    // The layout pass: a view that got its size replays its queued moves.
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyCameraMove(const CameraMove &move, bool animated);

    WeftCallbackSink *m_weftApi = nullptr;
    std::vector<CameraMove> m_pendingMoves;
    std::optional<PlatformMapConfiguration> m_appliedConfiguration;
    bool m_newerCategoriesAvailable = true;
};

} // namespace cartobridge
