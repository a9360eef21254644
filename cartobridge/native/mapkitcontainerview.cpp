#include "cartobridge/native/mapkitcontainerview.h"

#include "cartobridge/native/mapkitviewhost.h"
#include "cartobridge/native/weftmapview.h"

#include <QVBoxLayout>

namespace cartobridge::native {

MapKitContainerView::MapKitContainerView(std::shared_ptr<MapKitViewHost> host)
    : m_host(std::move(host))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Starts with an empty frame, so the map has zero size until the engine lays it out.
    resize(0, 0);
    m_host->mapView().setGeometry(rect());
    layout->addWidget(&m_host->mapView());
}

MapKitContainerView::~MapKitContainerView()
{
    m_host->mapView().hide();
    m_host->mapView().setParent(nullptr);
}

} // namespace cartobridge::native
