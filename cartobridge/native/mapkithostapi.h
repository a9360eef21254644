#pragma once

#include "cartobridge/messages/platformrecords.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cartobridge::native {

class ConnectionTrackingMessenger;

// The 21 host calls of one map view, as the native side serves them. Every failure is thrown
// as MapKitHostError (anything else thrown is answered as an unexpected failure).
class MapKitHostApi
{
public:
    using SnapshotDone = std::function<void(std::optional<Bytes> png, std::exception_ptr failure)>;

    virtual ~MapKitHostApi();

    virtual void initialize(const PlatformMapViewCreationParams &params) = 0;
    virtual void setCamera(const PlatformMapCamera &camera, bool animated) = 0;
    virtual void setRegion(const PlatformCoordinateRegion &region, bool animated) = 0;
    virtual void setCenter(const PlatformCoordinate &center, bool animated) = 0;
    virtual std::optional<PlatformMapCamera> getCamera() = 0;
    virtual std::optional<PlatformCoordinateRegion> getRegion() = 0;
    virtual std::optional<PlatformPoint> convertToPoint(const PlatformCoordinate &coordinate) = 0;
    virtual std::optional<PlatformCoordinate> convertToCoordinate(const PlatformPoint &point) = 0;
    virtual void updateAnnotations(const std::vector<PlatformAnnotation> &toAdd,
                                   const std::vector<PlatformAnnotation> &toChange,
                                   const std::vector<std::string> &idsToRemove) = 0;
    virtual void updatePolylines(const std::vector<PlatformPolyline> &toAdd,
                                 const std::vector<PlatformPolyline> &toChange,
                                 const std::vector<std::string> &idsToRemove) = 0;
    virtual void updatePolygons(const std::vector<PlatformPolygon> &toAdd,
                                const std::vector<PlatformPolygon> &toChange,
                                const std::vector<std::string> &idsToRemove) = 0;
    virtual void updateCircles(const std::vector<PlatformCircle> &toAdd,
                               const std::vector<PlatformCircle> &toChange,
                               const std::vector<std::string> &idsToRemove) = 0;
    virtual void updateMapConfiguration(const PlatformMapConfiguration &configuration) = 0;
    virtual bool selectAnnotation(const std::string &annotationId) = 0;
    virtual bool deselectAnnotation(const std::string &annotationId) = 0;
    virtual bool isAnnotationSelected(const std::string &annotationId) = 0;
    // Answered later, exactly once, through done.
    virtual void takeSnapshot(const PlatformSnapshotOptions &options, SnapshotDone done) = 0;
    virtual void openLookAround(const PlatformCoordinate &coordinate) = 0;
    virtual void addTileOverlay(const PlatformTileOverlay &overlay) = 0;
    virtual bool removeTileOverlay(const std::string &overlayId) = 0;
    virtual void dispose() = 0;
};

// Registers the 21 host channels of one view, in call order.
namespace MapKitHostApiSetup {

// With an api, each channel's handler decodes the arguments, calls the api (which the handler
// keeps alive) and answers [result] or the failure triple; without one, the handlers of the 21
// names are removed.
void setUp(ConnectionTrackingMessenger &messenger, std::shared_ptr<MapKitHostApi> api,
           const QString &suffixText);

} // namespace MapKitHostApiSetup

} // namespace cartobridge::native
