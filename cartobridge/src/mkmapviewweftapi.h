#pragma once

#include "cartobridge/src/mapkitweftapi.h"

#include <QPointer>

namespace cartobridge {

class MKMapView;

// Receives the callbacks of one map view and hands the ones the application cares about to the
// widget: annotation selection and camera moves. The rest are read and answered.
// NOTE: holds the widget weakly; a callback that arrives after the widget is gone is answered
// and does nothing.
class MKMapViewWeftApi final : public MapKitWeftApi
{
public:
    explicit MKMapViewWeftApi(MKMapView *view);

    void onCameraMoveStarted() override;
    void onCameraMove(const PlatformMapCamera &camera) override;
    void onCameraIdle() override;
    void onUserTrackingModeChanged(PlatformUserTrackingMode mode) override;
    void onAnnotationSelect(const QString &annotationId) override;
    void onAnnotationDeselect(const QString &annotationId) override;
    void onMapFeatureSelected(const PlatformMapFeature &feature) override;
    void onAnnotationDragStart(const QString &annotationId,
                               const PlatformCoordinate &coordinate) override;
    void onAnnotationDragEnd(const QString &annotationId,
                             const PlatformCoordinate &coordinate) override;
    void onCalloutTap(const QString &annotationId) override;
    void onPolylineTap(const QString &polylineId) override;
    void onPolygonTap(const QString &polygonId) override;
    void onCircleTap(const QString &circleId) override;
    void onMapTap(const PlatformCoordinate &coordinate) override;
    void onMapLongPress(const PlatformCoordinate &coordinate) override;
    void onDidFailLoadingMap(const QString &error) override;
    void onDidFailToLocateUser(const QString &error) override;

private:
    QPointer<MKMapView> m_view;
};

} // namespace cartobridge
