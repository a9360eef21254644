#pragma once

#include "cartobridge/messages/platformrecords.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace cartobridge {

// A marker icon: its tint, a system symbol drawn on it and that symbol's tint, each optional.
class MKAnnotationIcon
{
public:
    MKAnnotationIcon(std::optional<QColor> markerTintColor = std::nullopt,
                     std::optional<QString> systemImage = std::nullopt,
                     std::optional<QColor> glyphTintColor = std::nullopt)
        : m_markerTintColor(std::move(markerTintColor))
        , m_systemImage(std::move(systemImage))
        , m_glyphTintColor(std::move(glyphTintColor))
    {
    }

    const std::optional<QColor> &markerTintColor() const { return m_markerTintColor; }
    const std::optional<QString> &systemImage() const { return m_systemImage; }
    const std::optional<QColor> &glyphTintColor() const { return m_glyphTintColor; }

    // A marker record with the tints as 32-bit ARGB values; no glyph text and no image.
    PlatformAnnotationIcon toPlatform() const;

    std::size_t hash() const;
    QString toString() const;

    friend bool operator==(const MKAnnotationIcon &a, const MKAnnotationIcon &b)
    {
        return a.m_markerTintColor == b.m_markerTintColor && a.m_systemImage == b.m_systemImage
            && a.m_glyphTintColor == b.m_glyphTintColor;
    }

private:
    std::optional<QColor> m_markerTintColor;
    std::optional<QString> m_systemImage;
    std::optional<QColor> m_glyphTintColor;
};

} // namespace cartobridge

template<>
struct std::hash<cartobridge::MKAnnotationIcon> {
    std::size_t operator()(const cartobridge::MKAnnotationIcon &v) const { return v.hash(); }
};
