#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "platform/mapkit/mapoverlay.h"

#include <memory>
#include <string>

namespace cartobridge {

// A bridge tile overlay: raster tiles from a URL template, kept by id apart from the vector
// overlays and never ordered by zIndex.
class WeftTileOverlay final : public mapkit::TileOverlay
{
public:
    static std::shared_ptr<WeftTileOverlay> fromRecord(const PlatformTileOverlay &record);

    std::string id;
    double alpha = 1.0;
    mapkit::OverlayLevel overlayLevel = mapkit::OverlayLevel::AboveRoads;

private:
    using mapkit::TileOverlay::TileOverlay;
};

} // namespace cartobridge
