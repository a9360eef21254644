#pragma once

#include "platform/services/droptarget.h"

#include <QObject>

namespace platform {

// The drop target over Qt's drag and drop: local files dragged from the desktop or a file
// manager. Published by the host.
class DropTargetPlugin final : public QObject, public DropTarget
{
    Q_OBJECT
    Q_INTERFACES(platform::DropTarget)

public:
    explicit DropTargetPlugin(QObject *parent = nullptr) : QObject(parent) { }

    DropZone *attach(QWidget *region) override;
};

} // namespace platform
