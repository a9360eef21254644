#include "platform/services/pdftextwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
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
        // Laid out at the writer's resolution, so points are points on paper.
        document.documentLayout()->setPaintDevice(&writer);
        QFont font = document.defaultFont();
        font.setPointSizeF(pointSize);
        document.setDefaultFont(font);
        document.setPlainText(text);
        // NOTE: drawn page by page rather than with QTextDocument::print(), which adds page
        // numbers the statement does not have. With a page height set, the layout moves a line
        // that would cross a page's foot to the next page.
        const QRectF page(QPointF(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size());
        document.setPageSize(page.size());

        QPainter painter;
        if (!painter.begin(&writer))
            return {QByteArray(), QStringLiteral("the PDF writer could not start a document")};
        const int pages = qMax(1, document.pageCount());
        for (int index = 0; index < pages; ++index) {
            if (index > 0 && !writer.newPage())
                return {QByteArray(), QStringLiteral("the PDF writer could not start page %1").arg(index + 1)};
            painter.save();
            painter.translate(0, -page.height() * index);
            document.drawContents(&painter, page.translated(0, page.height() * index));
            painter.restore();
        }
        painter.end();
    }
    if (!bytes.startsWith("%PDF"))
        return {QByteArray(), QStringLiteral("the PDF writer produced no document")};
    return {bytes, QString()};
}

} // namespace platform
