/*
 * Builds a tile overlay from its record, narrowing the record's 64-bit tile size and zoom limits
 * to int on the way.
 */
#include "cartobridge/native/wefttileoverlay.h"

#include "cartobridge/native/weftoverlay.h"

#include <QString>

#include <limits>

namespace cartobridge {

namespace {

// Clamps rather than wraps: 3000000000 becomes 2147483647, where a bare cast to a 32-bit int would
// typically turn it negative.
int toInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

std::shared_ptr<WeftTileOverlay> WeftTileOverlay::fromRecord(const PlatformTileOverlay &record)
{
    std::shared_ptr<WeftTileOverlay> overlay(
        new WeftTileOverlay(QString::fromStdString(record.urlTemplate)));
    overlay->id = record.id;
    overlay->tileSize = toInt(record.tileSize);
    overlay->minimumZ = toInt(record.minimumZ);
    overlay->maximumZ = toInt(record.maximumZ);
    overlay->canReplaceMapContent = record.canReplaceMapContent;
    overlay->alpha = record.alpha;
    // Uses the same level mapping as the vector overlays.
    overlay->overlayLevel = toOverlayLevel(record.level);
    return overlay;
}

} // namespace cartobridge
