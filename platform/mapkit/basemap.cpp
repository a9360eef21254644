#include "platform/mapkit/basemap.h"

#include "platform/mapkit/maplabelsource.h"

#include <QPainter>

namespace mapkit {

struct BaseMap::Private
{
    std::shared_ptr<const MapLabelSource> labels;
};

BaseMap::BaseMap() : d(std::make_unique<Private>()) {}
BaseMap::~BaseMap() = default;

void BaseMap::setLabelSource(std::shared_ptr<const MapLabelSource> source)
{
    d->labels = std::move(source);
}

void BaseMap::paint(QPainter &painter, const BaseMapFrame &frame, const BaseMapStyle &style)
{
    painter.fillRect(QRect(QPoint(0, 0), frame.size),
                     style.dark ? QColor(0x1d, 0x2c, 0x3c) : QColor(0xaa, 0xd3, 0xdf));
}

} // namespace mapkit
