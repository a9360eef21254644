#pragma once

#include "cartobridge/src/cllocationcoordinate2d.h"
#include "cartobridge/src/mapitemid.h"
#include "cartobridge/src/mkannotationicon.h"

#include <QPointF>

#include <functional>
#include <optional>

namespace cartobridge {

// Everything of a point annotation that has a default.
struct MKPointAnnotationOptions {
    std::optional<QString> title;
    std::optional<QString> subtitle;
    double alpha = 1.0;
    // Fractions of the icon's width and height.
    QPointF anchor{0.5, 1.0};
    bool isDraggable = false;
    bool isHidden = false;
    double zPriority = 500.0;
    std::optional<QString> clusteringIdentifier;
    bool calloutConsumesTapEvents = false;
    std::function<void()> onSelect;
};

// A pin on the map. Equality and hash leave out onSelect, so a rebuild that only makes new
// select actions compares equal.
class MKPointAnnotation
{
public:
    using Options = MKPointAnnotationOptions;

    // id is a point-annotation id. Throws ArgumentError for an alpha outside [0, 1] or NaN.
    MKPointAnnotation(MapItemId id, CLLocationCoordinate2D coordinate, MKAnnotationIcon icon,
                      Options options = {});

    const MapItemId &id() const { return m_id; }
    const CLLocationCoordinate2D &coordinate() const { return m_coordinate; }
    const MKAnnotationIcon &icon() const { return m_icon; }
    const std::optional<QString> &title() const { return m_options.title; }
    const std::optional<QString> &subtitle() const { return m_options.subtitle; }
    double alpha() const { return m_options.alpha; }
    QPointF anchor() const { return m_options.anchor; }
    bool isDraggable() const { return m_options.isDraggable; }
    bool isHidden() const { return m_options.isHidden; }
    double zPriority() const { return m_options.zPriority; }
    const std::optional<QString> &clusteringIdentifier() const
    {
        return m_options.clusteringIdentifier;
    }
    bool calloutConsumesTapEvents() const { return m_options.calloutConsumesTapEvents; }
    const std::function<void()> &onSelect() const { return m_options.onSelect; }

    // Everything but onSelect.
    PlatformAnnotation toPlatform() const;

    std::size_t hash() const;
    QString toString() const;

    friend bool operator==(const MKPointAnnotation &a, const MKPointAnnotation &b);

private:
    MapItemId m_id;
    CLLocationCoordinate2D m_coordinate;
    MKAnnotationIcon m_icon;
    Options m_options;
};

} // namespace cartobridge

template<>
struct std::hash<cartobridge::MKPointAnnotation> {
    std::size_t operator()(const cartobridge::MKPointAnnotation &v) const { return v.hash(); }
};
