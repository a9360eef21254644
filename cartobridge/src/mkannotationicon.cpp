/*
 * Turns a marker icon into its bridge record, a hash and a text, with small helpers that carry an
 * unset colour through as null.
 */
#include "cartobridge/src/mkannotationicon.h"

#include "cartobridge/src/internal/valuehash.h"

namespace cartobridge {

namespace {

// The unsigned colour value is widened to 64 bits, so opaque red, 0xffff0000, arrives as
// 4294901760 and not as a negative number.
std::optional<std::int64_t> argb(const std::optional<QColor> &color)
{
    if (!color)
        return std::nullopt;
    return static_cast<std::int64_t>(color->rgba());
}

QString colorText(const std::optional<QColor> &color)
{
    return color ? color->name(QColor::HexArgb) : QStringLiteral("null");
}

} // namespace

PlatformAnnotationIcon MKAnnotationIcon::toPlatform() const
{
    PlatformAnnotationIcon icon;
    icon.type = PlatformAnnotationIconType::marker;
    icon.markerTintArgb = argb(m_markerTintColor);
    if (m_systemImage)
        icon.glyphSystemImage = m_systemImage->toStdString();
    icon.glyphTintArgb = argb(m_glyphTintColor);
    return icon;
}

std::size_t MKAnnotationIcon::hash() const
{
    return internal::ValueHasher()
        .add(m_markerTintColor)
        .add(m_systemImage)
        .add(m_glyphTintColor)
        .result();
}

QString MKAnnotationIcon::toString() const
{
    // One arg call fills the three markers in a single pass, so a "%3" inside the symbol name
    // stays as text.
    return QStringLiteral("MKAnnotationIcon(markerTint: %1, systemImage: %2, glyphTint: %3)")
        .arg(colorText(m_markerTintColor), m_systemImage.value_or(QStringLiteral("null")),
             colorText(m_glyphTintColor));
}

} // namespace cartobridge
