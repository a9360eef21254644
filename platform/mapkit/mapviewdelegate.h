#pragma once

#include "platform/mapkit/annotationview.h"
#include "platform/mapkit/overlayrenderer.h"

#include <QString>

#include <memory>

namespace mapkit {

class MapAnnotation;
class MapOverlay;
class MapView;

enum class UserTrackingMode { None = 0, Follow = 1 };

// What a map view tells its owner, and asks of it. Programmatic camera changes report
// will, visible and did at once; a pan reports will when it starts, visible for each move and
// did when released; each wheel step reports all three. Selection is reported synchronously.
class MapViewDelegate
{
public:
    virtual ~MapViewDelegate();

    virtual void regionWillChange(MapView &, bool /*animated*/) { }
    virtual void visibleRegionDidChange(MapView &) { }
    virtual void regionDidChange(MapView &, bool /*animated*/) { }
    virtual void userTrackingModeDidChange(MapView &, UserTrackingMode, bool /*animated*/) { }
    virtual void didFailLoadingMap(MapView &, const QString & /*message*/) { }
    virtual void didFailToLocateUser(MapView &, const QString & /*message*/) { }

    // A renderer for an overlay being added; none gives a renderer that draws nothing.
    virtual std::unique_ptr<OverlayRenderer> rendererForOverlay(
        MapView &, const std::shared_ptr<MapOverlay> &)
    {
        return nullptr;
    }
    // A view for an annotation being added; none gives a plain marker.
    virtual std::unique_ptr<AnnotationView> viewForAnnotation(
        MapView &, const std::shared_ptr<MapAnnotation> &)
    {
        return nullptr;
    }
    virtual void didSelectAnnotationView(MapView &, AnnotationView &) { }
    virtual void didDeselectAnnotationView(MapView &, AnnotationView &) { }
    virtual void annotationViewDragStateChanged(MapView &, AnnotationView &, DragState /*now*/,
                                                DragState /*before*/)
    {
    }
};

} // namespace mapkit
