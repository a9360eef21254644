/*
 * Runs the server as a child process and learns its address and certificate path from what it
 * prints. start() launches it, then calls line() twice on the same stdout stream, and stop() ends
 * it, also from the destructor. Lines read while searching are consumed but kept in m_seen for the
 * failure text.
 */
#include "tests/support/devserverprocess.h"

#include <QSignalSpy>

namespace {

// Milliseconds for one wait for output; line() may wait again after each new piece.
constexpr int kWait = 30000;

} // namespace

DevServerProcess::~DevServerProcess()
{
    stop();
}

void DevServerProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
}

bool DevServerProcess::start(const Options &options, QString *failure)
{
    if (!m_dir.isValid()) {
        *failure = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                          QStringLiteral(":memory:"), QStringLiteral("--data-dir"), dataDir()};
    if (options.seed)
        arguments << QStringLiteral("--seed") << QStringLiteral("--seed-password") << options.seedPassword;
    m_process.setProgram(QStringLiteral(DEVSERVER_EXE));
    m_process.setArguments(arguments);
    // Errors go to the test's own stderr, so line() reads only stdout.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted()) {
        *failure = QStringLiteral("the server did not start");
        return false;
    }
    const QString url = line(QStringLiteral("listening "));
    // Must follow the "listening " search: that one discards lines before its match, so a
    // certificate line printed first would be lost.
    certificate = line(QStringLiteral("certificate "));
    const QString prefix = QStringLiteral("https://");
    if (!url.startsWith(prefix) || certificate.isEmpty()) {
        *failure = QStringLiteral("unexpected start-up lines: ") + m_seen.join(QLatin1Char('|'));
        return false;
    }
    host = url.mid(prefix.size());
    return true;
}

QString DevServerProcess::dataDir() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

// The rest of the first stdout line that starts with the prefix.
QString DevServerProcess::line(const QString &prefix)
{
    QSignalSpy ready(&m_process, &QProcess::readyReadStandardOutput);
    for (int round = 0; round < 100; ++round) {
        // A line without its newline yet stays buffered for a later round.
        while (m_process.canReadLine()) {
            const QString text = QString::fromUtf8(m_process.readLine()).trimmed();
            m_seen.append(text);
            if (text.startsWith(prefix))
                return text.mid(prefix.size());
        }
        if (m_process.state() == QProcess::NotRunning || !ready.wait(kWait))
            break;
    }
    return {};
}
