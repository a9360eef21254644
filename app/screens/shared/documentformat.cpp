/*
 * Turns a document's size and name into row text and a MIME type, without reading the file.
 */
#include "app/screens/shared/documentformat.h"

#include <QStringView>

#include <array>
#include <utility>

QString formatBytes(std::optional<qint64> bytes)
{
    if (!bytes)
        return QString();
    const qint64 n = *bytes;
    // Whole bytes below 1024; 1536 then gives “1.5 KB” and 1572864 gives “1.5 MB”, the largest
    // unit.
    if (n < 1024)
        return QString::number(n) + u" B";
    if (n < 1048576)
        return QString::number(double(n) / 1024.0, 'f', 1) + u" KB";
    return QString::number(double(n) / 1048576.0, 'f', 1) + u" MB";
}

std::optional<QString> mimeTypeForName(const QString &name)
{
    static constexpr std::array<std::pair<QStringView, QStringView>, 13> kTypes{{
        {u"pdf", u"application/pdf"},
        {u"png", u"image/png"},
        {u"jpg", u"image/jpeg"},
        {u"jpeg", u"image/jpeg"},
        {u"gif", u"image/gif"},
        {u"webp", u"image/webp"},
        {u"heic", u"image/heic"},
        {u"txt", u"text/plain"},
        {u"eml", u"message/rfc822"},
        {u"msg", u"application/vnd.ms-outlook"},
        {u"csv", u"text/csv"},
        {u"doc", u"application/msword"},
        {u"docx", u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    }};
    // Only the last dot counts: “a.pdf.TXT” gives text/plain, and “.pdf” is read as an extension.
    // “notes.” has an empty one, which matches no entry.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QString extension = name.mid(dot + 1).toLower();
    for (const auto &[ext, type] : kTypes) {
        if (extension == ext)
            return type.toString();
    }
    return std::nullopt;
}
