/*
 * Checks that the bytes look like a PDF, writes them to a private temporary file and offers that
 * file in a share dialog.
 */
#include "platform/services/pdfshareplugin.h"

#include "platform/services/privatetempfilesplugin.h"
#include "platform/services/sharedialog.h"

#include <QWidget>

namespace platform {

// The fallback is created as a child of this object, so it is deleted along with it.
PdfSharePlugin::PdfSharePlugin(PrivateTempFiles *files, QObject *parent)
    : QObject(parent)
    , m_files(files ? files : new PrivateTempFilesPlugin(this))
{
}

QCoro::Task<ShareOutcome> PdfSharePlugin::sharePdf(QWidget *parent, QByteArray pdf, QString fileName)
{
    if (!pdf.startsWith("%PDF"))
        co_return ShareOutcome::failed(QStringLiteral("%1 is not a PDF document.").arg(fileName));
    const TempFileResult written = m_files->writeFile(fileName, pdf);
    if (!written.ok())
        co_return ShareOutcome::failed(QStringLiteral("Could not write %1 (%2)").arg(fileName, written.error));
    ShareRequest request;
    request.subject = fileName;
    request.files = QStringList{written.path};
    // Not deleted here: run() schedules the deletion once the dialog is answered.
    auto *dialog = new ShareDialog(std::move(request), parent ? parent->window() : nullptr);
    co_return co_await dialog->run();
}

} // namespace platform
