/*
 * Lets the user copy, save, open or mail a share request and reports how that ended as one
 * ShareOutcome. run() opens the dialog and waits on m_done while the buttons start the actions. An
 * action that works ends in succeed(), which closes the dialog and completes m_done; one that goes
 * wrong ends in fail(), which keeps the reason in m_lastError and leaves the dialog open.
 * Cancelling and destruction complete m_done from m_lastError. Saving suspends partway, so it
 * guards against re-entry with m_saving and against deletion with a QPointer.
 */
#include "platform/services/sharedialog.h"

#include "platform/ui/snackbarhost.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace platform {

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel would otherwise guess the format, and a subject or file name containing tags could be
    // shown as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton *actionButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default, so without this pressing Enter could trigger an
    // action the user did not pick.
    button->setAutoDefault(false);
    return button;
}

// The file dialog, opened with open() so the caller's event loop keeps running.
QCoro::Task<std::optional<QString>> chooseWithFileDialog(QWidget *parent, QString suggestedPath, bool folder)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAcceptMode(folder ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(folder ? QFileDialog::Directory : QFileDialog::AnyFile);
    if (folder)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->selectFile(suggestedPath);
    dialog->setWindowModality(Qt::WindowModal);

    ui::Completion<QString> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString &path) mutable { chosen.complete(path); });
    QObject::connect(dialog, &QDialog::rejected, dialog, [chosen]() mutable { chosen.abandon(); });
    // Covers a dialog deleted with its parent before an answer, so the awaiting coroutine still
    // resumes.
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.abandon(); });
    dialog->open();
    std::optional<QString> path = co_await chosen;
    if (dialog)
        dialog->deleteLater();
    // An empty path is treated as a cancellation, so callers have one case to test.
    if (path && path->isEmpty())
        path.reset();
    co_return path;
}

// Writes the bytes atomically; the reason when that fails.
std::optional<QString> writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// The user's documents folder when there is one; proposing a folder that does not exist would
// make the save fail.
QString saveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

ShareDialog::ShareDialog(ShareRequest request, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_chooseLocation(&chooseWithFileDialog)
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("shareDialog"));
    setWindowTitle(m_request.subject.isEmpty() ? QStringLiteral("Share") : m_request.subject);
    // Window modality needs a parent window to block; without one the whole application is blocked
    // instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setMinimumWidth(420);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    // A subject that only repeats the one file's name is said once.
    const bool subjectIsFileName = m_request.files.size() == 1
        && QFileInfo(m_request.files.first()).fileName() == m_request.subject;
    if (!m_request.subject.isEmpty() && !subjectIsFileName) {
        auto *subject = plainLabel(m_request.subject, this);
        subject->setObjectName(QStringLiteral("shareSubject"));
        subject->setStyleSheet(QStringLiteral("font-weight: 700;"));
        column->addWidget(subject);
    }
    for (const QString &path : std::as_const(m_request.files)) {
        auto *file = plainLabel(QFileInfo(path).fileName(), this);
        file->setObjectName(QStringLiteral("shareFile"));
        file->setToolTip(path);
        column->addWidget(file);
    }
    if (!m_request.text.isEmpty()) {
        auto *text = new QPlainTextEdit(m_request.text, this);
        text->setObjectName(QStringLiteral("shareText"));
        text->setReadOnly(true);
        text->setMaximumHeight(160);
        column->addWidget(text);
    }

    // Created hidden and without text; fail() fills and shows it.
    m_error = plainLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("shareError"));
    m_error->setStyleSheet(QStringLiteral("color: #B3261E;"));
    m_error->hide();
    column->addWidget(m_error);

    const bool hasFiles = !m_request.files.isEmpty();
    auto *buttons = new QHBoxLayout;
    auto *copyButton = actionButton(hasFiles ? QStringLiteral("Copy files") : QStringLiteral("Copy text"),
                                    QStringLiteral("shareCopyButton"), this);
    connect(copyButton, &QPushButton::clicked, this, &ShareDialog::copy);
    buttons->addWidget(copyButton);
    auto *saveButton = actionButton(QStringLiteral("Save as…"), QStringLiteral("shareSaveButton"), this);
    // The returned task is dropped because nothing here waits for it; the save makes its result
    // known through succeed() or fail().
    connect(saveButton, &QPushButton::clicked, this, [this] { saveAs(); });
    buttons->addWidget(saveButton);
    if (hasFiles) {
        auto *openButton = actionButton(QStringLiteral("Open"), QStringLiteral("shareOpenButton"), this);
        connect(openButton, &QPushButton::clicked, this, &ShareDialog::openFiles);
        buttons->addWidget(openButton);
    }
    auto *mailButton = actionButton(QStringLiteral("E-mail…"), QStringLiteral("shareMailButton"), this);
    // A mail link cannot carry attachments: say so where it matters.
    if (hasFiles)
        mailButton->setToolTip(QStringLiteral("Starts an e-mail with the subject; attach the saved file yourself."));
    connect(mailButton, &QPushButton::clicked, this, &ShareDialog::email);
    buttons->addWidget(mailButton);
    buttons->addStretch();
    auto *cancelButton = actionButton(QStringLiteral("Cancel"), QStringLiteral("shareCancelButton"), this);
    connect(cancelButton, &QPushButton::clicked, this, &ShareDialog::reject);
    buttons->addWidget(cancelButton);
    column->addLayout(buttons);
}

ShareDialog::~ShareDialog()
{
    // Gone with its window before the user answered: nothing was shared.
    m_done.complete(m_lastError.isEmpty() ? ShareOutcome::cancelled() : ShareOutcome::failed(m_lastError));
}

QCoro::Task<ShareOutcome> ShareDialog::run()
{
    // The dialog can be destroyed during the wait, since its destructor completes m_done too, so
    // members are reached through self afterwards.
    QPointer<ShareDialog> self(this);
    open();
    const std::optional<ShareOutcome> outcome = co_await m_done;
    if (self) {
        // Copying and saving leave no other trace: say that they worked.
        if (!self->m_confirmation.isEmpty())
            ui::showSnackBar(self->parentWidget(), self->m_confirmation);
        // The dialog deletes itself here, so it must be created with new and not be used by the
        // caller once run() has finished.
        self->deleteLater();
    }
    co_return outcome.value_or(ShareOutcome::cancelled());
}

QUrl ShareDialog::mailtoUrl(const QString &subject, const QString &body)
{
    QString crlf = body;
    // Existing CR LF pairs are reduced to LF first, so "a\r\nb\nc" ends as "a\r\nb\r\nc";
    // converting directly would turn the first break into CR CR LF.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    // Encoding each value separately keeps its characters from being read as link syntax: the
    // subject "Q&A 1" becomes "Q%26A%201", so its "&" cannot begin another field.
    QByteArray encoded = QByteArrayLiteral("mailto:?subject=") + QUrl::toPercentEncoding(subject);
    if (!crlf.isEmpty())
        encoded += QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(crlf);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void ShareDialog::reject()
{
    // QDialog routes Escape and the window's close button here as well, so none of them closes the
    // dialog while a save location is being chosen.
    if (m_saving)
        return;
    QDialog::reject();
    // After a failed save, for example, Cancel reports that failure with its reason and not a
    // plain cancellation.
    m_done.complete(m_lastError.isEmpty() ? ShareOutcome::cancelled() : ShareOutcome::failed(m_lastError));
}

void ShareDialog::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        fail(QStringLiteral("There is no clipboard on this desktop."));
        return;
    }
    auto *data = new QMimeData;
    if (m_request.files.isEmpty()) {
        data->setText(m_request.text);
    } else {
        QList<QUrl> urls;
        for (const QString &path : std::as_const(m_request.files))
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        // The same files are offered in two forms: URLs for programs that paste files, and the
        // paths, one per line, for those that paste text.
        data->setText(m_request.files.join(u'\n'));
    }
    // The clipboard takes ownership of data, so it must not be deleted here.
    clipboard->setMimeData(data);
    // Set before succeed(), because run() reads it once m_done is complete.
    m_confirmation = QStringLiteral("Copied to the clipboard.");
    succeed();
}

QCoro::Task<> ShareDialog::saveAs()
{
    // The chooser runs without blocking, so a second click could otherwise start another save
    // beside the first.
    if (m_saving)
        co_return;
    QPointer<ShareDialog> self(this);
    // One file or a text is saved to a file path the user can rename; two or more files go into a
    // chosen folder under their own names.
    const bool several = m_request.files.size() > 1;
    QString suggested;
    // A text with the subject "Trip" is proposed as "Trip.txt" in the save folder, one without a
    // subject as "shared.txt".
    if (m_request.files.isEmpty())
        suggested = saveFolder() + u'/' + (m_request.subject.isEmpty() ? QStringLiteral("shared") : m_request.subject)
            + u".txt";
    else if (!several)
        suggested = saveFolder() + u'/' + QFileInfo(m_request.files.first()).fileName();
    else
        suggested = saveFolder();

    m_saving = true;
    const std::optional<QString> target = co_await m_chooseLocation(this, suggested, several);
    // The dialog may be gone after the wait, and even clearing m_saving would then touch a deleted
    // object.
    if (!self)
        co_return;
    m_saving = false;
    if (!target)
        co_return; // the user can still pick another action or close

    // All sources are read before anything is written, so a file that cannot be opened ends the
    // save with nothing changed on disk.
    QList<std::pair<QString, QByteArray>> writes;
    if (m_request.files.isEmpty()) {
        writes.append({*target, m_request.text.toUtf8()});
    } else {
        for (const QString &source : std::as_const(m_request.files)) {
            QFile file(source);
            if (!file.open(QIODevice::ReadOnly)) {
                fail(QStringLiteral("Could not read %1 (%2)").arg(QFileInfo(source).fileName(), file.errorString()));
                co_return;
            }
            // With several files, a target of "/home/me/out" and a source "/tmp/a.pdf" give
            // "/home/me/out/a.pdf".
            const QString path = several ? *target + u'/' + QFileInfo(source).fileName() : *target;
            writes.append({path, file.readAll()});
        }
    }
    // Files are replaced one at a time: if the second of three fails, the first stays saved and
    // the third is not attempted.
    for (const auto &[path, bytes] : std::as_const(writes)) {
        if (const auto reason = writeAtomically(path, bytes)) {
            fail(QStringLiteral("Could not save %1 (%2)").arg(QFileInfo(path).fileName(), *reason));
            co_return;
        }
    }
    m_confirmation = QStringLiteral("Saved to %1.").arg(QDir::toNativeSeparators(*target));
    succeed();
}

void ShareDialog::openFiles()
{
    // Stops at the first file that no application takes; files before it have already been handed
    // over, and another try starts again from the first.
    for (const QString &path : std::as_const(m_request.files)) {
        if (!m_openUrl(QUrl::fromLocalFile(path))) {
            fail(QStringLiteral("No application opened %1.").arg(QFileInfo(path).fileName()));
            return;
        }
    }
    succeed();
}

void ShareDialog::email()
{
    // Success means the desktop accepted the link, so the request counts as shared whether or not
    // the mail is sent later.
    if (!m_openUrl(mailtoUrl(m_request.subject, m_request.text))) {
        fail(QStringLiteral("No e-mail program is set up on this desktop."));
        return;
    }
    succeed();
}

void ShareDialog::succeed()
{
    // An earlier failure no longer counts once an action works. The dialog is closed before m_done
    // is completed, so run() continues with it already hidden.
    m_lastError.clear();
    QDialog::accept();
    m_done.complete(ShareOutcome::shared());
}

void ShareDialog::fail(const QString &reason)
{
    // m_done is left incomplete so the user can try again; the reason is kept for reject() or the
    // destructor to report.
    m_lastError = reason;
    m_error->setText(reason);
    m_error->show();
}

} // namespace platform
