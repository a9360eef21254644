/*
 * Declares the native implementation of MapArea, which pairs a view widget with a controller that
 * arrives asynchronously.
 */
#pragma once

#include "app/screens/map/maparea.h"

#include <memory>

namespace cartobridge {
class MKMapView;
class MKMapViewController;
} // namespace cartobridge

// The map screen's map on the native map view.
class MKMapArea final : public MapArea
{
    Q_OBJECT
public:
    MKMapArea(const cartobridge::MKMapCamera &initialCamera, const engine::AppContext *platform, QWidget *parent = nullptr);

    void setAnnotations(std::vector<cartobridge::MKPointAnnotation> annotations) override;
    bool isReady() const override;
    QCoro::Task<> setCenter(cartobridge::CLLocationCoordinate2D center) override;
    QCoro::Task<> fitCoordinates(std::vector<cartobridge::CLLocationCoordinate2D> coordinates) override;

private:
    // Null when the platform can't host native views; otherwise owned through the widget tree.
    cartobridge::MKMapView *m_view = nullptr;
    // Empty until the map is created; shared so that a suspended camera call can keep it alive.
    std::shared_ptr<cartobridge::MKMapViewController> m_controller;
};
