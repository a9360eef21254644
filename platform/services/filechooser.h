#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;

namespace platform {

// One file the user chose: its name as the chooser shows it and where it lies.
struct ChosenFile
{
    QString name;
    QString path;
};

// The file chooser for any type of file, several at once, found through the engine's service
// registry as engine::ServiceRegistry::find<platform::FileChooser>().
class FileChooser
{
public:
    virtual ~FileChooser() = default;

    // The chosen files in the order chosen; empty when the user cancels.
    virtual QCoro::Task<QList<ChosenFile>> chooseFiles(QWidget *parent) = 0;
};

} // namespace platform

#define Roamwell_FileChooser_iid "org.roamwell.platform.FileChooser/1"
Q_DECLARE_INTERFACE(platform::FileChooser, Roamwell_FileChooser_iid)
