#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The development server started on a free port with an in-memory database, for end-to-end tests.
class DevServerProcess
{
public:
    struct Options
    {
        bool seed = false;     // create the demo account and its trip
        QString seedPassword;  // the demo account's password when seeding
    };

    DevServerProcess() = default;
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess &) = delete;
    DevServerProcess &operator=(const DevServerProcess &) = delete;

    // Starts the server and reads its address and certificate; on failure says why in *failure.
    bool start(const Options &options, QString *failure);

    // Terminates the server, killing it if it does not end within ten seconds.
    void stop();
    // The folder given as --data-dir (uploads and the mail outbox live there).
    QString dataDir() const;

    QString host;        // "127.0.0.1:<port>"
    QString certificate; // path of the server's PEM certificate

private:
    QString line(const QString &prefix);

    QTemporaryDir m_dir;
    QProcess m_process;
    QStringList m_seen;
};
