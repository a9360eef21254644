/*
 * Lets the user pick one or several images in a non-blocking file dialog whose name filter is
 * built from the formats Qt reports as readable. The dialog's signals settle a completion that the
 * coroutine awaits, and the chosen paths then become name and path pairs.
 */
#include "platform/services/imagepickerplugin.h"

#include "platform/ui/completion.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

namespace platform {

QString ImagePickerPlugin::imageNameFilter()
{
    QStringList patterns;
    // Formats come as bare names, so "png" becomes the pattern "*.png".
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    // HEIC photos from phones are offered too, even when no reader for them is installed.
    if (!patterns.contains(QStringLiteral("*.heic")))
        patterns << QStringLiteral("*.heic") << QStringLiteral("*.heif");
    // QFileDialog reads the patterns from inside the parentheses, separated by spaces, as in
    // "Images (*.png *.heic *.heif)".
    return QStringLiteral("Images (") + patterns.join(u' ') + u')';
}

QCoro::Task<QList<ChosenFile>> ImagePickerPlugin::chooseImages(QWidget *parent, bool multiple)
{
    // Opened with open(), never exec(): the caller's event loop keeps running.
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageNameFilter());
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    ui::Completion<QStringList> chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen](const QStringList &paths) mutable { chosen.complete(paths); });
    QObject::connect(dialog, &QDialog::rejected, dialog, [chosen]() mutable { chosen.abandon(); });
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.abandon(); });
    dialog->open();

    // The dialog may have been destroyed during this wait, which is why it is held in a QPointer
    // and tested before deleteLater().
    const std::optional<QStringList> paths = co_await chosen;
    if (dialog)
        dialog->deleteLater();

    QList<ChosenFile> files;
    for (const QString &path : paths.value_or(QStringList())) {
        files.append(ChosenFile{QFileInfo(path).fileName(), path});
        // Keeps the promise of at most one image for a single choice.
        if (!multiple)
            break;
    }
    co_return files;
}

} // namespace platform
