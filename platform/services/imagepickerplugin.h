#pragma once

#include "platform/services/imagechooser.h"

#include <QObject>

namespace platform {

// The image chooser over a window-modal QFileDialog that lists image files only, published by
// the host beside the file chooser.
class ImagePickerPlugin final : public QObject, public ImageChooser
{
    Q_OBJECT
    Q_INTERFACES(platform::ImageChooser)

public:
    explicit ImagePickerPlugin(QObject *parent = nullptr) : QObject(parent) { }

    QCoro::Task<QList<ChosenFile>> chooseImages(QWidget *parent, bool multiple) override;

    // The name filter of the dialog: every image type Qt can read.
    static QString imageNameFilter();
};

} // namespace platform
