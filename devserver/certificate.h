#pragma once

#include <QString>

namespace devserver {

// The self-signed certificate and key the server speaks TLS with, made with openssl on first use.
class Certificate
{
public:
    QString certPath;
    QString keyPath;

    // Makes the pair in the directory when it is not there yet; on failure sets error and returns false.
    bool ensure(const QString &directory, QString *error);
};

} // namespace devserver
