#pragma once

#include "cartobridge/src/mkcamerazoomrange.h"
#include "cartobridge/src/mkmapcamera.h"
#include "cartobridge/src/mkpointannotation.h"
#include "cartobridge/src/mkstandardmapconfiguration.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace engine {
class BinaryMessenger;
class PlatformViewRegistry;
} // namespace engine

namespace cartobridge {

class MKMapViewController;
class MKMapViewControllerImpl;

// Everything of a map view but its initial camera; each option has the native map's default.
struct MKMapViewOptions {
    MKStandardMapConfiguration configuration = MKStandardMapConfiguration();
    bool showsCompass = true;
    bool showsScale = false;
    bool showsUserLocation = false;
    bool showsUserTrackingButton = false;
    PlatformUserTrackingMode userTrackingMode = PlatformUserTrackingMode::none;
    bool insetsLayoutMarginsFromSafeArea = true;
    bool isRotateEnabled = true;
    bool isScrollEnabled = true;
    bool isZoomEnabled = true;
    bool isPitchEnabled = true;
    MKCameraZoomRange cameraZoomRange;
    // Not offered on this platform: a non-empty list is refused.
    std::vector<PlatformMapFeatureOptions> selectableMapFeatures;
    // A set: an annotation equal to an earlier one is dropped; two with one id are refused.
    std::vector<MKPointAnnotation> annotations;
    // Runs once the native view exists, with the controller; calls made here go out after the
    // map has been initialized.
    std::function<void(const std::shared_ptr<MKMapViewController> &)> onMapCreated;
    std::function<void(const MKMapCamera &)> onCameraMove;
};

// A live native map: embeds the platform view "dev.mapkit.weft/map_view", starts it with the
// camera, configuration and annotations, keeps its annotations in step with setOptions() and
// setAnnotations(), and runs an annotation's onSelect when the user selects it.
class MKMapView final : public QWidget
{
    Q_OBJECT

public:
    // Throws ArgumentError for two annotations with one id and
    // MapKitUnsupportedPlatformException for selectable map features. The native view is asked
    // for on the next turn of the event loop, so the caller can finish wiring first.
    MKMapView(engine::BinaryMessenger &messenger, engine::PlatformViewRegistry &platformViews,
              MKMapCamera initialCamera, MKMapViewOptions options = {}, QWidget *parent = nullptr);
    ~MKMapView() override;

    const MKMapCamera &initialCamera() const { return m_initialCamera; }
    const MKMapViewOptions &options() const { return m_options; }

    // A rebuild with new options: checked like the constructor's, then only the differences go
    // to the native view. The initial camera is not sent again.
    void setOptions(MKMapViewOptions options);
    void setAnnotations(std::vector<MKPointAnnotation> annotations);

    // None until the native view exists, and none when it could not be made.
    std::shared_ptr<MKMapViewController> controller() const;
    // The platform view id, once the native view exists.
    std::optional<int64_t> viewId() const { return m_viewId; }

    static const QString &viewType();

private:
    friend class MKMapViewWeftApi;

    void createPlatformView();
    void wireController(std::shared_ptr<MKMapViewControllerImpl> controller);
    void updateDispatchTables();
    PlatformMapConfiguration platformConfiguration() const;
    void updateConfiguration(const MKMapViewOptions &old);
    void updateAnnotations(const MKMapViewOptions &old);

    void cameraMoved(const MKMapCamera &camera);
    void annotationSelected(const QString &annotationId);

    engine::BinaryMessenger *m_messenger;
    engine::PlatformViewRegistry *m_platformViews;
    MKMapCamera m_initialCamera;
    MKMapViewOptions m_options;
    std::shared_ptr<MKMapViewControllerImpl> m_controller;
    std::optional<int64_t> m_viewId;
    std::unordered_map<QString, MKPointAnnotation> m_annotationsById;
};

} // namespace cartobridge
