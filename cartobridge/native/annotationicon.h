#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "platform/mapkit/systemsymbols.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace cartobridge {

// The look of an annotation: a marker balloon with a glyph, or an image.
class AnnotationIcon
{
public:
    enum class IconType { marker, image };

    // Fails with "invalid-icon" for image bytes that do not decode or an unknown symbol name.
    static AnnotationIcon fromRecord(const PlatformAnnotationIcon &record);
    // The image at the pixel ratio (its size in points is its pixels over the ratio); none when
    // the bytes are no image. A ratio that is not a positive number counts as 1.
    static std::optional<QImage> decodeImage(const Bytes &bytes, double pixelRatio);

    IconType iconType = IconType::marker;
    std::optional<QImage> image;
    std::optional<QString> glyphText;
    std::optional<mapkit::SymbolImage> glyphImage;
    std::optional<QColor> glyphTint;
    std::optional<QColor> markerTint;

    friend bool operator==(const AnnotationIcon &, const AnnotationIcon &) = default;
};

} // namespace cartobridge
