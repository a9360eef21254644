/*
 * Answers whether a URL's scheme has a handler and opens URLs through the desktop. Four common
 * schemes are accepted outright, and others are put to xdg-mime; launch() does not ask canLaunch()
 * first.
 */
#include "platform/services/urllauncherplugin.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

bool UrlLauncherPlugin::isValidScheme(const QString &scheme)
{
    // The ASCII test is needed because isLetter() accepts letters of other alphabets. "web+app"
    // passes, "1app" does not.
    if (scheme.isEmpty() || !(scheme.at(0).isLetter() && scheme.at(0).unicode() < 128))
        return false;
    for (const QChar c : scheme) {
        const bool ascii = c.unicode() < 128;
        if (!(ascii && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.')))
            return false;
    }
    return true;
}

bool UrlLauncherPlugin::canLaunch(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"file" || scheme == u"mailto")
        return true;
    // NOTE: the scheme goes to the tool as one fixed argument, never through a shell, and only
    // once it is known to hold nothing but scheme characters.
    if (!isValidScheme(scheme))
        return false;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return false;
    QProcess process;
    process.start(tool, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    // Blocks the calling thread for up to three seconds; a tool that fails to start also ends
    // here.
    if (!process.waitForFinished(3000)) {
        process.kill();
        // Reaps the killed process before QProcess is destroyed.
        process.waitForFinished();
        return false;
    }
    // Empty output means no handler, even with exit code 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
           && !process.readAllStandardOutput().trimmed().isEmpty();
}

bool UrlLauncherPlugin::launch(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace platform
