/*
 * Checks, converts, compares and hashes the value of a point annotation. The constructor is the
 * only place where alpha is checked, and the class has no setters, so toPlatform() can copy the
 * options without testing them again. Equality, hash and conversion each list the fields by hand,
 * so a new option has to be added to all three.
 */
#include "cartobridge/src/mkpointannotation.h"

#include "cartobridge/src/internal/validate.h"
#include "cartobridge/src/internal/valuehash.h"

namespace cartobridge {

namespace {

// Keeps an absent text apart from an empty one: nullopt stays nullopt, while "" becomes an empty
// string.
std::optional<std::string> utf8(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

} // namespace

MKPointAnnotation::MKPointAnnotation(MapItemId id, CLLocationCoordinate2D coordinate,
                                     MKAnnotationIcon icon, Options options)
    : m_id(std::move(id))
    , m_coordinate(coordinate)
    , m_icon(std::move(icon))
    , m_options(std::move(options))
{
    // Reads m_options because the options parameter has been moved from by now. Both 0 and 1 are
    // accepted.
    validate::checkInRange(QStringLiteral("alpha"), m_options.alpha, 0, 1);
}

PlatformAnnotation MKPointAnnotation::toPlatform() const
{
    PlatformAnnotation a;
    a.id = m_id.value().toStdString();
    a.coordinate = m_coordinate.toPlatform();
    a.icon = m_icon.toPlatform();
    a.title = utf8(m_options.title);
    a.subtitle = utf8(m_options.subtitle);
    a.calloutConsumesTapEvents = m_options.calloutConsumesTapEvents;
    a.alpha = m_options.alpha;
    // The point is split into two numbers: the default anchor gives 0.5 for x and 1.0 for y.
    a.anchorPointX = m_options.anchor.x();
    a.anchorPointY = m_options.anchor.y();
    a.isDraggable = m_options.isDraggable;
    a.isHidden = m_options.isHidden;
    a.zPriority = m_options.zPriority;
    a.clusteringIdentifier = utf8(m_options.clusteringIdentifier);
    return a;
}

bool operator==(const MKPointAnnotation &a, const MKPointAnnotation &b)
{
    const auto &x = a.m_options;
    const auto &y = b.m_options;
    // The anchor compares exactly: QPointF's own operator== is fuzzy.
    return a.m_id == b.m_id && a.m_coordinate == b.m_coordinate && a.m_icon == b.m_icon
        && x.title == y.title && x.subtitle == y.subtitle && x.alpha == y.alpha
        && x.anchor.x() == y.anchor.x() && x.anchor.y() == y.anchor.y()
        && x.isDraggable == y.isDraggable && x.isHidden == y.isHidden
        && x.zPriority == y.zPriority && x.clusteringIdentifier == y.clusteringIdentifier
        && x.calloutConsumesTapEvents == y.calloutConsumesTapEvents;
}

// Has to use no field that operator== ignores, or equal annotations could hash differently and be
// missed in hashed containers.
std::size_t MKPointAnnotation::hash() const
{
    return internal::ValueHasher()
        .add(m_id.hash())
        .add(m_coordinate.hash())
        .add(m_icon.hash())
        .add(m_options.title)
        .add(m_options.subtitle)
        .add(m_options.alpha)
        .add(m_options.anchor.x())
        .add(m_options.anchor.y())
        .add(m_options.isDraggable)
        .add(m_options.isHidden)
        .add(m_options.zPriority)
        .add(m_options.clusteringIdentifier)
        .add(m_options.calloutConsumesTapEvents)
        .result();
}

QString MKPointAnnotation::toString() const
{
    // The texts are filled in by one arg() call, so a title containing "%1" is printed as it is.
    return QStringLiteral("MKPointAnnotation(%1, %2, title: %3)")
        .arg(m_id.value(), m_coordinate.toString(),
             m_options.title.value_or(QStringLiteral("null")));
}

} // namespace cartobridge
