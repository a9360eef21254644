// The upload box: paste, drop and browse hand files to the owner one at a time; a failure stops
// the batch; one action at a time; the rows and their buttons. Also the size text, the MIME
// table, the document records and opening a document's bytes.

#include "app/screens/shared/docentry.h"
#include "app/screens/shared/documentformat.h"
#include "app/screens/shared/documentssection.h"
#include "app/screens/shared/elidedlabel.h"
#include "app/screens/shared/opendocument.h"
#include "app/screens/shared/pendingdocument.h"
#include "app/screens/shared/uploadbox.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/completion.h"
#include "engine/methodchannel.h"
#include "engine/serviceregistry.h"
#include "host/pasteboardplugin.h"
#include "platform/services/fakedroptarget.h"
#include "platform/services/fakefilechooser.h"
#include "platform/services/fakefileopener.h"
#include "platform/services/fakeprivatetempfiles.h"
#include "tests/engine/enginetest.h"
#include "tests/support/rowlook.h"
#include "tests/widgets/widgettest.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using engine::Value;

namespace {

// Holds what one add handler call received. The defaulted equality compares all three fields, so
// comparing two lists of these checks names, bytes, MIME types and order at once.
struct Added
{
    QString name;
    QByteArray bytes;
    // Empty when no type is known for the name, which differs from an empty string.
    std::optional<QString> mime;
    bool operator==(const Added &) const = default;
};

// Builds one item of a pasteboard reply. The bytes go into an engine::ByteArray rather than a
// string value, since the box skips an item whose bytes entry is text (see
// pasteNothingUsable_data).
Value fileMap(const char *name, const QByteArray &bytes)
{
    return Value::map({{Value("name"), Value(name)},
                       {Value("bytes"), Value(engine::ByteArray(bytes.begin(), bytes.end()))}});
}

// Encodes the image in memory: the buffer writes straight into the local byte array, so nothing
// touches the disk.
QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Makes a row as if it were already stored, with a numeric id. Leaving the size out stands for a
// document whose size is unknown, not for an empty one.
DocEntry saved(int id, const QString &name, std::optional<qint64> size = std::nullopt)
{
    DocEntry entry;
    entry.id = id;
    entry.name = name;
    entry.sizeBytes = size;
    return entry;
}

// Reads one named label from each row, in row order. Each row passed in must have a QLabel child
// of that name, because the result of the search is used directly.
QStringList texts(const QList<QWidget *> &rows, const char *childName)
{
    QStringList result;
    for (QWidget *row : rows) {
        const QLabel *label = row->findChild<QLabel *>(QLatin1String(childName));
        // An elided label may show a shortened text when the row is narrow, so its full text is
        // compared instead. That keeps the result independent of the window width.
        const auto *elided = qobject_cast<const ElidedLabel *>(label);
        result << (elided ? elided->fullText() : label->text());
    }
    return result;
}

} // namespace

// Runs each test, and each data row of a test, on a fresh window, messenger, registry and set of
// fakes, because Qt Test calls init and cleanup around every row. Tests push input through the
// fakes or the box's own methods, wait until the box is idle, then check m_added, the counters and
// the window's messages.
class UploadBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void formatBytes_data();
    void formatBytes();
    void mimeTypes_data();
    void mimeTypes();
    void documentRecords();
    void removingPendingRemovesThatRowOnly();

    void pasteWithoutHandler();
    void pasteNothingUsable_data();
    void pasteNothingUsable();
    void pasteFiles();
    void pastePngAndConvertedImage();
    void pasteKeys_data();
    void pasteKeys();
    void dropHandsFilesInOrderOneAtATime();
    void batchStopsAtFirstFailure();
    void secondActionIgnoredWhileBusy();
    void browseAddsChosenFiles();
    void withoutPlatformServices();
    void dragHighlight();
    void dropZoneLooksAsItsPathsDrawnInPlace_data();
    void dropZoneLooksAsItsPathsDrawnInPlace();
    void rows();
    void rowActions();
    void moveMenuNeedsTargets();
    void rowsFollowHandlersAndTargetsSetAfterTheFiles();
    void documentsSectionPassesOn();

    void openDocumentWritesSafeName_data();
    void openDocumentWritesSafeName();
    void openDocumentFailures();

private:
    UploadBox *makeBox();
    bool waitIdle(UploadBox *box);
    void servePasteboard(std::function<Value()> reply);

    std::unique_ptr<widgettest::Window> m_window;
    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<engine::ServiceRegistry> m_services;
    // The four fakes are plain pointers whose parent is m_owner; init points them at new objects
    // each time.
    platform::FakeFileChooser *m_chooser = nullptr;
    platform::FakeDropTarget *m_drops = nullptr;
    platform::FakePrivateTempFiles *m_tempFiles = nullptr;
    platform::FakeFileOpener *m_opener = nullptr;
    // Keeps plain pointers to the messenger and the registry above, so it may only be used between
    // init and cleanup.
    engine::AppContext m_context;
    // Filled by the add handlers in the order in which they record files; a test that runs two
    // actions clears it in between.
    QList<Added> m_added;
    // Counts every call that reaches the handler of servePasteboard, whatever its method name, so
    // zero proves that the box did not ask at all.
    int m_pasteCalls = 0;
    QObject m_owner;
};

// The theme is applied once, before any widget exists. The drop zone test later compares painted
// pixels with theme colours.
void UploadBoxTest::initTestCase()
{
    applyTheme(*qApp, buildTheme());
}

// Builds the surroundings a box needs: services published by name, and a context pointing at them.
// It must run before makeBox, which hands over that context.
void UploadBoxTest::init()
{
    m_window = std::make_unique<widgettest::Window>();
    m_messenger = std::make_unique<engine::BinaryMessenger>();
    m_services = std::make_unique<engine::ServiceRegistry>();
    m_chooser = new platform::FakeFileChooser(&m_owner);
    m_drops = new platform::FakeDropTarget(&m_owner);
    m_tempFiles = new platform::FakePrivateTempFiles(&m_owner);
    m_opener = new platform::FakeFileOpener(&m_owner);
    m_services->publish(QStringLiteral("FilePickerPlugin"), m_chooser);
    m_services->publish(QStringLiteral("DropTargetPlugin"), m_drops);
    m_services->publish(QStringLiteral("UrlLauncherPlugin"), m_tempFiles);
    // Two services share this name: one stores the temporary file, the other opens it. Opening a
    // document uses both, so the second publish must not displace the first.
    m_services->publish(QStringLiteral("UrlLauncherPlugin"), m_opener);
    // Starts from an empty context so that nothing set for an earlier test carries over.
    m_context = engine::AppContext();
    m_context.messenger = m_messenger.get();
    m_context.services = m_services.get();
    m_added.clear();
    m_pasteCalls = 0;
}

// The window goes first, because its widgets were built with a context that points into the
// registry and the messenger. Those two are released only afterwards.
void UploadBoxTest::cleanup()
{
    m_window.reset();
    qDeleteAll(m_owner.children());
    m_services.reset();
    m_messenger.reset();
}

// Adds a box to the window with an add handler that records the file and finishes at once. No open
// or move handler is set, so rows have neither of those buttons until a test asks for them. Tests
// that need a slow or failing upload replace the add handler.
UploadBox *UploadBoxTest::makeBox()
{
    auto *box = m_window->add(new UploadBox(m_context));
    box->setOnAdd([this](QString name, QByteArray bytes, std::optional<QString> mime) -> QCoro::Task<> {
        m_added.append({name, bytes, mime});
        co_return;
    });
    box->setOnRemove([](DocEntry) -> QCoro::Task<> { co_return; });
    return box;
}

// Returns at once when the box is already idle. Otherwise it checks the state again after each
// busyChanged, since the signal alone does not say which way the state went. The five seconds
// limit each wait for a signal, not the whole call; running out gives false, which callers check
// with QVERIFY.
bool UploadBoxTest::waitIdle(UploadBox *box)
{
    QSignalSpy spy(box, &UploadBox::busyChanged);
    while (box->isBusy()) {
        if (!spy.wait(5000))
            return false;
    }
    return true;
}

// Answers the channel the box pastes from. The reply is a function, called anew for each request.
// Callers rely on the handler staying registered after the local channel object is gone. Any other
// method name is answered as not implemented but still counted.
void UploadBoxTest::servePasteboard(std::function<Value()> reply)
{
    const engine::MethodChannel channel(QStringLiteral("travel/pasteboard"), *m_messenger);
    channel.setMethodCallHandler([this, reply](const engine::MethodCall &call, const engine::MethodResult &result) {
        ++m_pasteCalls;
        if (call.method == u"readClipboardFiles")
            result.success(reply());
        else
            result.notImplemented();
    });
}

// The unit is chosen from the byte count, before rounding. So 1048575, one byte short of a
// megabyte, stays in kilobytes: 1048575 / 1024 is 1023.999, shown as 1024.0 KB.
void UploadBoxTest::formatBytes_data()
{
    QTest::addColumn<std::optional<qint64>>("bytes");
    QTest::addColumn<QString>("text");
    // A missing size gives no text, while a known size of zero in the next row gives 0 B.
    QTest::newRow("none") << std::optional<qint64>() << "";
    QTest::newRow("zero") << std::optional<qint64>(0) << "0 B";
    QTest::newRow("under-a-kilobyte") << std::optional<qint64>(1023) << "1023 B";
    QTest::newRow("one-kilobyte") << std::optional<qint64>(1024) << "1.0 KB";
    QTest::newRow("kilobyte-and-a-half") << std::optional<qint64>(1536) << "1.5 KB";
    QTest::newRow("rounds-up-to-1024") << std::optional<qint64>(1048575) << "1024.0 KB";
    QTest::newRow("one-megabyte") << std::optional<qint64>(1048576) << "1.0 MB";
    // 5 megabytes plus 104858 bytes is 5.1000004 MB, just past the tenth, so the expected text
    // does not hang on a rounding tie.
    QTest::newRow("large") << std::optional<qint64>(5LL * 1048576 + 104858) << "5.1 MB";
}

void UploadBoxTest::formatBytes()
{
    QFETCH(std::optional<qint64>, bytes);
    QFETCH(QString, text);
    // The leading colons are needed: inside the class the plain name would find this test method
    // instead of the function under test.
    QCOMPARE(::formatBytes(bytes), text);
}

void UploadBoxTest::mimeTypes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("mime");
    // Wraps the text in an optional, because QFETCH needs the stored type to match the column type
    // exactly.
    const auto type = [](const char *t) { return std::optional<QString>(QString::fromLatin1(t)); };
    QTest::newRow("upper-case") << "Report.PDF" << type("application/pdf");
    QTest::newRow("no-dot") << "notes" << std::optional<QString>();
    // Only what follows the last dot counts. Here that is gz, which has no entry in the table, and
    // the earlier tar is not looked at.
    QTest::newRow("last-extension-only") << "archive.tar.gz" << std::optional<QString>();
    QTest::newRow("mail") << "mail.eml" << type("message/rfc822");
    QTest::newRow("outlook") << "mail.msg" << type("application/vnd.ms-outlook");
    QTest::newRow("jpeg") << "IMG.JPEG" << type("image/jpeg");
    QTest::newRow("heic") << "a.heic" << type("image/heic");
    QTest::newRow("docx") << "cv.docx"
                          << type("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    // A trailing dot leaves an empty extension, which gives no type, just like a name without a
    // dot.
    QTest::newRow("trailing-dot") << "file." << std::optional<QString>();
    // A dot at the very start still begins an extension, so a name that is nothing but .csv gets a
    // type.
    QTest::newRow("dot-only-name") << ".csv" << type("text/csv");
}

void UploadBoxTest::mimeTypes()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, mime);
    QCOMPARE(mimeTypeForName(name), mime);
}

// Checks how records are read from JSON and how a file not yet uploaded is turned into a row. Ids
// keep their JSON type: the text d-7 stays text and the number 3 stays a number.
void UploadBoxTest::documentRecords()
{
    const DocEntry full = DocEntry::fromJson(Json::parse(R"({"id": "d-7", "name": "Ticket.pdf", "sizeBytes": 2048})"));
    QCOMPARE(full.id, Json("d-7"));
    QCOMPARE(full.name, QStringLiteral("Ticket.pdf"));
    QCOMPARE(full.sizeBytes, std::optional<qint64>(2048));
    QVERIFY(!full.pending);
    const DocEntry bare = DocEntry::fromJson(Json::parse(R"({"id": 3, "name": "", "size_bytes": null})"));
    QCOMPARE(bare.id, Json(3));
    // An empty name in the record is replaced by a fallback, so the row still has a title to show.
    QCOMPARE(bare.name, QStringLiteral("Document"));
    QCOMPARE(bare.sizeBytes, std::nullopt);

    const PendingDocument pending(QStringLiteral("scan.png"), "png", QStringLiteral("image/png"));
    const DocEntry row = pending.entry();
    QVERIFY(row.pending);
    // A pending row has no id, so code that handles rows has to test the pending mark before it
    // relies on one.
    QVERIFY(row.id.is_null());
    // The document holds three bytes, yet its row carries no size; the subtitle of such a row is
    // then the pending note alone.
    QCOMPARE(row.sizeBytes, std::nullopt);
    QCOMPARE(row.name, QStringLiteral("scan.png"));
}

// The first two documents share name and type and differ only in their bytes. Removing the second
// must leave the first, so a match by name or type would not be enough.
void UploadBoxTest::removingPendingRemovesThatRowOnly()
{
    std::vector<PendingDocument> pending;
    pending.emplace_back(QStringLiteral("scan.pdf"), "first", QStringLiteral("application/pdf"));
    pending.emplace_back(QStringLiteral("scan.pdf"), "second", QStringLiteral("application/pdf"));
    pending.emplace_back(QStringLiteral("other.txt"), "third", QStringLiteral("text/plain"));
    // The row is taken before the removal, because afterwards index 1 holds the third document.
    const DocEntry secondRow = pending[1].entry();
    QVERIFY(removePendingDocument(pending, secondRow));
    QCOMPARE(pending.size(), size_t(2));
    QCOMPARE(pending[0].bytes(), QByteArray("first"));
    QCOMPARE(pending[1].bytes(), QByteArray("third"));
    // Asking again for a row that is already gone changes nothing and returns false; the same
    // holds below for a saved entry that happens to share a pending file's name.
    QVERIFY(!removePendingDocument(pending, secondRow));
    QVERIFY(!removePendingDocument(pending, saved(1, QStringLiteral("scan.pdf"))));
}

// No handler is registered on the channel here. The box must turn that into one message and become
// idle again, not wait for an answer that never comes.
void UploadBoxTest::pasteWithoutHandler()
{
    UploadBox *box = makeBox();
    box->paste();
    QVERIFY(waitIdle(box));
    QVERIFY(m_added.isEmpty());
    QCOMPARE(m_window->messages(), QStringList({QStringLiteral("Paste is not available on this device.")}));
}

void UploadBoxTest::pasteNothingUsable_data()
{
    QTest::addColumn<Value>("reply");
    QTest::newRow("null-reply") << Value();
    QTest::newRow("empty-list") << Value(engine::ValueList());
    // Three ways an item can be unusable: no bytes entry, bytes given as text, and an item that is
    // no map. Each is skipped, so the whole list counts as empty.
    QTest::newRow("items-without-bytes")
        << Value::list({Value::map({{Value("name"), Value("a.pdf")}}),
                        Value::map({{Value("name"), Value("b.pdf")}, {Value("bytes"), Value("text, not bytes")}}),
                        Value("not a map")});
}

// All these replies end in the same message. The single counted call shows that the box did ask
// the pasteboard, unlike the case without a handler.
void UploadBoxTest::pasteNothingUsable()
{
    QFETCH(Value, reply);
    servePasteboard([reply] { return reply; });
    UploadBox *box = makeBox();
    box->paste();
    QVERIFY(waitIdle(box));
    QCOMPARE(m_pasteCalls, 1);
    QVERIFY(m_added.isEmpty());
    QCOMPARE(m_window->messages(),
             QStringList({QStringLiteral("Nothing to paste — copy a file or image first, then paste.")}));
}

// Four items come in and three files go out. The bare number is dropped without ending the batch,
// while a missing name or one that is not text is replaced by pasted-file. That name has no
// extension, so no MIME type follows from it.
void UploadBoxTest::pasteFiles()
{
    servePasteboard([] {
        return Value::list({fileMap("Report.PDF", "%PDF"), Value(int32_t(5)),
                            Value::map({{Value("bytes"), Value(engine::ByteArray{1, 2})}}),
                            Value::map({{Value("name"), Value(int32_t(9))}, {Value("bytes"), Value(engine::ByteArray{3})}})});
    });
    UploadBox *box = makeBox();
    box->paste();
    QVERIFY(waitIdle(box));
    // The lengths are given explicitly so that the expected arrays hold exactly the raw bytes of
    // the reply.
    QCOMPARE(m_added, QList<Added>({{QStringLiteral("Report.PDF"), "%PDF", QStringLiteral("application/pdf")},
                                    {QStringLiteral("pasted-file"), QByteArray("\x01\x02", 2), std::nullopt},
                                    {QStringLiteral("pasted-file"), QByteArray("\x03", 1), std::nullopt}}));
    QVERIFY(m_window->messages().isEmpty());
}

void UploadBoxTest::pastePngAndConvertedImage()
{
    // The box against the host's own pasteboard plug-in over the clipboard.
    auto *plugin = new host::PasteboardPlugin(&m_owner);
    const engine::MethodChannel channel(QStringLiteral("travel/pasteboard"), *m_messenger);
    channel.setMethodCallHandler([plugin](const engine::MethodCall &call, const engine::MethodResult &result) {
        plugin->handleMethodCall(call, result);
    });
    UploadBox *box = makeBox();

    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(20, 184, 166));
    // The extra text after the PNG data marks this exact copy. Decoding and encoding the image
    // again would lose it, so the comparison below proves that PNG data on the clipboard is passed
    // on byte for byte.
    const QByteArray png = pngOf(image) + "-as-copied";
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    box->paste();
    QVERIFY(waitIdle(box));
    QCOMPARE(m_added, QList<Added>({{QStringLiteral("pasted-image.png"), png, QStringLiteral("image/png")}}));

    m_added.clear();
    auto *other = new QMimeData;
    // Only a decoded image is offered this time and no PNG bytes, so PNG data has to be made from
    // it on the way to the box.
    other->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(other);
    box->paste();
    QVERIFY(waitIdle(box));
    QCOMPARE(m_added.size(), 1);
    QCOMPARE(m_added[0].name, QStringLiteral("pasted-image.png"));
    QCOMPARE(m_added[0].mime, std::optional<QString>(QStringLiteral("image/png")));
    // Compares pixels and not bytes, because an encoder may write the same picture in different
    // ways. The format is converted first, since decoding may give another one than the source
    // image has.
    QCOMPARE(QImage::fromData(m_added[0].bytes, "PNG").convertToFormat(QImage::Format_ARGB32), image);
    QVERIFY(m_window->messages().isEmpty());
}

void UploadBoxTest::pasteKeys_data()
{
    // Modifiers are stored as a plain integer and turned back into Qt::KeyboardModifiers in
    // pasteKeys.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    // The expected number of pastes, 0 or 1, which also tells whether the key press should be
    // accepted.
    QTest::addColumn<int>("pastes");
    QTest::newRow("ctrl-v") << int(Qt::ControlModifier) << false << 1;
    QTest::newRow("cmd-v") << int(Qt::MetaModifier) << false << 1;
    QTest::newRow("v-alone") << int(Qt::NoModifier) << false << 0;
    // Holding the keys down sends repeated presses; without this rule one long press could paste
    // the same files again and again.
    QTest::newRow("held-down-repeat") << int(Qt::ControlModifier) << true << 0;
}

// Sends V to the drop zone with the row's modifiers and checks that a paste starts only for the
// real shortcut.
void UploadBoxTest::pasteKeys()
{
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(int, pastes);
    servePasteboard([] { return Value::list({fileMap("a.txt", "a")}); });
    UploadBox *box = makeBox();
    QVERIFY(QTest::qWaitForWindowExposed(m_window->navigator()));
    auto *zone = box->findChild<QWidget *>(QStringLiteral("uploadZone"));
    // The click gives the zone keyboard focus. It needs an exposed window, hence the wait above.
    QTest::mouseClick(zone, Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(zone->hasFocus());
    // The event is built by hand because the QTest key functions have no way to mark a press as an
    // automatic repeat.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::KeyboardModifiers(modifiers), QStringLiteral("v"), autoRepeat);
    QApplication::sendEvent(zone, &press);
    // A press that does not paste must stay unaccepted, so that Qt can offer it to the parent
    // widgets.
    QCOMPARE(press.isAccepted(), pastes == 1);
    QVERIFY(waitIdle(box));
    QCOMPARE(m_pasteCalls, pastes);
    QCOMPARE(m_added.size(), pastes);
}

// Each add call waits on its own gate, so the test can see that a file is not handed over before
// the previous one is finished.
void UploadBoxTest::dropHandsFilesInOrderOneAtATime()
{
    QTemporaryDir dir;
    QFile onDisk(dir.filePath(QStringLiteral("b.eml")));
    QVERIFY(onDisk.open(QIODevice::WriteOnly));
    onDisk.write("From: a@b");
    // Closing writes out the buffered text; the box reads this file by its path later.
    onDisk.close();

    UploadBox *box = makeBox();
    QList<engine::Completion<bool>> gates;
    QStringList started;
    box->setOnAdd([&](QString name, QByteArray bytes, std::optional<QString> mime) -> QCoro::Task<> {
        started << name;
        // The copy in the list and the one awaited here share their state, so resolving the list's
        // copy resumes this call. It has to be stored before the await, or the test would have
        // nothing to resolve.
        engine::Completion<bool> gate;
        gates.append(gate);
        co_await gate;
        m_added.append({name, bytes, mime});
    });
    // The middle file comes without bytes, so the box must read it from its path. The other two
    // paths need not exist, since their bytes are supplied. In each case only the last part of the
    // path becomes the name.
    m_drops->lastZone()->reportDropped({{QStringLiteral("/x/a.pdf"), QByteArray("%PDF")},
                                        {onDisk.fileName(), std::nullopt},
                                        {QStringLiteral("/x/y/c"), QByteArray("c")}});
    QVERIFY(box->isBusy());
    // The first upload starts within the drop report itself, with no event loop in between, and
    // the other two files wait.
    QCOMPARE(started, QStringList({QStringLiteral("a.pdf")}));
    gates[0].resolve(true);
    QCOMPARE(started, QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.eml")}));
    gates[1].resolve(true);
    // This gate exists only because resolving the second one has already started the third upload.
    gates[2].resolve(true);
    QVERIFY(waitIdle(box));
    QCOMPARE(m_added, QList<Added>({{QStringLiteral("a.pdf"), "%PDF", QStringLiteral("application/pdf")},
                                    {QStringLiteral("b.eml"), "From: a@b", QStringLiteral("message/rfc822")},
                                    {QStringLiteral("c"), "c", std::nullopt}}));
}

// Covers two places where a batch can break: in the owner's add handler and while reading a
// dropped file. Either way earlier files stay added, later ones are never tried, and the box
// becomes idle again.
void UploadBoxTest::batchStopsAtFirstFailure()
{
    UploadBox *box = makeBox();
    box->setOnAdd([this](QString name, QByteArray bytes, std::optional<QString> mime) -> QCoro::Task<> {
        // Records before failing, so the list shows attempts: two entries mean that 2.pdf was
        // tried and 3.pdf was not.
        m_added.append({name, bytes, mime});
        if (name == u"2.pdf")
            throw std::runtime_error("Upload refused (413)");
        // Makes the lambda a coroutine even though it may throw before this point. The exception
        // is therefore kept in the task and comes out when the box awaits it.
        co_return;
    });
    m_drops->lastZone()->reportDropped({{QStringLiteral("/1.pdf"), QByteArray("1")},
                                        {QStringLiteral("/2.pdf"), QByteArray("2")},
                                        {QStringLiteral("/3.pdf"), QByteArray("3")}});
    QVERIFY(waitIdle(box));
    QCOMPARE(m_added.size(), 2);
    QCOMPARE(m_added.last().name, QStringLiteral("2.pdf"));
    QCOMPARE(m_window->messages(), QStringList({QStringLiteral("Upload refused (413)")}));

    // A file that cannot be read stops the batch the same way.
    m_added.clear();
    m_drops->lastZone()->reportDropped({{QStringLiteral("/4.pdf"), QByteArray("4")},
                                        {QStringLiteral("/no/such/file.pdf"), std::nullopt},
                                        {QStringLiteral("/5.pdf"), QByteArray("5")}});
    QVERIFY(waitIdle(box));
    // Only 4.pdf arrived: the second file has neither bytes nor a readable path, and 5.pdf after
    // it was not handed over.
    QCOMPARE(m_added.size(), 1);
    // The first snack bar is still on screen; the second follows it.
    QTRY_COMPARE(m_window->messages().size(), 2);
    // Only the start is compared, because the reason in the brackets comes from the system and its
    // wording can differ.
    QVERIFY(m_window->messages().last().startsWith(u"Could not read file.pdf ("));
    QVERIFY(!box->isBusy());
}

void UploadBoxTest::secondActionIgnoredWhileBusy()
{
    servePasteboard([] { return Value::list({fileMap("p.txt", "p")}); });
    UploadBox *box = makeBox();
    // A row is needed here so that the Remove button exists and can be checked as disabled during
    // the upload.
    box->setDocuments({saved(1, QStringLiteral("a.pdf"))});
    engine::Completion<bool> gate;
    box->setOnAdd([&](QString name, QByteArray bytes, std::optional<QString> mime) -> QCoro::Task<> {
        // Holds the first upload open until the test resolves the gate, which keeps the box busy
        // for all the checks in between.
        co_await gate;
        m_added.append({name, bytes, mime});
    });
    m_drops->lastZone()->reportDropped({{QStringLiteral("/first.pdf"), QByteArray("1")}});
    QVERIFY(box->isBusy());
    const auto *progress = box->findChild<QProgressBar *>(QStringLiteral("uploadProgress"));
    // Visibility is asked relative to the box, so the answer does not depend on whether the window
    // itself is on screen.
    QVERIFY(progress->isVisibleTo(box));
    for (const char *name : {"addFileButton", "pasteButton", "addAnotherButton"})
        QVERIFY2(!box->findChild<QPushButton *>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(!box->findChild<QToolButton *>(QStringLiteral("removeButton"))->isEnabled());

    // A second drop, a paste and a browse while the first action runs: all ignored, silently.
    m_drops->lastZone()->reportDropped({{QStringLiteral("/second.pdf"), QByteArray("2")}});
    box->paste();
    box->browse();
    gate.resolve(true);
    QVERIFY(waitIdle(box));
    // The ignored actions are not queued either: once the first upload ends, nothing else follows.
    QCOMPARE(m_added.size(), 1);
    QCOMPARE(m_added[0].name, QStringLiteral("first.pdf"));
    // The box must refuse before it asks the platform, so neither the pasteboard nor the chooser
    // has seen a request.
    QCOMPARE(m_pasteCalls, 0);
    QCOMPARE(m_chooser->requests(), 0);
    QVERIFY(m_window->messages().isEmpty());
    QVERIFY(!progress->isVisibleTo(box));
    QVERIFY(box->findChild<QPushButton *>(QStringLiteral("pasteButton"))->isEnabled());
}

void UploadBoxTest::browseAddsChosenFiles()
{
    QTemporaryDir dir;
    QStringList paths;
    // The names are deliberately not in alphabetical order, so the check below also shows that
    // files are added in the order chosen.
    for (const char *name : {"z.csv", "a.docx"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file contains its own name, which reveals any mix-up between names and contents.
        // The file object closes at the end of each pass, so the text is on disk before the box
        // reads it.
        file.write(name);
        paths << file.fileName();
    }
    UploadBox *box = makeBox();
    m_chooser->setNextFiles({{QStringLiteral("z.csv"), paths[0]}, {QStringLiteral("a.docx"), paths[1]}});
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("addFileButton")), Qt::LeftButton);
    QVERIFY(waitIdle(box));
    QCOMPARE(m_added, QList<Added>({{QStringLiteral("z.csv"), "z.csv", QStringLiteral("text/csv")},
                                    {QStringLiteral("a.docx"), "a.docx",
                                     QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")}}));

    // Cancelling the chooser ends the action quietly.
    m_added.clear();
    box->browse();
    QVERIFY(waitIdle(box));
    // The counter covers the whole test: one request from the button click and one from the
    // cancelled call.
    QCOMPARE(m_chooser->requests(), 2);
    QVERIFY(m_added.isEmpty());
    QVERIFY(m_window->messages().isEmpty());
}

// Uses a registry with nothing published. The box has to explain this in a message and become
// idle, and the fake chooser of the fixture must stay untouched.
void UploadBoxTest::withoutPlatformServices()
{
    engine::ServiceRegistry none;
    engine::AppContext bare;
    bare.messenger = m_messenger.get();
    bare.services = &none;
    auto *box = m_window->add(new UploadBox(bare));
    box->browse();
    QVERIFY(waitIdle(box));
    QCOMPARE(m_window->messages(), QStringList({QStringLiteral("Choosing files is not available on this device.")}));
    QCOMPARE(m_chooser->requests(), 0);
}

void UploadBoxTest::dragHighlight()
{
    UploadBox *box = makeBox();
    QVERIFY(QTest::qWaitForWindowExposed(m_window->navigator()));
    auto *zone = box->findChild<QWidget *>(QStringLiteral("uploadZone"));
    // Halfway along the top edge, away from the rounded corners, and two pixels down. The outline
    // covers roughly the first 1.4 pixels, so this point lies in the panel fill.
    const QPoint inside(zone->width() / 2, 2);
    const QColor idle = zone->grab().toImage().pixelColor(inside);
    m_drops->lastZone()->reportEntered();
    QVERIFY(box->isDragging());
    const QColor dragging = zone->grab().toImage().pixelColor(inside);
    QVERIFY(idle != dragging);
    m_drops->lastZone()->reportLeft();
    QVERIFY(!box->isDragging());
    m_drops->lastZone()->reportEntered();
    // A drop ends the drag by itself: no leave report follows, yet the highlight must go.
    m_drops->lastZone()->reportDropped({{QStringLiteral("/a.txt"), QByteArray("a")}});
    QVERIFY(!box->isDragging());
    // Lets the dropped file finish before the fixture is taken down.
    QVERIFY(waitIdle(box));
}

void UploadBoxTest::dropZoneLooksAsItsPathsDrawnInPlace_data()
{
    QTest::addColumn<bool>("dragging");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPointF>("offset");
    QTest::addRow("idle") << false << 1.0 << QPointF();
    QTest::addRow("dragging") << true << 1.0 << QPointF();
    QTest::addRow("idle-at-ratio-2") << false << 2.0 << QPointF();
    QTest::addRow("dragging-at-ratio-2") << true << 2.0 << QPointF();
    // A fraction of a pixel spreads the edges over neighbouring pixels differently. A picture of
    // the zone prepared for whole positions would not match here.
    QTest::addRow("idle-between-pixels") << false << 1.0 << QPointF(0.5, 0.25);
    // At one and a half device pixels per unit, edges can fall inside a device pixel, which whole
    // ratios mostly hide.
    QTest::addRow("dragging-at-ratio-1.5") << true << 1.5 << QPointF();
}

// The zone keeps the look of its rounded panel and outline drawn in place, over any background:
// at the size, state and pixel ratio of each paint, also after another zone look was painted.
void UploadBoxTest::dropZoneLooksAsItsPathsDrawnInPlace()
{
    QFETCH(bool, dragging);
    QFETCH(qreal, ratio);
    QFETCH(QPointF, offset);
    UploadBox *box = makeBox();
    QVERIFY(QTest::qWaitForWindowExposed(m_window->navigator()));
    auto *zone = box->findChild<QWidget *>(QStringLiteral("uploadZone"));
    // Makes a background two units wider and higher than the zone, so that shifted painting still
    // fits and stray pixels beyond the zone show up. A zone of 100 by 50 at ratio 1.5 gives 153 by
    // 78 device pixels.
    const auto canvas = [&](const QColor &background, qreal canvasRatio) {
        QImage image((QSizeF(zone->size() + QSize(2, 2)) * canvasRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(canvasRatio);
        image.fill(background);
        return image;
    };
    const auto painted = [&](const QColor &background, qreal canvasRatio, const QPointF &at) {
        QImage image = canvas(background, canvasRatio);
        QPainter painter(&image);
        painter.translate(at);
        // Empty flags leave out the window background and the child widgets. Only the zone's own
        // painting lands on the image, which is all the reference below draws.
        zone->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    // Draws the reference directly with paths, at the row's ratio and offset. It follows the order
    // panel, then outline: both are translucent, so swapping them would change the colour where
    // they overlap.
    const auto drawnInPlace = [&](const QColor &background) {
        QImage image = canvas(background, ratio);
        QPainter painter(&image);
        painter.translate(offset);
        // Set after the shift, so the clip moves with the zone and cuts off the same edges as
        // widget painting does.
        painter.setClipRegion(QRegion(zone->rect()));
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal border = 1.4;
        QPainterPath path;
        // A pen is centred on its path, so the path is moved in by half the border, 0.7 units, to
        // keep the whole stroke within the zone.
        path.addRoundedRect(QRectF(zone->rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);
        QColor panel = QColor::fromRgba(dragging ? theme::primary : theme::border);
        panel.setAlphaF(dragging ? 0.08f : 0.35f);
        QColor outline = QColor::fromRgba(dragging ? theme::primary : theme::muted);
        outline.setAlphaF(0.6f);
        painter.fillPath(path, panel);
        painter.setPen(QPen(outline, border));
        painter.drawPath(path);
        return image;
    };
    // Three backgrounds show whether the zone is really blended. An opaque or pre-mixed picture
    // might pass on the card colour but not on the strong blue, and the transparent one exposes
    // the alpha values themselves.
    const QList<QColor> backgrounds{QColor::fromRgba(theme::card), QColor(Qt::transparent), QColor(30, 90, 200)};
    // Changes the state through the drop target, as a real drag would, and checks that the box
    // followed. Reporting a leave while idle keeps it idle.
    const auto setDragging = [&](bool on) {
        if (on)
            m_drops->lastZone()->reportEntered();
        else
            m_drops->lastZone()->reportLeft();
        QCOMPARE(box->isDragging(), on);
    };

    // Every other look is painted first: this state at another size, the other state, and this
    // state at another pixel ratio.
    QPixmapCache::clear();
    setDragging(dragging);
    painted(backgrounds.first(), ratio, offset);
    box->setFixedWidth(box->width() - 37);
    // The layout passes the new width on to the zone later, so the test waits; painting too early
    // would still use the old size.
    QTRY_COMPARE(zone->width(), box->width());
    setDragging(!dragging);
    painted(backgrounds.first(), ratio, offset);
    setDragging(dragging);
    painted(backgrounds.first(), 1.0, QPointF());
    for (const QColor &background : backgrounds)
        QCOMPARE(painted(background, ratio, offset), drawnInPlace(background));
}

void UploadBoxTest::rows()
{
    UploadBox *box = makeBox();
    // With no documents there is nothing to add another one to, so this button stays hidden until
    // the first row appears.
    QVERIFY(!box->findChild<QPushButton *>(QStringLiteral("addAnotherButton"))->isVisibleTo(box));
    box->setOnOpen([](DocEntry) -> QCoro::Task<> { co_return; });
    box->setOnMove([](DocEntry, QString) -> QCoro::Task<> { co_return; });
    // The Move button needs both a handler and at least one target, so both are set before the
    // rows are checked.
    box->setMoveTargets({{QStringLiteral("Trip documents"), QStringLiteral("trip")}});
    const PendingDocument pending(QStringLiteral("new scan.pdf"), "x", QStringLiteral("application/pdf"));
    box->setDocuments({saved(1, QStringLiteral("ticket.pdf"), 2048), saved(2, QStringLiteral("no-size.txt")),
                       pending.entry()});

    const QList<QWidget *> rows = box->findChildren<QWidget *>(QStringLiteral("documentRow"));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(texts(rows, "documentTitle"),
             QStringList({QStringLiteral("ticket.pdf"), QStringLiteral("no-size.txt"), QStringLiteral("new scan.pdf")}));
    // 2048 bytes become 2.0 KB. An unknown size leaves the subtitle empty, and the pending row
    // shows its note in place of a size.
    QCOMPARE(texts(rows, "documentSubtitle"),
             QStringList({QStringLiteral("2.0 KB"), QString(), QStringLiteral("Will upload on save")}));
    // Saved rows: Open, Move and Remove; the pending row: Remove only.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(rows[i]->findChild<QToolButton *>(QStringLiteral("openButton")));
        QVERIFY(rows[i]->findChild<QToolButton *>(QStringLiteral("moveButton")));
    }
    QVERIFY(!rows[2]->findChild<QToolButton *>(QStringLiteral("openButton")));
    QVERIFY(!rows[2]->findChild<QToolButton *>(QStringLiteral("moveButton")));
    for (QWidget *row : rows)
        QCOMPARE(row->findChild<QToolButton *>(QStringLiteral("removeButton"))->toolTip(), QStringLiteral("Remove"));
    QVERIFY(box->findChild<QPushButton *>(QStringLiteral("addAnotherButton"))->isVisibleTo(box));

    // A pending file with a size still shows only the pending note and the size.
    DocEntry pendingWithSize = pending.entry();
    // 1536 bytes are one and a half kilobytes, so the size follows the note after a middle dot.
    pendingWithSize.sizeBytes = 1536;
    box->setDocuments({pendingWithSize});
    QCOMPARE(texts(box->findChildren<QWidget *>(QStringLiteral("documentRow")), "documentSubtitle"),
             QStringList({QStringLiteral("Will upload on save · 1.5 KB")}));
}

// Runs open, move and remove one after the other and records what each handler receives. Waiting
// for idle between them matters, because the box ignores an action started while another runs.
void UploadBoxTest::rowActions()
{
    UploadBox *box = makeBox();
    QList<QPair<QString, QString>> calls;
    box->setOnOpen([&](DocEntry e) -> QCoro::Task<> {
        calls.append({QStringLiteral("open"), e.name});
        co_return;
    });
    box->setOnRemove([&](DocEntry e) -> QCoro::Task<> {
        calls.append({QStringLiteral("remove"), e.name});
        // With no co_return this lambda is a plain function, so it throws during the call itself,
        // before any task exists. The box must report that the same way as a failure inside a
        // task.
        throw std::runtime_error("Not allowed");
    });
    box->setOnMove([&](DocEntry e, QString target) -> QCoro::Task<> {
        calls.append({QStringLiteral("move"), e.name + u"→" + target});
        co_return;
    });
    // Each target is a label and a key: the label goes into the menu text, the key is what the
    // move handler gets.
    box->setMoveTargets({{QStringLiteral("Trip documents"), QStringLiteral("trip")},
                         {QStringLiteral("Flight BA 245"), QStringLiteral("travel:3")}});
    box->setDocuments({saved(1, QStringLiteral("a.pdf")), saved(2, QStringLiteral("b.pdf"))});
    QList<QWidget *> rows = box->findChildren<QWidget *>(QStringLiteral("documentRow"));

    QTest::mouseClick(rows[1]->findChild<QToolButton *>(QStringLiteral("openButton")), Qt::LeftButton);
    QVERIFY(waitIdle(box));
    const QList<QAction *> entries = menuEntries(rows[0]->findChild<QToolButton *>(QStringLiteral("moveButton")));
    QStringList labels;
    for (QAction *action : entries)
        labels << action->text();
    QCOMPARE(labels, QStringList({QStringLiteral("Move to Trip documents"), QStringLiteral("Move to Flight BA 245")}));
    // The second entry is the flight, so the handler should receive travel:3 for the file of the
    // first row.
    entries.at(1)->trigger();
    QVERIFY(waitIdle(box));
    QTest::mouseClick(rows[0]->findChild<QToolButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
    QVERIFY(waitIdle(box));
    QCOMPARE(calls, (QList<QPair<QString, QString>>{{QStringLiteral("open"), QStringLiteral("b.pdf")},
                                                     {QStringLiteral("move"), QStringLiteral("a.pdf→travel:3")},
                                                     {QStringLiteral("remove"), QStringLiteral("a.pdf")}}));
    QCOMPARE(m_window->messages(), QStringList({QStringLiteral("Not allowed")}));
}

// A move handler with an empty target list must not produce a button whose menu would have no
// entries. Open is absent for lack of a handler, and Remove is still there.
void UploadBoxTest::moveMenuNeedsTargets()
{
    UploadBox *box = makeBox();
    box->setOnMove([](DocEntry, QString) -> QCoro::Task<> { co_return; });
    box->setMoveTargets({});
    box->setDocuments({saved(1, QStringLiteral("a.pdf"))});
    QVERIFY(!box->findChild<QToolButton *>(QStringLiteral("moveButton")));
    QVERIFY(!box->findChild<QToolButton *>(QStringLiteral("openButton")));
    QVERIFY(box->findChild<QToolButton *>(QStringLiteral("removeButton")));
}

// A box shown again for another entry takes its handlers and targets while its rows already
// show files: each row then has exactly the buttons and Move entries a row made now would have,
// and its presses reach the handlers the box holds at the time.
void UploadBoxTest::rowsFollowHandlersAndTargetsSetAfterTheFiles()
{
    UploadBox *box = makeBox();
    QStringList calls;
    // The tag becomes part of each recorded call, which shows whether a press reached the handler
    // set first or one set later.
    const auto openWith = [&calls](QString tag) {
        return [&calls, tag](DocEntry e) -> QCoro::Task<> {
            calls.append(tag + u' ' + e.name);
            co_return;
        };
    };
    const auto moveWith = [&calls](QString tag) {
        return [&calls, tag](DocEntry e, QString target) -> QCoro::Task<> {
            calls.append(tag + u' ' + e.name + u"→" + target);
            co_return;
        };
    };
    // Looks the rows up afresh on every use, so the checks hold whether a setter changes the rows
    // or replaces them.
    const auto rows = [box] { return box->findChildren<QWidget *>(QStringLiteral("documentRow")); };
    // Gives each menu entry as label and key, such as Move to Casa=stay:1, and an empty list for a
    // row without a Move button.
    const auto entries = [](QWidget *row) {
        QStringList labels;
        auto *move = row->findChild<QToolButton *>(QStringLiteral("moveButton"));
        for (QAction *action : move ? menuEntries(move) : QList<QAction *>())
            labels << action->text() + u'=' + action->data().toString();
        return labels;
    };
    // Counts the rows that have the button, so both a missing button and a leftover extra row
    // would change the number.
    const auto count = [&rows](const char *button) {
        int found = 0;
        for (QWidget *row : rows())
            found += row->findChild<QToolButton *>(QLatin1String(button)) ? 1 : 0;
        return found;
    };

    box->setOnOpen(openWith(QStringLiteral("first")));
    box->setOnMove(moveWith(QStringLiteral("first")));
    box->setMoveTargets({{QStringLiteral("General"), QStringLiteral("trip")}, {QStringLiteral("Casa"), QStringLiteral("stay:1")}});
    box->setDocuments({saved(1, QStringLiteral("a.pdf")), saved(2, QStringLiteral("b.pdf"))});
    QCOMPARE(rows().size(), 2);

    // Other targets, as the next section has: every row's menu is that section's.
    box->setOnOpen(openWith(QStringLiteral("second")));
    box->setMoveTargets({{QStringLiteral("General"), QStringLiteral("trip")}, {QStringLiteral("Quinta"), QStringLiteral("stay:2")},
                         {QStringLiteral("Casa"), QStringLiteral("stay:1")}});
    box->setOnMove(moveWith(QStringLiteral("second")));
    const QStringList expected{u"Move to General=trip"_qs, u"Move to Quinta=stay:2"_qs, u"Move to Casa=stay:1"_qs};
    for (QWidget *row : rows())
        QCOMPARE(entries(row), expected);
    QCOMPARE(count("openButton"), 2);
    QTest::mouseClick(rows().at(1)->findChild<QToolButton *>(QStringLiteral("openButton")), Qt::LeftButton);
    QVERIFY(waitIdle(box));
    // Entry 1 is now Quinta, where the earlier list had Casa, so an outdated menu would report
    // stay:1 instead of stay:2.
    menuEntries(rows().at(0)->findChild<QToolButton *>(QStringLiteral("moveButton"))).at(1)->trigger();
    QVERIFY(waitIdle(box));
    QCOMPARE(calls, (QStringList{u"second b.pdf"_qs, u"second a.pdf→stay:2"_qs}));

    // Fewer targets, then none: the menus shrink, then the Move buttons go.
    box->setMoveTargets({{QStringLiteral("Casa"), QStringLiteral("stay:1")}});
    for (QWidget *row : rows())
        QCOMPARE(entries(row), QStringList{u"Move to Casa=stay:1"_qs});
    box->setMoveTargets({});
    QCOMPARE(count("moveButton"), 0);
    // Without handlers the buttons go; with them again they come back, with the targets of now.
    box->setMoveTargets({{QStringLiteral("Quinta"), QStringLiteral("stay:2")}});
    QCOMPARE(count("moveButton"), 2);
    // An empty function takes the handler away. The targets are kept, which is why the Move
    // buttons can return below without setting them again.
    box->setOnMove({});
    box->setOnOpen({});
    QCOMPARE(count("moveButton"), 0);
    QCOMPARE(count("openButton"), 0);
    box->setOnOpen(openWith(QStringLiteral("third")));
    box->setOnMove(moveWith(QStringLiteral("third")));
    QCOMPARE(count("openButton"), 2);
    for (QWidget *row : rows())
        QCOMPARE(entries(row), QStringList{u"Move to Quinta=stay:2"_qs});
    // None of these changes may lose, double or reorder the files themselves.
    QCOMPARE(texts(rows(), "documentTitle"), (QStringList{u"a.pdf"_qs, u"b.pdf"_qs}));
}

// Uses the section in place of the box and checks that handlers and documents reach the upload box
// inside it, including an open handler set after the rows are there.
void UploadBoxTest::documentsSectionPassesOn()
{
    auto *section = m_window->add(new DocumentsSection(m_context));
    section->setOnAdd([this](QString name, QByteArray bytes, std::optional<QString> mime) -> QCoro::Task<> {
        m_added.append({name, bytes, mime});
        co_return;
    });
    section->setOnRemove([](DocEntry) -> QCoro::Task<> { co_return; });
    section->setDocuments({saved(1, QStringLiteral("a.pdf"))});
    QVERIFY(!section->findChild<QToolButton *>(QStringLiteral("openButton")));
    section->setOnOpen([](DocEntry) -> QCoro::Task<> { co_return; });
    QVERIFY(section->findChild<QToolButton *>(QStringLiteral("openButton")));
    QVERIFY(!section->findChild<QToolButton *>(QStringLiteral("moveButton")));
    // The section's own upload box registered the latest drop zone, so this drop lands in it.
    m_drops->lastZone()->reportDropped({{QStringLiteral("/d/voucher.pdf"), QByteArray("v")}});
    QVERIFY(waitIdle(section->uploadBox()));
    QCOMPARE(m_added, QList<Added>({{QStringLiteral("voucher.pdf"), "v", QStringLiteral("application/pdf")}}));
}

// Spaces, brackets, accented letters and slashes each become one underscore, while letters, digits
// and dots stay. So the space and the bracket in the first name give two underscores in a row
// after file.
void UploadBoxTest::openDocumentWritesSafeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("blanks-and-brackets") << "my file (1).pdf" << "my_file__1_.pdf";
    QTest::newRow("accents") << "Résumé.pdf" << "R_sum_.pdf";
    // With the slashes replaced, the dots are only part of a single file name and no longer lead
    // to another folder.
    QTest::newRow("climbing-path") << "../../etc/passwd" << ".._.._etc_passwd";
    // A name of one or two dots means a folder and an empty one means nothing, so a fixed name is
    // used for all three.
    QTest::newRow("dot-dot") << ".." << "document";
    QTest::newRow("dot") << "." << "document";
    QTest::newRow("empty") << "" << "document";
}

void UploadBoxTest::openDocumentWritesSafeName()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    // The wrapper returns a bool only because the helper waits for a value, while opening a
    // document gives none. The lambda and its captured references live until the end of this
    // statement, which covers the whole wait.
    enginetest::valueOf<bool>([&]() -> QCoro::Task<bool> {
        co_await openDocumentBytes(*m_services, name, []() -> QCoro::Task<QByteArray> { co_return QByteArray("bytes"); });
        co_return true;
    }());
    QCOMPARE(m_tempFiles->files().keys(), QStringList({written}));
    QCOMPARE(m_tempFiles->files().value(written), QByteArray("bytes"));
    // The opener must get the path under which the file was stored, not the document's original
    // name.
    QCOMPARE(m_opener->opened(), QStringList({u"/private-tmp/" + written}));
}

void UploadBoxTest::openDocumentFailures()
{
    // Turns each outcome into text, with a prefix that tells a DocumentOpenError from any other
    // exception. The specific catch stands first because the clauses are tried in order.
    const auto open = [this](std::function<QCoro::Task<QByteArray>()> fetch) -> QString {
        try {
            enginetest::valueOf<bool>([&]() -> QCoro::Task<bool> {
                co_await openDocumentBytes(*m_services, QStringLiteral("my file (1).pdf"), fetch);
                co_return true;
            }());
        } catch (const DocumentOpenError &e) {
            return u"open: " + QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            return u"other: " + QString::fromUtf8(e.what());
        }
        return QStringLiteral("opened");
    };
    const auto bytes = []() -> QCoro::Task<QByteArray> { co_return QByteArray("x"); };

    // The failing download passes on unchanged, and nothing is written.
    QCOMPARE(open([]() -> QCoro::Task<QByteArray> {
                 throw std::runtime_error("Photo load failed (404)");
                 // Not reached, but it makes the lambda a coroutine, so the exception travels
                 // inside the task as with a real download.
                 co_return QByteArray();
             }),
             QStringLiteral("other: Photo load failed (404)"));
    QVERIFY(m_tempFiles->files().isEmpty());

    m_opener->setFailure(QStringLiteral("there are some errors when open /private-tmp/my_file__1_.pdf"));
    // The file was stored before the opener failed. The message names the document as the user
    // knows it, and the cleaned name appears only in the opener's own reason.
    QCOMPARE(open(bytes),
             QStringLiteral("open: Could not open my file (1).pdf (there are some errors when open "
                            "/private-tmp/my_file__1_.pdf)"));
    // The temporary file stays.
    QVERIFY(m_tempFiles->files().contains(QStringLiteral("my_file__1_.pdf")));

    // The opener is still set to fail as well. Seeing the storage error shows that writing comes
    // first and that a failed write ends the attempt before anything is opened.
    m_tempFiles->setFailure(QStringLiteral("No space left on device"));
    QCOMPARE(open(bytes), QStringLiteral("open: Could not open my file (1).pdf (No space left on device)"));
}

// Creates the QApplication that the widgets need and runs the slots. The class is declared in a
// source file, so the generated moc code has to be included after it.
QTEST_MAIN(UploadBoxTest)
#include "tst_uploadbox.moc"
