#include "host/mainweftwindow.h"

#include "host/placeservices.h"
#include "host/pluginregistrant.h"
#include "platform/places/gazetteer.h"

#include <QStyle>

namespace host {

MainWeftWindow::MainWeftWindow(engine::ViewHost::Options options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("mainWeftWindow"));
}

QRect MainWeftWindow::firstFrame(const QRect &available)
{
    const QSize usual(1200, 800);
    const QSize size = available.isValid() ? usual.boundedTo(available.size()) : usual;
    return available.isValid() ? QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available)
                               : QRect(QPoint(0, 0), size);
}

void MainWeftWindow::awake()
{
    if (m_viewHost)
        return;
    // NOTE: the view host starts the UI on the next turn of the event loop, so every plug-in
    // registered below is in place before the UI library builds its root widget.
    auto *viewHost = new engine::ViewHost(m_options);
    const QRect frame = geometry();
    setCentralWidget(viewHost);
    // A new content widget may resize the window; the window keeps the frame it was given.
    setGeometry(frame);
    m_viewHost = viewHost;

    // One place index for the map search and the maps' place names; it reads its file on
    // first use, not here.
    std::shared_ptr<places::Gazetteer> gazetteer = makeGazetteer();
    registerPackagePlugins(viewHost->pluginRegistry(), gazetteer);
    registerHostPlugins(viewHost->pluginRegistry(), std::move(gazetteer));
}

} // namespace host
