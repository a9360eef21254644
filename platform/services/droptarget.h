#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace platform {

// One item of a drop: where the file lies, and its content when the drop carries it.
struct DroppedFile
{
    QString path;
    std::optional<QByteArray> bytes;
};

// The drop events of one screen region. Made by a DropTarget; lives as long as the region.
class DropZone : public QObject
{
    Q_OBJECT

public:
    explicit DropZone(QWidget *zone);

    QWidget *zone() const;

    // Called by the drop target that watches the region (and by tests).
    void reportEntered() { Q_EMIT entered(); }
    void reportLeft() { Q_EMIT left(); }
    void reportDropped(const QList<DroppedFile> &files) { Q_EMIT dropped(files); }

Q_SIGNALS:
    // A drag with files is over the region.
    void entered();
    // That drag left the region without dropping.
    void left();
    // Files were dropped on the region, in the dragged order.
    void dropped(const QList<platform::DroppedFile> &files);
};

// The file drop target over a screen region, found through the engine's service registry as
// engine::ServiceRegistry::find<platform::DropTarget>().
class DropTarget
{
public:
    virtual ~DropTarget() = default;

    // Makes the region accept dropped files; the zone is a child of the region.
    virtual DropZone *attach(QWidget *region) = 0;
};

} // namespace platform

#define Roamwell_DropTarget_iid "org.roamwell.platform.DropTarget/1"
Q_DECLARE_INTERFACE(platform::DropTarget, Roamwell_DropTarget_iid)
