/*
 * Starts the built program as a child process and judges it by its merged output, its exit code
 * and whether it is still running. Before a test function or data row runs, init() makes a fresh
 * temporary home, and environment() points the child at it. The tests then wait for the root to
 * appear and kill the program, let it end by itself through runToFirstFrame(), or start a copy
 * beside a missing or unusable library. Since the output is matched as text, the program's
 * messages and these tests have to change together.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real Roamwell program: it loads libApp.so and shows its root, and without a usable
// libApp.so it ends with a clear message and a failure status instead of crashing.
class RoamwellProcessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void startsAndShowsTheRoot();
    void exitsAfterTheFirstFrameWhenAsked();
    void firstFrameLoadsOnlyWhatItNeeds_data();
    void firstFrameLoadsOnlyWhatItNeeds();
    void unusableAppLibrary_data();
    void unusableAppLibrary();

private:
    QProcessEnvironment environment() const;
    void runToFirstFrame(QProcessEnvironment env, QByteArray &output);
    // Held by pointer so that init() can replace it; replacing it deletes the previous folder with
    // whatever the program left there.
    std::unique_ptr<QTemporaryDir> m_home;
};

void RoamwellProcessTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

QProcessEnvironment RoamwellProcessTest::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program show its window on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keep the program's settings out of the real home.
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    // Inherited rules could switch off the log messages that the tests search for.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

void RoamwellProcessTest::startsAndShowsTheRoot()
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(BINARY_DIR "/bin/Roamwell"), {});
    QVERIFY(process.waitForStarted());

    QByteArray output;
    QSignalSpy readable(&process, &QProcess::readyReadStandardOutput);
    // Output is gathered piece by piece because a message may be split between two reads. The loop
    // ends when the text is seen, when the program stops, or after 20 seconds without new output.
    while (!output.contains("UI root widget shown")) {
        if (process.state() != QProcess::Running || !readable.wait(20000))
            break;
        output += process.readAllStandardOutput();
    }
    // Collects what is left after an early break, such as the last words of a program that ended,
    // so that the failure message shows them.
    output += process.readAllStandardOutput();
    QVERIFY2(output.contains("UI library loaded from " "\"" BINARY_DIR "/bin/libApp.so\""), output.constData());
    QVERIFY2(output.contains("UI root widget shown"), output.constData());
    // Without the first-frame variable the program must stay up after showing its root.
    QCOMPARE(process.state(), QProcess::Running);
    // It would not end by itself here. Waiting afterwards lets the process be gone before the
    // QProcess is destroyed.
    process.kill();
    process.waitForFinished();
}

// Runs the program with the first-frame exit; the test fails unless it shows its root and
// ends with 0 by itself.
void RoamwellProcessTest::runToFirstFrame(QProcessEnvironment env, QByteArray &output)
{
    QProcess process;
    env.insert(QStringLiteral("ROAMWELL_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(BINARY_DIR "/bin/Roamwell"), {});
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForFinished(30000));
    output = process.readAll();
    // An exit code has a meaning only after a normal exit, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The loader's trace can make the output very long, so a failure prints just the last 4000
    // bytes.
    QVERIFY2(process.exitCode() == 0, output.right(4000).constData());
    QVERIFY2(output.contains("UI root widget shown"), output.right(4000).constData());
}

void RoamwellProcessTest::exitsAfterTheFirstFrameWhenAsked()
{
    QByteArray output;
    runToFirstFrame(environment(), output);
}

void RoamwellProcessTest::firstFrameLoadsOnlyWhatItNeeds_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<bool>("loaded");
    // The two rows that expect true also show that the trace really lists libraries; without them
    // the rows expecting false could pass on an empty trace.
    QTest::newRow("widgets") << QByteArray("libQt6Widgets.so") << true;
    QTest::newRow("ui-library") << QByteArray("libApp.so") << true;
    // Loaded on the first request for a fix.
    QTest::newRow("positioning") << QByteArray("libQt6Positioning.so") << false;
    QTest::newRow("positioning-module") << QByteArray("libRoamwellPositioning.so") << false;
    // Loaded with the first request to a server.
    QTest::newRow("tls") << QByteArray("libssl.so") << false;
    QTest::newRow("crypto") << QByteArray("libcrypto.so") << false;
}

void RoamwellProcessTest::firstFrameLoadsOnlyWhatItNeeds()
{
    QFETCH(QByteArray, library);
    QFETCH(bool, loaded);

    QProcessEnvironment env = environment();
    // The dynamic loader names every library it opens.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    QByteArray output;
    runToFirstFrame(env, output);
    // A failed check inside runToFirstFrame() returns from that function alone, so the failure has
    // to be noticed here before the output is used.
    if (QTest::currentTestFailed())
        return;
    // The slash asks for a file path, so a bare library name in the trace does not count. A
    // version number after ".so" still matches.
    const QByteArray path = QByteArray("/").append(library);
    QCOMPARE(output.contains(path), loaded);
}

void RoamwellProcessTest::unusableAppLibrary_data()
{
    QTest::addColumn<QByteArray>("libraryContent");
    QTest::addColumn<QString>("expected");
    // Empty content means that no library file is written at all.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("the UI library libApp.so was not found");
    // The literal is split after \x7f because the E that follows is a hexadecimal digit and would
    // become part of the escape.
    QTest::newRow("broken") << QByteArray("\x7f" "ELF but truncated") << QStringLiteral("could not be loaded");
    // "engine" is a marker, not file content: the test copies a real library that can be loaded
    // but is not the UI library.
    QTest::newRow("without-entry-point") << QByteArray("engine") << QStringLiteral("has no entry point");
}

void RoamwellProcessTest::unusableAppLibrary()
{
    QFETCH(QByteArray, libraryContent);
    QFETCH(QString, expected);

    // A copy of the program in a folder of its own, where the loader finds no good library.
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QString program = prefix.filePath(QStringLiteral("bin/Roamwell"));
    // QFile::copy keeps the permissions, so the copy can be executed.
    QVERIFY(QFile::copy(QStringLiteral(BINARY_DIR "/bin/Roamwell"), program));
    const QString library = prefix.filePath(QStringLiteral("bin/libApp.so"));
    if (libraryContent == "engine") {
        QVERIFY(QFile::copy(QStringLiteral(BINARY_DIR "/bin/libengine.so"), library));
    } else if (!libraryContent.isEmpty()) {
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(libraryContent);
    }

    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForFinished(30000));
    const QString output = QString::fromUtf8(process.readAll());
    // A normal exit with a non-zero code is the wanted failure; a crash would fail on this line.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    QVERIFY2(output.contains(QLatin1String("Roamwell cannot start: ")), qPrintable(output));
    QVERIFY2(output.contains(expected), qPrintable(output));
}

QTEST_GUILESS_MAIN(RoamwellProcessTest)
#include "tst_roamwellprocess.moc"
