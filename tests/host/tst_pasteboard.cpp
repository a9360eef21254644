// The pasteboard channel: what "readClipboardFiles" answers for the clipboard's files and
// images, and that the channel is served once the host has registered its plug-ins.

#include "engine/binarymessenger.h"
#include "engine/channelerrors.h"
#include "engine/methodchannel.h"
#include "engine/platformviewregistry.h"
#include "engine/pluginregistry.h"
#include "engine/serviceregistry.h"
#include "host/pasteboardplugin.h"
#include "host/pluginregistrant.h"
#include "tests/engine/enginetest.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

using engine::Value;

namespace {

// Pairs a file's name with its content so that a whole reply can be checked in one QCOMPARE. The
// defaulted operator== compares both fields, and QList's own comparison adds length and order, so
// an extra or misplaced file fails too.
struct FileMap
{
    QString name;
    QByteArray bytes;
    bool operator==(const FileMap &) const = default;
};

// The reply as (name, bytes) pairs; fails the test on any other shape.
QList<FileMap> fileMaps(const Value &reply)
{
    QList<FileMap> maps;
    const engine::ValueList *items = reply.asList();
    // Throws because QVERIFY leaves with a plain return on failure, which does not fit a function
    // that returns a list.
    if (!items)
        throw std::runtime_error("reply is not a list");
    for (const Value &item : *items) {
        const Value *name = item.find(Value("name"));
        const Value *bytes = item.find(Value("bytes"));
        // Both keys must be there with the right types, and a size of exactly 2 rejects a map with
        // any further key. The pointers are tested before they are dereferenced, so the order of
        // the conditions matters.
        if (!name || !name->asString() || !bytes || !bytes->asBytes() || item.asMap()->size() != 2)
            throw std::runtime_error("not a file map");
        const engine::ByteArray &data = *bytes->asBytes();
        // The explicit length keeps zero bytes inside binary content, and this constructor copies
        // the data, so the result may outlive a temporary reply.
        maps.append({QString::fromUtf8(*name->asString()),
                     QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()))});
    }
    return maps;
}

// Returns the full path, or an empty string if the file cannot be opened. The content is flushed
// when the QFile goes out of scope, so a caller can have it read back at once.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return file.fileName();
}

// The format is fixed so that images can be compared with ==. The single differing pixel at (1, 1)
// keeps a plain one-colour picture from passing as this one.
QImage sampleImage()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(255, 107, 87));
    image.setPixelColor(1, 1, QColor(20, 184, 166));
    return image;
}

} // namespace

class PasteboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesInClipboardOrder();
    void filesWinOverImages();
    void unreadableEntriesSkipped();
    void pngBytesUnchanged();
    void otherImageConvertedToPng();
    void photoPastedUpright_data();
    void photoPastedUpright();
    void nothingUsable_data();
    void nothingUsable();
    void servedOverChannelOnceRegistered();
};

void PasteboardTest::filesInClipboardOrder()
{
    QTemporaryDir dir;
    const QString b = writeFile(dir, QStringLiteral("b-second.pdf"), "%PDF-1.4");
    const QString a = writeFile(dir, QStringLiteral("a first.txt"), "notes");
    QMimeData mime;
    // The URLs run against the alphabet, so a reply sorted by name would fail. The space in the
    // second name checks that a percent-encoded URL is turned back into the real file name.
    mime.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    QCOMPARE(fileMaps(host::PasteboardPlugin::readClipboardFiles(&mime)),
             QList<FileMap>({{QStringLiteral("b-second.pdf"), "%PDF-1.4"}, {QStringLiteral("a first.txt"), "notes"}}));
}

void PasteboardTest::filesWinOverImages()
{
    QTemporaryDir dir;
    const QString a = writeFile(dir, QStringLiteral("photo.jpg"), "jpeg bytes");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a)});
    // All three kinds of content are now on offer: a file, encoded PNG bytes and a decoded image.
    // The expected list has one entry, so neither image may be added behind the file.
    mime.setData(QStringLiteral("image/png"), "\x89PNG...");
    mime.setImageData(sampleImage());
    QCOMPARE(fileMaps(host::PasteboardPlugin::readClipboardFiles(&mime)),
             QList<FileMap>({{QStringLiteral("photo.jpg"), "jpeg bytes"}}));
}

void PasteboardTest::unreadableEntriesSkipped()
{
    QTemporaryDir dir;
    const QString good = writeFile(dir, QStringLiteral("good.txt"), "ok");
    const QString locked = writeFile(dir, QStringLiteral("locked.txt"), "secret");
    // An empty permission set takes read access away from the owner as well.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Mode 0600 lets the owner open the FIFO, so a lack of access cannot be the reason it is
    // passed over.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(dir.path().size() > 0);

    QMimeData mime;
    // A FIFO must not block the read (nobody ever writes to it), nor may a folder, a vanished
    // file, a file without read access, or a URL that is not a local file give a map.
    QList<QUrl> urls = {QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(dir.path()),
                        QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.txt"))),
                        QUrl(QStringLiteral("https://example.com/a.pdf")), QUrl::fromLocalFile(good)};
    // Root reads files whatever their permission bits say, so the locked file is left out in that
    // case. The good file stays last in the list, which means the reader has to get past each
    // unusable entry to reach it.
    if (::geteuid() != 0)
        urls.insert(0, QUrl::fromLocalFile(locked));
    mime.setUrls(urls);
    // PNG bytes are present from the start, yet one readable file among several bad ones is enough
    // to keep them out of the reply.
    mime.setData(QStringLiteral("image/png"), "png");
    QCOMPARE(fileMaps(host::PasteboardPlugin::readClipboardFiles(&mime)),
             QList<FileMap>({{QStringLiteral("good.txt"), "ok"}}));

    // With no readable file left, the image steps follow.
    mime.setUrls({QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(dir.path())});
    // The second setUrls replaced the URL list alone; the "png" bytes set earlier are still in the
    // same object and now come back under the fixed name.
    QCOMPARE(fileMaps(host::PasteboardPlugin::readClipboardFiles(&mime)),
             QList<FileMap>({{QStringLiteral("pasted-image.png"), "png"}}));
}

void PasteboardTest::pngBytesUnchanged()
{
    // Deliberately not what Qt would write for this image: the bytes must pass as they are.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(sampleImage().save(&buffer, "PNG", 0));
    // Bytes after the end of the PNG data would be lost if the image were decoded and encoded
    // again, so the equality below shows that they are passed on untouched.
    png.append("trailing");
    QMimeData mime;
    mime.setData(QStringLiteral("image/png"), png);
    QCOMPARE(fileMaps(host::PasteboardPlugin::readClipboardFiles(&mime)),
             QList<FileMap>({{QStringLiteral("pasted-image.png"), png}}));
}

void PasteboardTest::otherImageConvertedToPng()
{
    QMimeData mime;
    // There are no encoded bytes here, just a decoded image, so the plug-in has to produce the PNG
    // itself.
    mime.setImageData(sampleImage());
    const QList<FileMap> maps = fileMaps(host::PasteboardPlugin::readClipboardFiles(&mime));
    QCOMPARE(maps.size(), 1);
    QCOMPARE(maps[0].name, QStringLiteral("pasted-image.png"));
    // These eight bytes are the PNG signature.
    QVERIFY(maps[0].bytes.startsWith("\x89PNG\r\n\x1a\n"));
    QImage decoded;
    QVERIFY(decoded.loadFromData(maps[0].bytes, "PNG"));
    // The decoder may choose another pixel format, so both sides are brought to ARGB32. PNG is
    // lossless, which is why exact equality can be asked for.
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), sampleImage());
}

void PasteboardTest::photoPastedUpright_data()
{
    QTest::addColumn<bool>("withDecodedImage");
    // Qt's clipboard offers a decoded image beside the JPEG's bytes, decoded without its orientation.
    QTest::newRow("jpeg and decoded image") << true;
    QTest::newRow("jpeg only") << false;
}

void PasteboardTest::photoPastedUpright()
{
    QFETCH(bool, withDecodedImage);
    // Stored 8x4, left half red and right half blue, tagged "turn 90 degrees clockwise to show".
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/images/sideways-exif6.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    QMimeData mime;
    mime.setData(QStringLiteral("image/jpeg"), jpeg);
    // This image is 8x4, as stored. In this row a reply made from it instead of from the JPEG
    // bytes would fail the size check below.
    if (withDecodedImage)
        mime.setImageData(QImage::fromData(jpeg));
    const QList<FileMap> maps = fileMaps(host::PasteboardPlugin::readClipboardFiles(&mime));
    QCOMPARE(maps.size(), 1);
    QCOMPARE(maps[0].name, QStringLiteral("pasted-image.png"));
    QImage pasted;
    QVERIFY(pasted.loadFromData(maps[0].bytes, "PNG"));
    // A quarter turn clockwise makes 8x4 into 4x8 and moves stored pixel (x, y) to (3 - y, x).
    QCOMPARE(pasted.size(), QSize(4, 8));
    // Pixel (2, 1) comes from stored (1, 1) in the red half, and (2, 6) from stored (6, 1) in the
    // blue half. A turn the other way would swap the colours. The limits are loose because JPEG
    // does not keep colours exactly.
    QVERIFY(pasted.pixelColor(2, 1).red() > 200 && pasted.pixelColor(2, 1).blue() < 60);
    QVERIFY(pasted.pixelColor(2, 6).blue() > 200 && pasted.pixelColor(2, 6).red() < 60);
}

void PasteboardTest::nothingUsable_data()
{
    QTest::addColumn<bool>("withText");
    QTest::newRow("empty") << false;
    QTest::newRow("text-only") << true;
}

void PasteboardTest::nothingUsable()
{
    QFETCH(bool, withText);
    QMimeData mime;
    // The text looks like a path, but plain text must not be taken for a file.
    if (withText)
        mime.setText(QStringLiteral("/etc/hostname"));
    QCOMPARE(fileMaps(host::PasteboardPlugin::readClipboardFiles(&mime)), QList<FileMap>());
    // A null pointer gives the same answer as an empty clipboard. It has to be a real empty list,
    // since fileMaps() throws on a reply that is not a list.
    QCOMPARE(fileMaps(host::PasteboardPlugin::readClipboardFiles(nullptr)), QList<FileMap>());
}

void PasteboardTest::servedOverChannelOnceRegistered()
{
    engine::BinaryMessenger messenger;
    engine::PlatformViewRegistry views;
    engine::ServiceRegistry services;
    // The registry is built from the three objects above, so they are declared first and are
    // destroyed after it.
    engine::PluginRegistry registry(messenger, views, services);
    host::registerHostPlugins(registry);
    QVERIFY(registry.hasPlugin(QStringLiteral("Pasteboard")));

    // Allocated with new and not deleted here, because the clipboard takes ownership in
    // setMimeData().
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), "png-bytes");
    QGuiApplication::clipboard()->setMimeData(mime);

    const engine::MethodChannel channel(QStringLiteral("travel/pasteboard"), messenger);
    // The method needs no arguments; the list passed here must not change the answer.
    const Value reply = enginetest::valueOf<Value>(channel.invoke(QStringLiteral("readClipboardFiles"),
                                                                  Value::list({Value("ignored")})));
    QCOMPARE(fileMaps(reply), QList<FileMap>({{QStringLiteral("pasted-image.png"), "png-bytes"}}));

    // A method name the plug-in does not know ends in the same error type as a missing plug-in,
    // even though the channel is served.
    QVERIFY_THROWS_EXCEPTION(engine::MissingPluginError,
                             enginetest::valueOf<Value>(channel.invoke(QStringLiteral("readClipboardText"))));
}

// The clipboard needs a GUI application object, which this main creates.
QTEST_MAIN(PasteboardTest)
#include "tst_pasteboard.moc"
