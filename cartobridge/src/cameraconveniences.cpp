/*
 * Moves the camera to a region that encloses a set of coordinates. fitCoordinates computes the
 * region at once, then hands it to a coroutine that awaits the controller.
 */
#include "cartobridge/src/cameraconveniences.h"

#include "cartobridge/src/argumenterror.h"
#include "cartobridge/src/internal/validate.h"
#include "cartobridge/src/mkcoordinateregion.h"
#include "cartobridge/src/mkmapviewcontroller.h"

#include <algorithm>

namespace cartobridge::CameraConveniences {

namespace {

// Computed before the task starts, so bad arguments fail the call itself.
MKCoordinateRegion fittedRegion(const std::vector<CLLocationCoordinate2D> &coordinates,
                                double padding, double minimumSpan)
{
    validate::checkNonNegative(QStringLiteral("padding"), padding);
    validate::checkNonNegative(QStringLiteral("minimumSpan"), minimumSpan);
    const std::optional<MKCoordinateRegion> box = MKCoordinateRegion::containing(coordinates);
    if (!box)
        throw ArgumentError(QStringLiteral("coordinates"), QStringLiteral("must not be empty"));
    // Padding is a fraction of the span added on both sides: 0.1 turns a span of 10 into 12,
    // around the same centre.
    const double factor = 1.0 + 2.0 * padding;
    // NOTE: a minimum span above the globe's size yields the globe; clamp's bounds must stay
    // ordered.
    const double latitudeDelta
        = std::clamp(box->span().latitudeDelta() * factor, std::min(minimumSpan, 180.0), 180.0);
    // With a minimumSpan of 200 the latitude bounds become 180 and 180, while longitude keeps 200
    // to 360.
    const double longitudeDelta
        = std::clamp(box->span().longitudeDelta() * factor, std::min(minimumSpan, 360.0), 360.0);
    return MKCoordinateRegion(box->center(), MKCoordinateSpan(latitudeDelta, longitudeDelta));
}

// Takes its arguments by value, so the coroutine holds the controller and region itself across the
// await.
QCoro::Task<void> setRegion(std::shared_ptr<MKMapViewController> controller,
                            MKCoordinateRegion region)
{
    co_await controller->setRegion(region);
}

} // namespace

// Deliberately not a coroutine: inside one, an exception would be stored in the task and surface
// only when it is awaited.
QCoro::Task<void> fitCoordinates(std::shared_ptr<MKMapViewController> controller,
                                 std::vector<CLLocationCoordinate2D> coordinates, double padding,
                                 double minimumSpan)
{
    return setRegion(std::move(controller), fittedRegion(coordinates, padding, minimumSpan));
}

} // namespace cartobridge::CameraConveniences
