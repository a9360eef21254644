/*
 * Derives and checks password hashes, and draws tokens and join codes from the system's random
 * generator. hashPassword() returns the salt and iteration count beside the hash, and verify()
 * needs all three back to repeat the derivation. A token from newToken() is already 256 random
 * bits, so digest() hashes it once, without a salt.
 */
#include "devserver/credentials.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace devserver {

namespace {

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    auto *gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        out[i] = char(gen->bounded(256));
    return out;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length, so the time taken does not show where the
    // first mismatch lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

Credentials::Hash Credentials::hashPassword(const QString &password, int iterations)
{
    Hash h;
    h.salt = randomBytes(16);
    h.iterations = iterations;
    h.hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), h.salt, iterations, 32);
    return h;
}

bool Credentials::verify(const QString &password, const QByteArray &salt, const QByteArray &hash, int iterations)
{
    if (salt.isEmpty() || hash.isEmpty() || iterations <= 0)
        return false;
    const QByteArray derived =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
    // derived is 32 bytes long, so a stored hash of another length never matches.
    return sameBytes(derived, hash);
}

QByteArray Credentials::newToken()
{
    // 32 bytes become 43 characters: 256 bits at 6 bits each, rounded up.
    return randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Credentials::digest(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

QString Credentials::joinCode(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    auto *gen = QRandomGenerator::system();
    // sizeof counts the closing NUL too, so 33 - 1 gives indexes 0 to 31.
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[gen->bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

} // namespace devserver
