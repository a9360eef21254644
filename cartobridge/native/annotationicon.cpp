/*
 * Turns the bridge's icon record into the look an annotation is drawn with, checking it on the
 * way. For an image only the bytes and the pixel ratio are read; for a marker each optional glyph
 * and tint is carried over when present and left unset otherwise. Failure is by exception, so a
 * caller never receives a half-filled icon.
 */
#include "cartobridge/native/annotationicon.h"

#include "cartobridge/native/colorfromargb.h"
#include "cartobridge/native/mapkithosterror.h"

#include <cmath>

namespace cartobridge {

std::optional<QImage> AnnotationIcon::decodeImage(const Bytes &bytes, double pixelRatio)
{
    QImage image;
    if (bytes.empty()
        || !image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()),
                               static_cast<int>(bytes.size()))
        || image.isNull())
        return std::nullopt;
    // Changes no pixels, only the size they count for: 64 pixels at ratio 2 are 32 points wide.
    image.setDevicePixelRatio(std::isfinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1.0);
    return image;
}

AnnotationIcon AnnotationIcon::fromRecord(const PlatformAnnotationIcon &record)
{
    AnnotationIcon icon;
    if (record.type == PlatformAnnotationIconType::image) {
        std::optional<QImage> image;
        if (record.imageBytes)
            image = decodeImage(*record.imageBytes, record.imagePixelRatio.value_or(1.0));
        // Missing bytes and bytes that do not decode both end here.
        if (!image) {
            throw MapKitHostError(QStringLiteral("invalid-icon"),
                                  QStringLiteral("Annotation image bytes could not be decoded."));
        }
        icon.iconType = IconType::image;
        icon.image = std::move(image);
        return icon;
    }
    icon.iconType = IconType::marker;
    if (record.glyphText)
        icon.glyphText = QString::fromStdString(*record.glyphText);
    if (record.glyphSystemImage) {
        const QString name = QString::fromStdString(*record.glyphSystemImage);
        // Looked up now, so an unknown name fails before the icon is used.
        icon.glyphImage = mapkit::SystemSymbols::image(name);
        if (!icon.glyphImage) {
            throw MapKitHostError(QStringLiteral("invalid-icon"),
                                  QStringLiteral("Unknown SF Symbol \"%1\".").arg(name));
        }
    }
    if (record.glyphTintArgb)
        icon.glyphTint = colorFromArgb(*record.glyphTintArgb);
    if (record.markerTintArgb)
        icon.markerTint = colorFromArgb(*record.markerTintArgb);
    return icon;
}

} // namespace cartobridge
