#pragma once

#include <QColor>

#include <cstdint>

namespace cartobridge {

// A bridge colour: only the low 32 bits count, as alpha, red, green and blue bytes, in sRGB.
QColor colorFromArgb(std::int64_t argb);

} // namespace cartobridge
