#pragma once

#include <QWidget>

#include <memory>

namespace cartobridge::native {

class MapKitViewHost;

// The widget the engine gets for one map platform view: holds the view's host and shows its
// map, filling the container.
// NOTE: the host owns the map view. On destruction the container takes the map out of its
// children, so the map goes with the host, which may live on until its dispose call.
class MapKitContainerView final : public QWidget
{
    Q_OBJECT

public:
    explicit MapKitContainerView(std::shared_ptr<MapKitViewHost> host);
    ~MapKitContainerView() override;

    const std::shared_ptr<MapKitViewHost> &host() const { return m_host; }

private:
    std::shared_ptr<MapKitViewHost> m_host;
};

} // namespace cartobridge::native
