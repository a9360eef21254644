/*
 * Stores each message as its own .eml file, readable by the user alone, and sends nothing. A
 * failed step gives an empty path back.
 */
#include "devserver/outbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace devserver {

Outbox::Outbox(const QString &directory)
    : m_dir(directory)
{
}

QString Outbox::write(const QString &to, const QString &subject, const QString &text)
{
    // An empty name is refused first, because QDir would take it for the working directory.
    if (m_dir.isEmpty() || !QDir().mkpath(m_dir))
        return {};
    QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The counter keeps messages of the same millisecond apart, as in 20270605-101500-123-1.eml
    // and 20270605-101500-123-2.eml.
    const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
        + QLatin1Char('-') + QString::number(++m_counter) + QStringLiteral(".eml");
    const QString path = QDir(m_dir).filePath(name);
    // QSaveFile writes to a temporary file and renames it in commit(), so a reader of the folder
    // never finds half a message.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Header values come from stored data; line breaks are dropped so they cannot add headers.
    auto oneLine = [](QString s) { return s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    const QString message = QStringLiteral("To: ") + oneLine(to) + QStringLiteral("\nSubject: ") + oneLine(subject)
        + QStringLiteral("\nContent-Type: text/plain; charset=utf-8\n\n") + text + QLatin1Char('\n');
    if (file.write(message.toUtf8()) < 0 || !file.commit())
        return {};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

} // namespace devserver
