/*
 * Composes the whole message before the base exception is built, listing links first and then
 * files, separated by commas. The text is copied into the exception, so the two vectors need not
 * outlive it.
 */
#include "app/screens/shared/unsentattachments.h"

#include <QStringList>

namespace {

std::string messageFor(const std::vector<PendingEmailLink> &links, const std::vector<PendingDocument> &files)
{
    QStringList names;
    // A label of spaces only would leave a blank in the list, so the URL stands in.
    for (const PendingEmailLink &link : links)
        names.append(link.label().trimmed().isEmpty() ? link.url() : link.label());
    for (const PendingDocument &file : files)
        names.append(file.name());
    const QString text = QStringLiteral("Saved, but the server did not say which entry it made, so these were not "
                                        "attached: ")
                         + names.join(QStringLiteral(", ")) + QStringLiteral(". Open the entry and add them again.");
    return text.toStdString();
}

} // namespace

UnsentAttachments::UnsentAttachments(const std::vector<PendingEmailLink> &links,
                                     const std::vector<PendingDocument> &files)
    : std::runtime_error(messageFor(links, files))
{
}
