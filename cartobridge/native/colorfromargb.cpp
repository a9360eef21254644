/*
 * Splits a packed integer into bytes, alpha passed last: 0x80FF0000 becomes full red at alpha 128.
 */
#include "cartobridge/native/colorfromargb.h"

namespace cartobridge {

QColor colorFromArgb(std::int64_t argb)
{
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(argb) & 0xffffffffu);
    return QColor::fromRgb((bits >> 16) & 0xff, (bits >> 8) & 0xff, bits & 0xff, (bits >> 24) & 0xff);
}

} // namespace cartobridge
