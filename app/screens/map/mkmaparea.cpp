/*
 * Hosts the native map view in a widget and passes annotations and camera requests on to it. The
 * view is made in the constructor, but its controller arrives later through onMapCreated; until
 * then isReady() is false and both camera calls finish without moving anything. Camera movement
 * travels the other way, from the view's callback out through cameraMoved.
 */
#include "app/screens/map/mkmaparea.h"

#include "cartobridge/src/cameraconveniences.h"
#include "cartobridge/src/mkmapview.h"
#include "cartobridge/src/mkmapviewcontroller.h"
#include "engine/appentry.h"

#include <QPointer>
#include <QVBoxLayout>

MKMapArea::MKMapArea(const cartobridge::MKMapCamera &initialCamera, const engine::AppContext *platform, QWidget *parent)
    : MapArea(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Without a messenger and platform views the widget stays an empty column: m_view remains null
    // and no controller is ever stored.
    if (!platform || !platform->messenger || !platform->platformViews)
        return;
    // The callbacks are handed to the view, so they go through a guarded pointer that turns null
    // if this widget is destroyed first.
    QPointer<MKMapArea> self(this);
    cartobridge::MKMapViewOptions options;
    options.onMapCreated = [self](const std::shared_ptr<cartobridge::MKMapViewController> &controller) {
        if (self)
            self->m_controller = controller;
    };
    options.onCameraMove = [self](const cartobridge::MKMapCamera &camera) {
        if (self)
            Q_EMIT self->cameraMoved(camera.centerCoordinate().latitude(), camera.centerCoordinate().longitude());
    };
    m_view = new cartobridge::MKMapView(*platform->messenger, *platform->platformViews, initialCamera, std::move(options));
    m_view->setObjectName(QStringLiteral("tripMapView"));
    column->addWidget(m_view);
}

void MKMapArea::setAnnotations(std::vector<cartobridge::MKPointAnnotation> annotations)
{
    if (m_view)
        m_view->setAnnotations(std::move(annotations));
}

bool MKMapArea::isReady() const
{
    // A stored controller is not enough, because the shared pointer can still be set after the
    // controller has been disposed.
    return m_controller && !m_controller->isDisposed();
}

QCoro::Task<> MKMapArea::setCenter(cartobridge::CLLocationCoordinate2D center)
{
    // The controller is held for the call: the map may go away before the answer.
    const std::shared_ptr<cartobridge::MKMapViewController> controller = m_controller;
    if (controller)
        co_await controller->setCenter(center);
}

QCoro::Task<> MKMapArea::fitCoordinates(std::vector<cartobridge::CLLocationCoordinate2D> coordinates)
{
    const std::shared_ptr<cartobridge::MKMapViewController> controller = m_controller;
    if (controller)
        co_await cartobridge::CameraConveniences::fitCoordinates(controller, std::move(coordinates));
}

MapArea *createTripMapArea(const cartobridge::MKMapCamera &initialCamera, const engine::AppContext *platform)
{
    return new MKMapArea(initialCamera, platform);
}
