/*
 * Shows a multi-selection file dialog without blocking and suspends the calling coroutine until
 * one of the dialog's signals settles the shared completion.
 */
#include "platform/services/filepickerplugin.h"

#include "platform/ui/completion.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace platform {

QCoro::Task<QList<ChosenFile>> FilePickerPlugin::chooseFiles(QWidget *parent)
{
    // Opened with open(), never exec(): the caller's event loop keeps running.
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    ui::Completion<QStringList> chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen](const QStringList &paths) mutable { chosen.complete(paths); });
    QObject::connect(dialog, &QDialog::rejected, dialog, [chosen]() mutable { chosen.abandon(); });
    // Deleting the parent window takes an unanswered dialog with it and emits neither of the
    // signals above; without this the coroutine would stay suspended.
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.abandon(); });
    dialog->open();

    const std::optional<QStringList> paths = co_await chosen;
    if (dialog)
        dialog->deleteLater();

    QList<ChosenFile> files;
    // A cancelled or destroyed dialog yields no paths, so the caller gets an empty list.
    for (const QString &path : paths.value_or(QStringList()))
        files.append(ChosenFile{QFileInfo(path).fileName(), path});
    co_return files;
}

} // namespace platform
