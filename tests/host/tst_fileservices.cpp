// The private temporary files that documents are opened from.

#include "platform/services/privatetempfilesplugin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
int modeOf(const QString &path)
{
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}
} // namespace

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
};

void FileServicesTest::writesIntoPrivateFolder()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("private"));
    platform::PrivateTempFilesPlugin files(folder);
    const platform::TempFileResult result = files.writeFile(QStringLiteral("my_file__1_.pdf"), "%PDF");
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.path, folder + u"/my_file__1_.pdf");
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
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther));
    platform::PrivateTempFilesPlugin files(folder);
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
    QVERIFY(!files.writeFile(QStringLiteral("a.txt"), "x").ok());
    QVERIFY(QDir(elsewhere).isEmpty());
}

void FileServicesTest::defaultFolderIsPerUser()
{
    platform::PrivateTempFilesPlugin files;
    QVERIFY(files.folder().endsWith(u"/roamwell-" + QString::number(::getuid())));
}

QTEST_GUILESS_MAIN(FileServicesTest)
#include "tst_fileservices.moc"
