#pragma once

#include "cartobridge/src/cllocationcoordinate2d.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace cartobridge {

class MKMapViewController;

// Camera helpers over a map view's controller.
namespace CameraConveniences {

// Shows every coordinate: their bounding box grown by padding on each side, each span at least
// minimumSpan and at most the whole globe, set animated. Throws ArgumentError before anything
// is sent for a negative padding or minimum span and for no coordinates.
QCoro::Task<void> fitCoordinates(std::shared_ptr<MKMapViewController> controller,
                                 std::vector<CLLocationCoordinate2D> coordinates,
                                 double padding = 0.15, double minimumSpan = 0.005);

} // namespace CameraConveniences

} // namespace cartobridge
