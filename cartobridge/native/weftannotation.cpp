/*
 * Builds an annotation from its bridge record, hands its texts to the map as QString, and compares
 * two annotations field by field. The texts are stored as the record gave them and converted on
 * each request, so comparison works on the original strings.
 */
#include "cartobridge/native/weftannotation.h"

#include "cartobridge/native/platformgeo.h"

namespace cartobridge {

std::shared_ptr<WeftAnnotation> WeftAnnotation::fromRecord(const PlatformAnnotation &record)
{
    // The icon is converted first because it can fail; nothing else has been built by then. It is
    // moved into the annotation further down.
    AnnotationIcon icon = AnnotationIcon::fromRecord(record.icon);
    auto annotation = std::make_shared<WeftAnnotation>();
    annotation->setCoordinate(toCoordinate(record.coordinate));
    annotation->id = record.id;
    annotation->titleText = record.title;
    annotation->subtitleText = record.subtitle;
    annotation->calloutConsumesTapEvents = record.calloutConsumesTapEvents;
    annotation->alpha = record.alpha;
    annotation->anchorPoint = QPointF(record.anchorPointX, record.anchorPointY);
    annotation->isDraggable = record.isDraggable;
    annotation->isHidden = record.isHidden;
    annotation->zPriority = record.zPriority;
    annotation->icon = std::move(icon);
    annotation->clusteringIdentifier = record.clusteringIdentifier;
    return annotation;
}

namespace {

// An absent text stays absent, while an empty one becomes an empty QString, so the two remain
// distinct.
std::optional<QString> toText(const std::optional<std::string> &text)
{
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

std::optional<QString> WeftAnnotation::title() const
{
    return toText(titleText);
}

std::optional<QString> WeftAnnotation::subtitle() const
{
    return toText(subtitleText);
}

// A field added to the class must be added here and in fromRecord too, or two annotations that
// differ only in it compare as equal. The doubles are compared exactly, without a tolerance: an
// alpha of 0.5 and one of 0.5000001 differ.
bool WeftAnnotation::isEqual(const WeftAnnotation &other) const
{
    return id == other.id && titleText == other.titleText && subtitleText == other.subtitleText
        && alpha == other.alpha && isDraggable == other.isDraggable
        && isHidden == other.isHidden && icon == other.icon
        && coordinate().latitude == other.coordinate().latitude
        && coordinate().longitude == other.coordinate().longitude
        && calloutConsumesTapEvents == other.calloutConsumesTapEvents
        && anchorPoint.x() == other.anchorPoint.x() && anchorPoint.y() == other.anchorPoint.y()
        && zPriority == other.zPriority && clusteringIdentifier == other.clusteringIdentifier;
}

} // namespace cartobridge
