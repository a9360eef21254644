#pragma once

#include "platform/services/filechooser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

class QWidget;

namespace platform {

// The chooser limited to image files, for one image or several, found through the engine's
// service registry as engine::ServiceRegistry::find<platform::ImageChooser>().
class ImageChooser
{
public:
    virtual ~ImageChooser() = default;

    // The chosen images in the order chosen (at most one unless `multiple`); empty when the
    // user cancels.
    virtual QCoro::Task<QList<ChosenFile>> chooseImages(QWidget *parent, bool multiple) = 0;
};

} // namespace platform

#define Roamwell_ImageChooser_iid "org.roamwell.platform.ImageChooser/1"
Q_DECLARE_INTERFACE(platform::ImageChooser, Roamwell_ImageChooser_iid)
