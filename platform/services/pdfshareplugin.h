#pragma once

#include "platform/services/pdfshare.h"
#include "platform/services/privatetempfiles.h"

#include <QObject>

namespace platform {

// Shares a PDF the desktop way: writes it into the private temporary folder, then offers that
// file in the share dialog (ShareDialog). Published by the host.
class PdfSharePlugin final : public QObject, public PdfShare
{
    Q_OBJECT
    Q_INTERFACES(platform::PdfShare)

public:
    // The temporary files come from `files` when given (it must outlive this service), else
    // from a private temporary folder of its own.
    explicit PdfSharePlugin(PrivateTempFiles *files = nullptr, QObject *parent = nullptr);

    QCoro::Task<ShareOutcome> sharePdf(QWidget *parent, QByteArray pdf, QString fileName) override;

private:
    PrivateTempFiles *m_files;
};

} // namespace platform
