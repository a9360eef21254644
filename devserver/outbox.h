#pragma once

#include <QString>

namespace devserver {

// Mail the server would send, written as files into a folder only the user can read.
class Outbox
{
public:
    explicit Outbox(const QString &directory);

    QString directory() const { return m_dir; }
    // Returns the path of the written message, or an empty text when it could not be written.
    QString write(const QString &to, const QString &subject, const QString &text);

private:
    QString m_dir;
    int m_counter = 0;
};

} // namespace devserver
