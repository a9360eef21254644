/*
 * Picks the UI library from a list of places or takes a given path, loads it and looks up its C
 * entry symbol. load() sets the entry pointer only after each step has succeeded, so entry() is
 * non-null only if the latest load() returned true.
 */
#include "engine/apploader.h"

#include "engine/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace engine {

// Defined here because the unique_ptr member needs the complete QLibrary type, which the header
// only forward-declares.
AppLoader::AppLoader() = default;

// NOTE: the library stays loaded for the life of the process (QLibrary does not unload on
// destruction), because widgets of the UI may outlive the loader object.
AppLoader::~AppLoader() = default;

QStringList AppLoader::candidatePaths(const QString &libraryName)
{
    // Paths start from the executable's folder, not the working directory, and need a running
    // QCoreApplication. With the program in /opt/app/bin and a library folder of lib, the second
    // candidate is /opt/app/lib/libApp.so.
    const QDir appDir(QCoreApplication::applicationDirPath());
    return {
        appDir.filePath(libraryName),
        QDir::cleanPath(appDir.filePath(QStringLiteral("../") % QStringLiteral(ROAMWELL_INSTALL_LIBDIR)
                                        % QStringLiteral("/") % libraryName)),
    };
}

bool AppLoader::load(const QString &path)
{
    // Drops the earlier entry so that a failed reload cannot leave it in use. m_path stays, so
    // loadedPath() still names the last library that loaded.
    m_entry = nullptr;
    m_error.clear();

    QString chosen = path;
    if (chosen.isEmpty()) {
        const QStringList candidates = candidatePaths();
        for (const QString &candidate : candidates) {
            // The first file that exists is final: if it then fails to load, the later candidates
            // are not tried.
            if (QFileInfo::exists(candidate)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.isEmpty()) {
            m_error = QStringLiteral("the UI library libApp.so was not found (looked in ")
                % candidates.join(QStringLiteral(", ")) % QStringLiteral(")");
            return false;
        }
    } else if (!QFileInfo::exists(chosen)) {
        m_error = QStringLiteral("the UI library ") % chosen % QStringLiteral(" does not exist");
        return false;
    }

    m_library = std::make_unique<QLibrary>(chosen);
    if (!m_library->load()) {
        m_error = QStringLiteral("the UI library ") % chosen % QStringLiteral(" could not be loaded: ")
            % m_library->errorString();
        return false;
    }
    // The symbol is found by name alone, so a wrong signature goes unnoticed by this cast. A
    // change to RoamwellAppEntry or AppContext therefore needs a new kAppAbiVersion, which the
    // entry point compares.
    auto entry = reinterpret_cast<RoamwellAppEntry>(m_library->resolve(kAppEntrySymbol));
    if (!entry) {
        m_error = QStringLiteral("the UI library ") % chosen % QStringLiteral(" has no entry point ")
            % QLatin1String(kAppEntrySymbol);
        return false;
    }
    m_entry = entry;
    m_path = chosen;
    qCInfo(lcEngine) << "UI library loaded from" << chosen;
    return true;
}

} // namespace engine
