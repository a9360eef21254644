#pragma once

#include "platform/mapkit/systemsymbols.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace mapkit {

class MapAnnotation;

enum class DragState { None = 0, Starting = 1, Dragging = 2, Canceling = 3, Ending = 4 };

// How the map paints one annotation: an image centred on the annotation's point, moved by the
// centre offset. The map paints these itself; they are not widgets, so thousands stay cheap.
class AnnotationView
{
public:
    explicit AnnotationView(QString reuseIdentifier = {});
    virtual ~AnnotationView();
    AnnotationView(const AnnotationView &) = delete;
    AnnotationView &operator=(const AnnotationView &) = delete;

    const QString &reuseIdentifier() const { return m_reuseIdentifier; }
    const std::shared_ptr<MapAnnotation> &annotation() const { return m_annotation; }
    void setAnnotation(std::shared_ptr<MapAnnotation> annotation);

    // The image's size in points is its pixel size over its device pixel ratio.
    QImage image;
    QPointF centerOffset;
    QPointF calloutOffset;
    bool hidden = false;
    double alphaValue = 1.0;
    bool draggable = false;
    float zPriority = 500.0f;
    std::optional<QString> clusteringIdentifier;
    bool canShowCallout = false;
    DragState dragState = DragState::None;
    bool selected = false;

    virtual QSizeF size() const;
    // Where the view lies when its annotation stands at the given view point.
    QRectF frameAt(QPointF annotationPoint) const;
    // Paints the view into the frame, at full opacity; the map applies alphaValue.
    virtual void paint(QPainter &painter, const QRectF &frame) const;

protected:
    // An offset the view applies on its own, beside the one its owner sets.
    virtual QPointF intrinsicOffset() const { return {}; }

private:
    QString m_reuseIdentifier;
    std::shared_ptr<MapAnnotation> m_annotation;
};

// A balloon with a glyph: text or a symbol. Balloons of one look share one cached image.
class MarkerAnnotationView : public AnnotationView
{
public:
    using AnnotationView::AnnotationView;

    std::optional<QColor> markerTintColor;
    std::optional<QString> glyphText;
    std::optional<SymbolImage> glyphImage;
    std::optional<QColor> glyphTintColor;

    QSizeF size() const override;
    void paint(QPainter &painter, const QRectF &frame) const override;
    // The balloon as an image at the device pixel ratio, from the shared cache.
    QImage balloonImage(qreal devicePixelRatio) const;

protected:
    QPointF intrinsicOffset() const override;
};

// The map's own dot for the user's location.
class UserLocationView final : public AnnotationView
{
public:
    UserLocationView();
    QSizeF size() const override { return {22, 22}; }
    void paint(QPainter &painter, const QRectF &frame) const override;
};

} // namespace mapkit
