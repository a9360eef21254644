#pragma once

#include "cartobridge/src/cllocationcoordinate2d.h"
#include "cartobridge/src/internal/mapobjectupdates.h"
#include "cartobridge/src/mkcoordinateregion.h"
#include "cartobridge/src/mkpointannotation.h"

#include <QCoro/QCoroTask>

namespace cartobridge {

// Drives one native map view. Every operation completes when the native side has answered;
// calls leave one at a time in call order. Host failures arrive as MapKitPlatformException,
// calls made after dispose() fail with MapKitDisposedException.
class MKMapViewController
{
public:
    virtual ~MKMapViewController();

    virtual QCoro::Task<void> updateAnnotations(MapObjectUpdates<MKPointAnnotation> updates) = 0;
    virtual QCoro::Task<void> updateMapConfiguration(PlatformMapConfiguration configuration) = 0;
    // Animated.
    virtual QCoro::Task<void> setCenter(CLLocationCoordinate2D coordinate) = 0;
    // Animated.
    virtual QCoro::Task<void> setRegion(MKCoordinateRegion region) = 0;
    // Final; a second call does nothing.
    virtual QCoro::Task<void> dispose() = 0;
    virtual bool isDisposed() const = 0;
};

} // namespace cartobridge
