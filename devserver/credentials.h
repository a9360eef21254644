#pragma once

#include <QByteArray>
#include <QString>

namespace devserver {

// Password hashing (PBKDF2-SHA256) and random secrets of the development server.
class Credentials
{
public:
    static constexpr int defaultIterations = 120000;

    struct Hash
    {
        QByteArray salt;
        QByteArray hash;
        int iterations = 0;
    };

    static Hash hashPassword(const QString &password, int iterations = defaultIterations);
    static bool verify(const QString &password, const QByteArray &salt, const QByteArray &hash, int iterations);
    // 256 random bits from the system generator, as URL-safe base64 without padding.
    static QByteArray newToken();
    // What the store keeps of a token: its SHA-256 digest.
    static QByteArray digest(const QByteArray &token);
    // A join code of unambiguous capitals and digits.
    static QString joinCode(int length = 8);
};

} // namespace devserver
