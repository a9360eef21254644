#pragma once

#include "platform/services/sharesheet.h"
#include "platform/ui/completion.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace platform {

// The desktop's stand-in for a share sheet: shows what is shared and offers to copy it, save it
// elsewhere, open the files with their default application or start an e-mail. A failed action
// is said in the dialog, which stays open for another try; closing it after a failure reports
// that failure, closing it otherwise reports a cancellation.
class ShareDialog final : public QDialog
{
    Q_OBJECT

public:
    // Where to save: a file path (one item) or a folder (several files); nothing when cancelled.
    using SaveLocationChooser
        = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, QString suggestedPath, bool folder)>;
    using UrlOpener = std::function<bool(const QUrl &url)>;

    explicit ShareDialog(ShareRequest request, QWidget *parent = nullptr);
    ~ShareDialog() override;

    // Tests replace the file dialog and the desktop's URL handling.
    void setSaveLocationChooser(SaveLocationChooser chooser) { m_chooseLocation = std::move(chooser); }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    // Opens the dialog (window-modal, without a nested event loop) and completes when it closes.
    QCoro::Task<ShareOutcome> run();

    // The mail link for a subject and a body: every reserved character percent-encoded, line
    // breaks as CR LF.
    static QUrl mailtoUrl(const QString &subject, const QString &body);

    void reject() override;

private:
    void copy();
    QCoro::Task<> saveAs();
    void openFiles();
    void email();
    void succeed();
    void fail(const QString &reason);

    ShareRequest m_request;
    SaveLocationChooser m_chooseLocation;
    UrlOpener m_openUrl;
    QLabel *m_error = nullptr;
    QString m_lastError;
    // What a copy or a save did, said once the dialog has closed.
    QString m_confirmation;
    bool m_saving = false;
    ui::Completion<ShareOutcome> m_done;
};

} // namespace platform
