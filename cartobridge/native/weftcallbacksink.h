#pragma once

#include "cartobridge/messages/platformrecords.h"

#include <string>

namespace cartobridge {

// Where a map view's tap, long-press, selection and drag callbacks go: the view's callback
// sender. Each call must only start the send and return at once; the reply and any failure of
// the send are the sender's to drop.
class WeftCallbackSink
{
public:
    virtual ~WeftCallbackSink();

    virtual void onMapTap(const PlatformCoordinate &coordinate) = 0;
    virtual void onMapLongPress(const PlatformCoordinate &coordinate) = 0;
    virtual void onPolylineTap(const std::string &polylineId) = 0;
    virtual void onPolygonTap(const std::string &polygonId) = 0;
    virtual void onCircleTap(const std::string &circleId) = 0;
    virtual void onAnnotationSelect(const std::string &annotationId) = 0;
    virtual void onAnnotationDeselect(const std::string &annotationId) = 0;
    virtual void onAnnotationDragStart(const std::string &annotationId,
                                       const PlatformCoordinate &coordinate) = 0;
    virtual void onAnnotationDragEnd(const std::string &annotationId,
                                     const PlatformCoordinate &coordinate) = 0;
};

} // namespace cartobridge
