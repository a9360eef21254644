#include "platform/services/pdftextwriter.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace platform {

PdfTextWriter::Result PdfTextWriter::write(const QString &text, qreal pointSize)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return {QByteArray(), buffer.errorString()};
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
        writer.setCreator(QStringLiteral("Roamwell"));

        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSizeF(pointSize);
        document.setDefaultFont(font);
        document.setPlainText(text);
        // NOTE: with no page size of its own the document takes the writer's page and margins
        // and breaks the text into pages itself.
        document.print(&writer);
    }
    if (!bytes.startsWith("%PDF"))
        return {QByteArray(), QStringLiteral("the PDF writer produced no document")};
    return {bytes, QString()};
}

} // namespace platform
