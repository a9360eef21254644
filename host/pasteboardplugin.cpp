#include "host/pasteboardplugin.h"

#include "engine/methodchannel.h"
#include "engine/pluginregistrar.h"
#include "host/pluginchannel.h"
#include "platform/ui/images.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPasteboard, "roamwell.pasteboard")

namespace host {

namespace {

const QString kChannel = QStringLiteral("travel/pasteboard");
const QString kImageName = QStringLiteral("pasted-image.png");

engine::Value bytesValue(const QByteArray &data)
{
    return engine::Value(engine::ByteArray(data.begin(), data.end()));
}

engine::Value fileMap(const QString &name, const QByteArray &data)
{
    return engine::Value::map({{engine::Value("name"), engine::Value(name.toStdString())},
                               {engine::Value("bytes"), bytesValue(data)}});
}

// The whole content of a regular file; nothing for anything else. The file is opened without
// blocking and checked after opening, so a FIFO or device named on the clipboard (or swapped in
// after a check) can never hang the program.
std::optional<QByteArray> readRegularFile(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

std::optional<QByteArray> encodePng(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return png;
}

// The clipboard's image decoded from the bytes it offers, with a camera's orientation applied as
// every viewer applies it; Qt's own conversion of a JPEG leaves a photo taken upright sideways.
QImage clipboardImage(const QMimeData &mime)
{
    for (const QString &format : mime.formats()) {
        if (!format.startsWith(u"image/"))
            continue;
        if (QImage image = ui::readImage(mime.data(format)); !image.isNull())
            return image;
    }
    return mime.hasImage() ? qvariant_cast<QImage>(mime.imageData()) : QImage();
}

} // namespace

engine::Value PasteboardPlugin::readClipboardFiles(const QMimeData *mime)
{
    engine::ValueList files;
    if (!mime)
        return engine::Value(files);

    if (mime->hasUrls()) {
        for (const QUrl &url : mime->urls()) {
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            if (const auto data = readRegularFile(path))
                files.push_back(fileMap(QFileInfo(path).fileName(), *data));
        }
    }
    if (!files.empty())
        return engine::Value(std::move(files));

    // A PNG on the clipboard goes as it is; any other image is re-encoded as PNG.
    const QByteArray png = mime->data(QStringLiteral("image/png"));
    if (!png.isEmpty()) {
        files.push_back(fileMap(kImageName, png));
    } else if (const QImage image = clipboardImage(*mime); !image.isNull()) {
        if (const auto encoded = encodePng(image))
            files.push_back(fileMap(kImageName, *encoded));
        else
            qCDebug(lcPasteboard) << "the clipboard's image could not be converted to PNG";
    }
    return engine::Value(std::move(files));
}

void PasteboardPlugin::handleMethodCall(const engine::MethodCall &call, const engine::MethodResult &result) const
{
    if (call.method != u"readClipboardFiles") {
        result.notImplemented();
        return;
    }
    const QClipboard *clipboard = QGuiApplication::clipboard();
    result.success(readClipboardFiles(clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr));
}

void PasteboardPlugin::registerWithRegistrar(engine::PluginRegistrar &registrar)
{
    serveMethodChannel(kChannel, registrar, new PasteboardPlugin(&registrar));
}

} // namespace host
