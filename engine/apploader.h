#pragma once

#include "engine/appentry.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLibrary;

namespace engine {

// Finds libApp.so and resolves its entry point.
class AppLoader
{
public:
    AppLoader();
    ~AppLoader();

    // Where the UI library (or another library of ours loaded at run time) is looked for, in
    // order: beside the executable, then the install prefix's library folder.
    static QStringList candidatePaths(const QString &libraryName = QStringLiteral("libApp.so"));

    // Loads the first candidate that exists, or exactly the given path. On failure returns
    // false and errorString() says why.
    bool load(const QString &path = QString());

    RoamwellAppEntry entry() const { return m_entry; }
    QString loadedPath() const { return m_path; }
    QString errorString() const { return m_error; }

private:
    std::unique_ptr<QLibrary> m_library;
    RoamwellAppEntry m_entry = nullptr;
    QString m_path;
    QString m_error;
};

} // namespace engine
