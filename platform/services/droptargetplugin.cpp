/*
 * Turns Qt drag events on a widget into zone reports. attach() creates a watcher that filters the
 * region's events; enter, move and drop each look for local files in the mime data again and
 * accept the proposed action only when there are some. Other drags pass on to the widget's own
 * handlers.
 */
#include "platform/services/droptargetplugin.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace platform {

namespace {

// Keeps the order of the dragged URLs and leaves out remote ones, so a mixed drag still counts
// with its local files.
QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// Watches the region's drag events and reports them through the zone.
class DragWatcher final : public DropZone
{
public:
    // The region must not be null. It becomes the parent and so deletes the watcher; callers
    // don't.
    explicit DragWatcher(QWidget *region)
        : DropZone(region)
    {
        region->setAcceptDrops(true);
        region->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent())
            return false;
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto *drag = static_cast<QDragEnterEvent *>(event);
            if (localFiles(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            reportEntered();
            return true;
        }
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (localFiles(drag->mimeData()).isEmpty())
                return false;
            // Accepted again on each move but not reported, so listeners get one entered() per
            // drag enter.
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            reportLeft();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList paths = localFiles(drop->mimeData());
            // Returning false leaves the event to the region, with nothing accepted or reported.
            if (paths.isEmpty())
                return false;
            drop->acceptProposedAction();
            QList<DroppedFile> files;
            // Only paths are passed on; the content stays unset, so a receiver has to read the
            // file itself.
            for (const QString &path : paths)
                files.append(DroppedFile{path, std::nullopt});
            reportDropped(files);
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

DropZone *DropTargetPlugin::attach(QWidget *region)
{
    return new DragWatcher(region);
}

} // namespace platform
