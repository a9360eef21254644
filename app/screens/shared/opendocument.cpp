/*
 * Fetches a document's bytes, writes them to a temporary file under a cleaned name and hands its
 * path to the file opener. Each step needs the one before it, and the first failure ends the chain
 * by throwing.
 */
#include "app/screens/shared/opendocument.h"

#include "engine/serviceregistry.h"
#include "platform/services/fileopener.h"
#include "platform/services/privatetempfiles.h"

QString safeDocumentFileName(const QString &name)
{
    QString safe = name;
    // Works on UTF-16 units: "a/b é.pdf" becomes "a_b__.pdf", and an emoji made of two units gives
    // two underscores.
    for (QChar &c : safe) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'_' || u == u'-';
        if (!plain)
            c = u'_';
    }
    // Dots pass the loop above, so the two directory names must be caught here.
    if (safe.isEmpty() || safe == u"." || safe == u"..")
        return QStringLiteral("document");
    return safe;
}

QCoro::Task<> openDocumentBytes(const engine::ServiceRegistry &services, QString name,
                                std::function<QCoro::Task<QByteArray>()> fetch)
{
    const QByteArray bytes = co_await fetch();
    const auto fail = [&name](const QString &reason) {
        const QString text = u"Could not open " + name + u" (" + reason + u')';
        return DocumentOpenError(text.toStdString());
    };

    auto *files = services.find<platform::PrivateTempFiles>();
    auto *opener = services.find<platform::FileOpener>();
    if (!files || !opener)
        throw fail(QStringLiteral("opening files is not available on this device"));
    const platform::TempFileResult written = files->writeFile(safeDocumentFileName(name), bytes);
    if (!written.ok())
        throw fail(written.error);
    // A returned reason means the opening failed; no value means success.
    if (const auto reason = opener->openFile(written.path))
        throw fail(*reason);
}
