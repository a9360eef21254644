#pragma once

// Shared pieces of the health tests: fixtures and a platform with fake services for a session.

#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/fakeimagechooser.h"
#include "platform/services/fakesharesheet.h"
#include "platform/services/fakeurllauncher.h"
#include "tests/people/peopletest.h"

#include <QFile>

namespace healthtest {

inline Json fixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/health/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

// The services a session's platform offers the health screens.
struct FakePlatform
{
    FakePlatform()
    {
        services.publish(QStringLiteral("ImagePickerPlugin"), &chooser);
        services.publish(QStringLiteral("ShareSheetPlugin"), &shareSheet);
        services.publish(QStringLiteral("UrlLauncherPlugin"), &launcher);
        context.services = &services;
    }

    platform::FakeImageChooser chooser;
    platform::FakeShareSheet shareSheet;
    platform::FakeUrlLauncher launcher;
    engine::ServiceRegistry services;
    engine::AppContext context;
};

} // namespace healthtest
