#pragma once

#include "cartobridge/messages/platformrecords.h"
#include "cartobridge/native/annotationicon.h"
#include "platform/mapkit/mapannotation.h"

#include <QPointF>

#include <memory>
#include <optional>
#include <string>

namespace cartobridge {

// A bridge annotation: a pin with an id, texts, look and behaviour.
class WeftAnnotation final : public mapkit::MapAnnotation
{
public:
    // Fails as the icon fails ("invalid-icon").
    static std::shared_ptr<WeftAnnotation> fromRecord(const PlatformAnnotation &record);

    std::string id;
    std::optional<std::string> titleText;
    std::optional<std::string> subtitleText;
    bool calloutConsumesTapEvents = false;
    double alpha = 1.0;
    QPointF anchorPoint{0.5, 1.0};
    bool isDraggable = false;
    bool isHidden = false;
    double zPriority = 500.0;
    AnnotationIcon icon;
    std::optional<std::string> clusteringIdentifier;

    std::optional<QString> title() const override;
    std::optional<QString> subtitle() const override;

    // Every field equal; doubles numerically, so a NaN equals nothing.
    bool isEqual(const WeftAnnotation &other) const;
};

} // namespace cartobridge
