#pragma once

#include "platform/services/fileopener.h"

#include <QObject>

namespace platform {

// Opens files through QDesktopServices (the desktop's default application). Published by the host.
class FileOpenerPlugin final : public QObject, public FileOpener
{
    Q_OBJECT
    Q_INTERFACES(platform::FileOpener)

public:
    explicit FileOpenerPlugin(QObject *parent = nullptr) : QObject(parent) { }

    std::optional<QString> openFile(const QString &path) override;
};

} // namespace platform
