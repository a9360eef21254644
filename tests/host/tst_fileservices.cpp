// The platform's file services: the private temporary files that documents are opened from,
// the file chooser and the drop target.

#include "platform/services/droptargetplugin.h"
#include "platform/services/filepickerplugin.h"
#include "platform/services/privatetempfilesplugin.h"
#include "tests/engine/enginetest.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Gives the permission bits of a path, including set-id and sticky bits, or -1 when it cannot be
// read. lstat does not follow links, so a link at the path would report its own mode and not its
// target's. As -1 never equals 0700, a missing folder fails the comparison.
int modeOf(const QString &path)
{
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}
} // namespace

// Runs the services on real files and widgets. The tests that write use a QTemporaryDir of their
// own, removed with its contents when the slot ends, and give the plugin a folder inside it. The
// chooser tests act as the user on the open dialog, and the drop test sends drag events straight
// to a widget. Widgets need a QApplication, which QTEST_MAIN creates.
class FileServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesIntoPrivateFolder();
    void replacesExistingFile();
    void refusesNamesWithFolderParts_data();
    void refusesNamesWithFolderParts();
    void refusesFolderThatIsALink();
    void defaultFolderIsPerUser();
    void chooserGivesChosenFiles();
    void chooserCancelled();
    void dropTargetReportsLocalFiles();
};

void FileServicesTest::writesIntoPrivateFolder()
{
    QTemporaryDir base;
    // QTemporaryDir creates only the base, so the plugin has to create this folder itself.
    const QString folder = base.filePath(QStringLiteral("private"));
    platform::PrivateTempFilesPlugin files(folder);
    const platform::TempFileResult result = files.writeFile(QStringLiteral("my_file__1_.pdf"), "%PDF");
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.path, QString(folder + u"/my_file__1_.pdf"));
    QCOMPARE(modeOf(folder), 0700);
    QFile written(result.path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("%PDF"));
}

void FileServicesTest::replacesExistingFile()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("private"));
    QVERIFY(QDir().mkpath(folder));
    // Owner rwx plus other r-x is 0705, so the folder starts out readable by other users.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther));
    platform::PrivateTempFilesPlugin files(folder);
    // The first text is the longer one on purpose: writing over it without truncating would leave
    // "secondversion, longer".
    QVERIFY(files.writeFile(QStringLiteral("a.txt"), "first version, longer").ok());
    const platform::TempFileResult second = files.writeFile(QStringLiteral("a.txt"), "second");
    QVERIFY(second.ok());
    QFile written(second.path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("second"));
    // A folder of ours that others could read is closed again.
    QCOMPARE(modeOf(folder), 0700);
}

void FileServicesTest::refusesNamesWithFolderParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot-dot") << "..";
    QTest::newRow("climbs-out") << "../escape.txt";
    QTest::newRow("absolute") << "/etc/passwd";
}

void FileServicesTest::refusesNamesWithFolderParts()
{
    QFETCH(QString, name);
    QTemporaryDir base;
    platform::PrivateTempFilesPlugin files(base.filePath(QStringLiteral("private")));
    const platform::TempFileResult result = files.writeFile(name, "x");
    QVERIFY(!result.ok());
    // From the private folder, "../escape.txt" leads to escape.txt in the base, so the refusal
    // must also have left nothing there.
    QVERIFY(!QFile::exists(base.filePath(QStringLiteral("escape.txt"))));
}

void FileServicesTest::refusesFolderThatIsALink()
{
    // Someone else may have put a link where the private folder should be.
    QTemporaryDir base;
    const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString folder = base.filePath(QStringLiteral("private"));
    QVERIFY(QFile::link(elsewhere, folder));
    platform::PrivateTempFilesPlugin files(folder);
    // A check that follows links would take this for an existing folder and write into its target.
    // Hence both the failure and the empty target are tested.
    QVERIFY(!files.writeFile(QStringLiteral("a.txt"), "x").ok());
    QVERIFY(QDir(elsewhere).isEmpty());
}

void FileServicesTest::defaultFolderIsPerUser()
{
    platform::PrivateTempFilesPlugin files;
    // The user id in the name keeps two users of one temporary directory apart. Only the end is
    // compared, as the part before it depends on the environment.
    QVERIFY(files.folder().endsWith(QStringLiteral("/roamwell-%1").arg(::getuid())));
}

namespace {
// Finds the chooser among the application's top-level widgets, because the tests get no pointer to
// it from chooseFiles. A dialog is a window of its own even with a parent, so it is found in both
// chooser tests. Hidden dialogs are skipped, and null means that none is open.
QFileDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}
} // namespace

void FileServicesTest::chooserGivesChosenFiles()
{
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : {"b.pdf", "a b.txt"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        paths << file.fileName();
    }
    QWidget window;
    window.show();
    platform::FilePickerPlugin picker;
    enginetest::Outcome<QList<platform::ChosenFile>> outcome;
    QEventLoop loop;
    // The outcome and the loop are passed by pointer, so both are declared in this slot and must
    // outlive the operation.
    enginetest::collect<QList<platform::ChosenFile>>(picker.chooseFiles(&window), &outcome, &loop);
    QFileDialog *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    // The chooser does not block: the test's own code runs while it is open.
    QVERIFY(!outcome.finished);
    // Emitting the signal stands in for the user's choice. The result may arrive later, so
    // QTRY_VERIFY keeps processing events while it waits.
    Q_EMIT dialog->filesSelected(paths);
    QTRY_VERIFY(outcome.finished);
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.value->size(), 2);
    // The second file shows that the order is kept and that a space in a name survives; name is
    // the bare file name and path the full one.
    QCOMPARE(outcome.value->at(1).name, QStringLiteral("a b.txt"));
    QCOMPARE(outcome.value->at(1).path, paths[1]);
}

void FileServicesTest::chooserCancelled()
{
    platform::FilePickerPlugin picker;
    enginetest::Outcome<QList<platform::ChosenFile>> outcome;
    QEventLoop loop;
    enginetest::collect<QList<platform::ChosenFile>>(picker.chooseFiles(nullptr), &outcome, &loop);
    QFileDialog *dialog = openDialog();
    QVERIFY(dialog);
    dialog->reject();
    QTRY_VERIFY(outcome.finished);
    // Cancelling gives an empty list, not a missing value. The value is tested first because an
    // empty optional must not be dereferenced.
    QVERIFY(outcome.value && outcome.value->isEmpty());
}

void FileServicesTest::dropTargetReportsLocalFiles()
{
    QWidget region;
    platform::DropTargetPlugin target;
    platform::DropZone *zone = target.attach(&region);
    // Widgets refuse drops by default, so attach has to switch them on before drag events can
    // reach the region.
    QVERIFY(region.acceptDrops());
    QSignalSpy entered(zone, &platform::DropZone::entered);
    QSignalSpy left(zone, &platform::DropZone::left);
    QList<platform::DroppedFile> dropped;
    connect(zone, &platform::DropZone::dropped, this, [&](const QList<platform::DroppedFile> &files) { dropped = files; });

    // Text alone carries no URLs, so this drag must not count as entering.
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    QDragEnterEvent textDrag(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&region, &textDrag);
    QCOMPARE(entered.size(), 0);

    QMimeData files;
    // One web address among local files does not turn the drag away. It is left out at the drop,
    // so three URLs become two files in their original order.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/a/b.pdf")), QUrl(QStringLiteral("https://x.example/c.pdf")),
                   QUrl::fromLocalFile(QStringLiteral("/home/a/c d.eml"))});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&region, &enter);
    QCOMPARE(entered.size(), 1);
    QVERIFY(enter.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&region, &leave);
    QCOMPARE(left.size(), 1);
    // The leave ended the first drag, so a new enter comes before the drop, as in a real one.
    QDragEnterEvent again(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&region, &again);
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&region, &drop);
    QCOMPARE(dropped.size(), 2);
    QCOMPARE(dropped[0].path, QStringLiteral("/home/a/b.pdf"));
    QCOMPARE(dropped[1].path, QStringLiteral("/home/a/c d.eml"));
    // A file known by its path is reported without its content.
    QVERIFY(!dropped[0].bytes);
}

QTEST_MAIN(FileServicesTest)
#include "tst_fileservices.moc"
