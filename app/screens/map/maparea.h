#pragma once

#include "cartobridge/src/cllocationcoordinate2d.h"
#include "cartobridge/src/mkmapcamera.h"
#include "cartobridge/src/mkpointannotation.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <vector>

// The live map of the map screen: it starts at a camera, shows the screen's pins and moves when
// told. The screen sees only this, so its tests can stand a recording map in for the native one.
class MapArea : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Replaces the pins; selecting one runs its onSelect.
    virtual void setAnnotations(std::vector<cartobridge::MKPointAnnotation> annotations) = 0;
    // Whether the native map exists, so that moving it can be asked for.
    virtual bool isReady() const = 0;
    // Complete when the map has answered; they fail when it refuses.
    virtual QCoro::Task<> setCenter(cartobridge::CLLocationCoordinate2D center) = 0;
    virtual QCoro::Task<> fitCoordinates(std::vector<cartobridge::CLLocationCoordinate2D> coordinates) = 0;

Q_SIGNALS:
    // The camera moved; its centre in degrees.
    void cameraMoved(double latitude, double longitude);
};

// Makes the map for the screen, looking at the camera's centre.
using MapAreaFactory = std::function<MapArea *(const cartobridge::MKMapCamera &initialCamera)>;

namespace engine {
struct AppContext;
}

// The map of the running program on the engine's native map view; an empty area when the
// program runs without the engine's platform views.
MapArea *createTripMapArea(const cartobridge::MKMapCamera &initialCamera, const engine::AppContext *platform);
