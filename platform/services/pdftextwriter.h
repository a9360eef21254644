#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Lays plain text out as a PDF document: one flow of text in the default font that runs on
// over as many A4 pages as it needs.
class PdfTextWriter
{
public:
    struct Result
    {
        QByteArray pdf;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    static Result write(const QString &text, qreal pointSize);
};

} // namespace platform
