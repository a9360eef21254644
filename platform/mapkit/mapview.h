#pragma once

#include "platform/mapkit/annotationview.h"
#include "platform/mapkit/basemap.h"
#include "platform/mapkit/cameraboundary.h"
#include "platform/mapkit/camerazoomrange.h"
#include "platform/mapkit/mapannotation.h"
#include "platform/mapkit/mapcamera.h"
#include "platform/mapkit/mapconfiguration.h"
#include "platform/mapkit/mapoverlay.h"
#include "platform/mapkit/mapviewdelegate.h"
#include "platform/mapkit/overlayrenderer.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mapkit {

class TileLoader;
class UserLocationSource;

// The map stand-in: a widget that draws the base map, overlays, annotation views and its own
// controls, and takes pan, wheel, double-click, click and press-and-hold gestures. A new view
// has zero size until its owner lays it out.
class MapView : public QWidget
{
    Q_OBJECT

public:
    explicit MapView(QWidget *parent = nullptr);
    ~MapView() override;

    void setDelegate(MapViewDelegate *delegate) { m_delegate = delegate; }
    MapViewDelegate *delegate() const { return m_delegate; }

    // Camera and region. Programmatic changes are applied at once; the animated flag is passed
    // on to the delegate only.
    MapCamera camera() const { return m_camera; }
    void setCamera(const MapCamera &camera, bool animated = false);
    void setRegion(const CoordinateRegion &region, bool animated = false);
    void setCenterCoordinate(Coordinate center, bool animated = false);
    CoordinateRegion region() const;
    MapRect visibleMapRect() const;
    double mapPointsPerPixel() const;

    QPointF convertCoordinateToPoint(Coordinate coordinate) const;
    Coordinate convertPointToCoordinate(QPointF point) const;
    QTransform mapToViewTransform() const;

    // Limits of the camera.
    void setCameraZoomRange(std::optional<CameraZoomRange> range);
    const std::optional<CameraZoomRange> &cameraZoomRange() const { return m_zoomRange; }
    void setCameraBoundary(std::optional<CameraBoundary> boundary);
    const std::optional<CameraBoundary> &cameraBoundary() const { return m_boundary; }

    // Look and flags.
    void setPreferredConfiguration(const MapConfiguration &configuration);
    const MapConfiguration &preferredConfiguration() const { return m_configuration; }
    void setShowsCompass(bool on);
    bool showsCompass() const { return m_showsCompass; }
    void setShowsScale(bool on);
    bool showsScale() const { return m_showsScale; }
    void setRotateEnabled(bool on) { m_rotateEnabled = on; }
    bool isRotateEnabled() const { return m_rotateEnabled; }
    void setScrollEnabled(bool on) { m_scrollEnabled = on; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setPitchEnabled(bool on) { m_pitchEnabled = on; }
    bool isPitchEnabled() const { return m_pitchEnabled; }
    void setZoomEnabled(bool on) { m_zoomEnabled = on; }
    bool isZoomEnabled() const { return m_zoomEnabled; }
    void setShowsUserLocation(bool on);
    bool showsUserLocation() const { return m_showsUserLocation; }
    void setShowsUserTrackingButton(bool on);
    bool showsUserTrackingButton() const { return m_showsTrackingButton; }
    void setUserTrackingMode(UserTrackingMode mode, bool animated = false);
    UserTrackingMode userTrackingMode() const { return m_trackingMode; }
    void setUserLocationSource(UserLocationSource *source);
    // The light or dark look; unset follows the palette.
    void setDarkAppearance(std::optional<bool> dark);
    bool isDarkAppearance() const;
    BaseMap &baseMap() { return m_baseMap; }
    const BaseMap &baseMap() const { return m_baseMap; }

    // Annotations. Views come from the delegate when an annotation is added.
    using ViewFactory = std::function<std::unique_ptr<AnnotationView>()>;
    void registerAnnotationViewClass(const QString &reuseIdentifier, ViewFactory factory);
    std::unique_ptr<AnnotationView> dequeueReusableAnnotationView(
        const QString &reuseIdentifier, const std::shared_ptr<MapAnnotation> &annotation);
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>> &annotations);
    void addAnnotation(const std::shared_ptr<MapAnnotation> &annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>> &annotations);
    void removeAnnotation(const std::shared_ptr<MapAnnotation> &annotation);
    std::vector<std::shared_ptr<MapAnnotation>> annotations() const;
    AnnotationView *viewForAnnotation(const MapAnnotation *annotation) const;
    // The annotation's view changed its look or order; repaint and re-sort.
    void annotationViewChanged();
    // The topmost visible annotation view whose frame holds the point (user location included).
    AnnotationView *annotationViewAt(QPointF point) const;
    // The clusters the map shows at its current scale: visible annotations whose views share a
    // clustering identifier and would overlap are shown as one cluster annotation instead. The
    // selected annotation is never merged.
    std::vector<std::shared_ptr<ClusterAnnotation>> clusterAnnotations() const;

    // Single selection; both report to the delegate before returning.
    void selectAnnotation(const std::shared_ptr<MapAnnotation> &annotation, bool animated = false);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation> &annotation,
                            bool animated = false);
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;

    // Overlays, each level bottom first. The renderer is asked for once per add.
    void addOverlay(const std::shared_ptr<MapOverlay> &overlay,
                    OverlayLevel level = OverlayLevel::AboveRoads);
    void insertOverlay(const std::shared_ptr<MapOverlay> &overlay, std::size_t index,
                       OverlayLevel level);
    void removeOverlays(const std::vector<std::shared_ptr<MapOverlay>> &overlays);
    void removeOverlay(const std::shared_ptr<MapOverlay> &overlay);
    std::vector<std::shared_ptr<MapOverlay>> overlaysInLevel(OverlayLevel level) const;
    std::vector<std::shared_ptr<MapOverlay>> overlays() const;
    OverlayRenderer *rendererForOverlay(const MapOverlay *overlay) const;

    // Gesture timing, for tests: a click waits this long for a second click; a press held this
    // long is a long press.
    void setDoubleClickInterval(int ms);
    void setPressAndHoldInterval(int ms);

    // Paints the whole map into the painter at the view's size.
    void render(QPainter &painter);

Q_SIGNALS:
    // A single click that no double click followed, in view points.
    void clicked(QPointF point);
    // A press held in place; sent once per press.
    void pressedAndHeld(QPointF point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    friend class MapAnnotation;
    struct AnnotationEntry;
    struct OverlayEntry;

    void applyCamera(MapCamera camera, bool animated);
    MapCamera constrained(MapCamera camera) const;
    QTransform transformFor(const MapCamera &camera) const;
    double mapPointsPerPixelFor(const MapCamera &camera) const;
    void moveCameraQuietly(const MapCamera &camera);
    void stopTrackingByUser();
    void annotationMoved(MapAnnotation *annotation);
    MapPoint nearestCopy(MapPoint point) const;
    void rebuildIndex() const;
    void rebuildHitCells(double cellSize) const;
    bool rebuildClusters(double mapPointsPerPixel);
    void paintControls(QPainter &painter);
    void paintCallout(QPainter &painter, const AnnotationView &view, const QRectF &frame);
    QRectF trackingButtonRect() const;
    void userLocationChanged();
    void zoomBy(double factor, QPointF around);
    void panTo(QPointF point);

    MapViewDelegate *m_delegate = nullptr;
    MapCamera m_camera;
    std::optional<CameraZoomRange> m_zoomRange;
    std::optional<CameraBoundary> m_boundary;
    MapConfiguration m_configuration;
    bool m_showsCompass = true;
    bool m_showsScale = false;
    bool m_rotateEnabled = true;
    bool m_scrollEnabled = true;
    bool m_pitchEnabled = true;
    bool m_zoomEnabled = true;
    bool m_showsUserLocation = false;
    bool m_showsTrackingButton = false;
    UserTrackingMode m_trackingMode = UserTrackingMode::None;
    std::optional<bool> m_dark;
    QPointer<UserLocationSource> m_locationSource;
    std::unique_ptr<UserLocationView> m_userLocationView;
    BaseMap m_baseMap;
    TileLoader *m_tiles = nullptr;

    std::vector<std::unique_ptr<AnnotationEntry>> m_annotations;
    mutable std::vector<AnnotationEntry *> m_paintOrder;   // by zPriority, stable
    // Hit-test index: the annotations in square cells of map points at least as wide as the
    // largest view reaches at the current scale, each cell's entries topmost first.
    mutable std::unordered_map<std::uint64_t, std::vector<AnnotationEntry *>> m_hitCells;
    mutable double m_hitCellSize = 0;
    // Clusters of the current scale, made again when the annotations change or the scale moves
    // by a quarter of a power of two.
    mutable std::vector<std::unique_ptr<AnnotationEntry>> m_clusters;
    mutable bool m_clustersDirty = true;
    mutable long m_clusterScaleStep = 0;
    mutable bool m_orderDirty = true;
    mutable bool m_indexDirty = true;
    mutable double m_largestViewExtent = 0;
    std::shared_ptr<MapAnnotation> m_selected;
    std::vector<std::unique_ptr<OverlayEntry>> m_overlays[2];
    QHash<QString, ViewFactory> m_viewFactories;
    QHash<const MapAnnotation *, AnnotationEntry *> m_entryOf;
    QHash<const MapOverlay *, OverlayEntry *> m_overlayEntryOf;

    // Gestures.
    QTimer m_clickTimer;
    QTimer m_holdTimer;
    QPointF m_pressPoint;
    QPointF m_lastPoint;
    QPointF m_pendingClick;
    bool m_pressed = false;
    bool m_panning = false;
    bool m_held = false;
    bool m_doubleClicked = false;
    AnnotationView *m_dragView = nullptr;
};

} // namespace mapkit
