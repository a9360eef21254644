#pragma once

#include "platform/services/filechooser.h"

#include <QObject>

namespace platform {

// The file chooser over a window-modal QFileDialog, published by the host.
class FilePickerPlugin final : public QObject, public FileChooser
{
    Q_OBJECT
    Q_INTERFACES(platform::FileChooser)

public:
    explicit FilePickerPlugin(QObject *parent = nullptr) : QObject(parent) { }

    QCoro::Task<QList<ChosenFile>> chooseFiles(QWidget *parent) override;
};

} // namespace platform
