#pragma once

#include "engine/viewhost.h"

#include <QMainWindow>
#include <QPointer>

namespace host {

// The main window: its content is the engine's view host, with every native plug-in
// registered before the UI starts.
class MainWeftWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWeftWindow(engine::ViewHost::Options options = {}, QWidget *parent = nullptr);

    // Installs the view host as the content while keeping the window's frame, then registers
    // the plug-ins. Runs once; later calls do nothing.
    void awake();

    engine::ViewHost *viewHost() const { return m_viewHost; }

    // Where the window first opens on a screen whose free area is `available`: its usual size,
    // cut down to that area on a small screen, centred in it.
    static QRect firstFrame(const QRect &available);

private:
    engine::ViewHost::Options m_options;
    QPointer<engine::ViewHost> m_viewHost;
};

} // namespace host
