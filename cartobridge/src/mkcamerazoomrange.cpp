/*
 * Converts the two optional zoom bounds to a bridge record, a hash and a text.
 */
#include "cartobridge/src/mkcamerazoomrange.h"

#include "cartobridge/src/internal/valuehash.h"

namespace cartobridge {

PlatformCameraZoomRange MKCameraZoomRange::toPlatform() const
{
    return {m_min, m_max};
}

std::size_t MKCameraZoomRange::hash() const
{
    return internal::ValueHasher().add(m_min).add(m_max).result();
}

QString MKCameraZoomRange::toString() const
{
    // QString::number keeps six significant digits, so 1234567 reads 1.23457e+06: text for people,
    // not for parsing back.
    const auto text = [](std::optional<double> d) {
        return d ? QString::number(*d) : QStringLiteral("null");
    };
    return QStringLiteral("MKCameraZoomRange(min: %1, max: %2)").arg(text(m_min), text(m_max));
}

} // namespace cartobridge
