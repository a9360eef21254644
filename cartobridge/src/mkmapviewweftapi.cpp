/*
 * Implements the callback interface for one map view by forwarding two events to the widget,
 * camera moves and annotation selection, after checking that the widget still exists. Callbacks
 * that carry a coordinate or a map feature only run the conversion and drop its result, and the
 * others have empty bodies. The QPointer in m_view is the only state.
 */
#include "cartobridge/src/mkmapviewweftapi.h"

#include "cartobridge/src/mkmapcamera.h"
#include "cartobridge/src/mkmapfeature.h"
#include "cartobridge/src/mkmapview.h"

namespace cartobridge {

MKMapViewWeftApi::MKMapViewWeftApi(MKMapView *view)
    : m_view(view)
{
}

void MKMapViewWeftApi::onCameraMoveStarted()
{
}

void MKMapViewWeftApi::onCameraMove(const PlatformMapCamera &camera)
{
    // Converted first: a camera that breaks the value checks is answered as a failure.
    const MKMapCamera converted = MKMapCamera::fromPlatform(camera);
    // QPointer turns null once the widget is destroyed, so the test has to be repeated in each
    // callback that uses it.
    if (m_view)
        m_view->cameraMoved(converted);
}

void MKMapViewWeftApi::onCameraIdle()
{
}

void MKMapViewWeftApi::onUserTrackingModeChanged(PlatformUserTrackingMode)
{
}

void MKMapViewWeftApi::onAnnotationSelect(const QString &annotationId)
{
    if (m_view)
        m_view->annotationSelected(annotationId);
}

void MKMapViewWeftApi::onAnnotationDeselect(const QString &)
{
}

void MKMapViewWeftApi::onMapFeatureSelected(const PlatformMapFeature &feature)
{
    // The result is discarded; the call matters only for an exception the conversion may throw,
    // which leaves this handler as a failure. The coordinate callbacks below work likewise.
    MKMapFeature::fromPlatform(feature);
}

void MKMapViewWeftApi::onAnnotationDragStart(const QString &, const PlatformCoordinate &coordinate)
{
    CLLocationCoordinate2D::fromPlatform(coordinate);
}

void MKMapViewWeftApi::onAnnotationDragEnd(const QString &, const PlatformCoordinate &coordinate)
{
    CLLocationCoordinate2D::fromPlatform(coordinate);
}

void MKMapViewWeftApi::onCalloutTap(const QString &)
{
}

void MKMapViewWeftApi::onPolylineTap(const QString &)
{
}

void MKMapViewWeftApi::onPolygonTap(const QString &)
{
}

void MKMapViewWeftApi::onCircleTap(const QString &)
{
}

void MKMapViewWeftApi::onMapTap(const PlatformCoordinate &coordinate)
{
    CLLocationCoordinate2D::fromPlatform(coordinate);
}

void MKMapViewWeftApi::onMapLongPress(const PlatformCoordinate &coordinate)
{
    CLLocationCoordinate2D::fromPlatform(coordinate);
}

void MKMapViewWeftApi::onDidFailLoadingMap(const QString &)
{
}

void MKMapViewWeftApi::onDidFailToLocateUser(const QString &)
{
}

} // namespace cartobridge
