#pragma once

#include "app/screens/map/maparea.h"

// The map screen's map on the native map view.
class MKMapArea final : public MapArea
{
    Q_OBJECT
public:
    explicit MKMapArea(const cartobridge::MKMapCamera &initialCamera, QWidget *parent = nullptr);

    void setAnnotations(std::vector<cartobridge::MKPointAnnotation> annotations) override;
    bool isReady() const override;
    QCoro::Task<> setCenter(cartobridge::CLLocationCoordinate2D center) override;
    QCoro::Task<> fitCoordinates(std::vector<cartobridge::CLLocationCoordinate2D> coordinates) override;
};
