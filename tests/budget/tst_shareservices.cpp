// The desktop share services: the share dialog's actions and the outcomes it reports, the PDF
// share over the private temporary folder, and the PDF text layout.

#include "app/core/testing/taskresult.h"
#include "platform/services/pdfshareplugin.h"
#include "platform/services/pdftextwriter.h"
#include "platform/services/privatetempfilesplugin.h"
#include "platform/services/sharedialog.h"
#include "platform/services/sharesheetplugin.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using platform::ShareDialog;
using platform::ShareOutcome;
using platform::ShareRequest;

namespace {

// Counts page objects in the raw PDF text. The trailing [^s] keeps the page tree out: "/Type
// /Page" followed by a newline counts as one, "/Type /Pages" as none. Latin-1 turns each byte into
// one character, so binary streams in the PDF cannot upset the decoding.
int pageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

// Finds the share dialog that a plugin opened by itself under the parent. Null means none is on
// screen, which the refusal tests rely on; a closed dialog may still be a child, so being visible
// is what counts.
ShareDialog *findDialog(QWidget *parent)
{
    for (ShareDialog *dialog : parent->findChildren<ShareDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Needs a dialog that already has its buttons. A missing button is recorded as a failure under its
// object name, and the check returns from this helper only, so the calling test runs on.
void click(ShareDialog *dialog, const char *button)
{
    auto *target = dialog->findChild<QPushButton *>(QLatin1String(button));
    QVERIFY2(target, button);
    QTest::mouseClick(target, Qt::LeftButton);
}

} // namespace

// Most tests follow one order: build a dialog, start run(), click a button, then let runTask()
// drive the task to its outcome. They click straight after run() without waiting, so run() has to
// show the dialog before it first suspends. The temporary folder lasts for the whole run and is
// shared by the tests, so a new test should pick its own file names; the window and the list of
// opened URLs are renewed for each test.
class ShareServicesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Parent of the dialogs from dialogFor(), so deleting it also deletes those still left.
    std::unique_ptr<QWidget> m_window;
    QList<QUrl> m_opened;

    // Uses qFatal because QVERIFY expands to a bare return, which does not compile in a function
    // that returns a value. A short write counts as a failure too. The file closes on return, so
    // its bytes are on disk before a dialog gets the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a test file");
        return path;
    }

    // Replaces the desktop's URL opener, so no real application starts during a test. urlsOpen is
    // the answer the dialog gets: false plays a desktop where nothing could open the URL.
    ShareDialog *dialogFor(ShareRequest request, bool urlsOpen = true)
    {
        auto *dialog = new ShareDialog(std::move(request), m_window.get());
        dialog->setUrlOpener([this, urlsOpen](const QUrl &url) {
            m_opened.append(url);
            return urlsOpen;
        });
        return dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points the writable settings, data and cache locations at test folders, away from the
        // user's own. It has to come before code that looks those folders up.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_window->show();
        m_opened.clear();
    }

    // Runs after a failed test as well, so a dialog left open cannot be found by the next one.
    void cleanup() { m_window.reset(); }

    void mailLinkEncodesEverything()
    {
        // In a mailto link "&" and "=" would split the fields and "+" may be read as a space, so
        // all three are escaped. The dash becomes its three UTF-8 bytes, and the single newline
        // becomes %0D%0A, the line break mail uses.
        const QUrl url = ShareDialog::mailtoUrl(QStringLiteral("Expenses — Lisbon & Porto"),
                                                QStringLiteral("a+b=c?\nline 2"));
        QCOMPARE(url.toEncoded(), QByteArrayLiteral("mailto:?subject=Expenses%20%E2%80%94%20Lisbon%20%26%20Porto"
                                                    "&body=a%2Bb%3Dc%3F%0D%0Aline%202"));
        // An empty body drops the whole "&body=" field instead of sending it blank.
        QCOMPARE(ShareDialog::mailtoUrl(QStringLiteral("Hi"), QString()).toEncoded(),
                 QByteArrayLiteral("mailto:?subject=Hi"));
    }

    void openAndMail()
    {
        const QString path = writeFile(QStringLiteral("expenses-42.csv"), "a,b\n");
        // The request's fields are, in order, the text, the subject and the files.
        ShareDialog *dialog = dialogFor({QString(), QStringLiteral("Expenses — Trip"), {path}});
        auto task = dialog->run();
        click(dialog, "shareOpenButton");
        auto outcome = runTask(std::move(task));
        QVERIFY(outcome.value && outcome.value->isShared());
        QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(path)}));

        dialog = dialogFor({QStringLiteral("Total: 12.00"), QStringLiteral("Statement"), {}});
        // With no file in the request there is nothing to open, so the button is left out, not
        // merely disabled.
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("shareOpenButton")));
        task = dialog->run();
        click(dialog, "shareMailButton");
        outcome = runTask(std::move(task));
        QVERIFY(outcome.value && outcome.value->isShared());
        // The list still holds the file URL from the first half, so only its last entry belongs to
        // the mail click.
        QCOMPARE(m_opened.last(), ShareDialog::mailtoUrl(QStringLiteral("Statement"), QStringLiteral("Total: 12.00")));
    }

    void failureIsSaidAndReported()
    {
        const QString path = writeFile(QStringLiteral("report.pdf"), "%PDF-1.4");
        ShareDialog *dialog = dialogFor({QString(), QStringLiteral("report.pdf"), {path}}, false);
        auto task = dialog->run();
        click(dialog, "shareOpenButton");
        // The dialog stays for another try and says what went wrong.
        QVERIFY(dialog->isVisible());
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("shareError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("No application opened report.pdf."));
        // Closing after a failed try reports Failed with the message shown, not Cancelled, so the
        // caller learns that something went wrong.
        click(dialog, "shareCancelButton");
        const auto outcome = runTask(std::move(task));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->status, ShareOutcome::Status::Failed);
        QCOMPARE(outcome.value->error, QStringLiteral("No application opened report.pdf."));
    }

    void cancelIsCancel()
    {
        ShareDialog *dialog = dialogFor({QStringLiteral("text"), QString(), {}});
        auto task = dialog->run();
        // Nothing was tried before Escape, so this outcome is Cancelled, unlike a close that
        // follows a failed try.
        QTest::keyClick(dialog, Qt::Key_Escape);
        const auto outcome = runTask(std::move(task));
        QCOMPARE(outcome.value->status, ShareOutcome::Status::Cancelled);
        QVERIFY(m_opened.isEmpty());
    }

    void saveAsCopiesTheFile()
    {
        const QString source = writeFile(QStringLiteral("expenses-7.csv"), "x,y\n1,2\n");
        const QString target = m_dir.filePath(QStringLiteral("saved/") + QStringLiteral("mine.csv"));
        // Made beforehand because saving into a missing folder is an error, as
        // saveAsIntoAMissingFolderFails() checks.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("saved")));
        ShareDialog *dialog = dialogFor({QString(), QString(), {source}});
        QStringList suggested;
        bool cancelFirst = true;
        // Stands in for the file dialog. The lambda is a coroutine that works on this function's
        // locals by reference, so the task must finish before the function returns. The path is
        // taken by value, which keeps it valid if the coroutine is suspended.
        dialog->setSaveLocationChooser(
            [&](QWidget *, QString path, bool folder) -> QCoro::Task<std::optional<QString>> {
                // The suffix marks a request for a folder. The endsWith check further down would
                // then fail, so it also proves that a single file asks for a file name.
                suggested << path + (folder ? QStringLiteral(" (folder)") : QString());
                // std::exchange returns the old value and stores false: the first call cancels,
                // the second returns the target.
                if (std::exchange(cancelFirst, false))
                    co_return std::nullopt;
                co_return target;
            });
        auto task = dialog->run();
        // A cancelled file dialog leaves the share dialog open.
        click(dialog, "shareSaveButton");
        QTRY_COMPARE(suggested.size(), 1);
        QVERIFY(suggested.first().endsWith(u"/expenses-7.csv"));
        QVERIFY(dialog->isVisible());
        click(dialog, "shareSaveButton");
        const auto outcome = runTask(std::move(task));
        QVERIFY(outcome.value && outcome.value->isShared());
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArrayLiteral("x,y\n1,2\n"));
    }

    // "Save as…" proposes the documents folder only when it is there, else the home folder.
    void saveAsProposesAFolderThatExists_data()
    {
        QTest::addColumn<bool>("documentsExist");
        QTest::newRow("documents") << true;
        QTest::newRow("home-without-documents") << false;
    }
    void saveAsProposesAFolderThatExists()
    {
        QFETCH(bool, documentsExist);
        // Declared before the scope guard, so it is destroyed after it: the environment is back
        // before this folder is removed.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        if (documentsExist)
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // Both variables point into the temporary home, so the documents folder of the machine
        // running the test cannot decide the result.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        // A failed check returns early, so the restore sits in a guard. Otherwise later tests
        // would run with a home folder that no longer exists.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        const QString source = writeFile(QStringLiteral("expenses-9.csv"), "1");
        ShareDialog *dialog = dialogFor({QString(), QString(), {source}});
        QString suggested;
        dialog->setSaveLocationChooser([&](QWidget *, QString path, bool) -> QCoro::Task<std::optional<QString>> {
            suggested = path;
            co_return std::nullopt;
        });
        auto task = dialog->run();
        click(dialog, "shareSaveButton");
        QTRY_VERIFY(!suggested.isEmpty());
        const QString folder = documentsExist ? home.filePath(QStringLiteral("Documents")) : home.path();
        QCOMPARE(suggested, folder + QStringLiteral("/expenses-9.csv"));
        dialog->reject();
        // A cancelled file dialog is not a failed save, so closing afterwards still counts as
        // Cancelled.
        QCOMPARE(runTask(std::move(task)).value->status, ShareOutcome::Status::Cancelled);
    }

    // A copy or a save that worked is said on the page that shared, once the dialog has closed.
    void copyAndSaveSayTheyWorked_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy") << QStringLiteral("shareCopyButton") << QStringLiteral("Copied to the clipboard.");
        QTest::newRow("save") << QStringLiteral("shareSaveButton") << QStringLiteral("Saved to %1.");
    }
    void copyAndSaveSayTheyWorked()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        // The message is shown by the navigator's snack bars, so the dialog here is parented to a
        // page inside a navigator and not to m_window.
        ui::Navigator nav;
        auto *page = new QWidget;
        nav.setHome(page);
        nav.resize(400, 300);
        nav.show();
        QStringList shown;
        connect(nav.snackBars(), &ui::SnackBarHost::messageShown, this, [&](const QString &text) { shown << text; });
        const QString target = m_dir.filePath(QStringLiteral("said.txt"));
        auto *dialog = new ShareDialog({QStringLiteral("Line"), QString(), {}}, page);
        dialog->setSaveLocationChooser([&](QWidget *, QString, bool) -> QCoro::Task<std::optional<QString>> {
            co_return target;
        });
        auto task = dialog->run();
        click(dialog, button.toLatin1().constData());
        QVERIFY(runTask(std::move(task)).value->isShared());
        // The save row has a %1 to fill with the target path; the copy row has none and is
        // compared as it is. The check polls because the message comes after the dialog has
        // closed.
        QTRY_COMPARE(shown, QStringList({message.contains(u"%1") ? message.arg(QDir::toNativeSeparators(target)) : message}));
    }

    void saveAsIntoAMissingFolderFails()
    {
        const QString source = writeFile(QStringLiteral("a.csv"), "1");
        ShareDialog *dialog = dialogFor({QString(), QString(), {source}});
        dialog->setSaveLocationChooser([this](QWidget *, QString, bool) -> QCoro::Task<std::optional<QString>> {
            // None of these folders exist, and the save is expected to fail, not to create them.
            co_return m_dir.filePath(QStringLiteral("no/such/folder/a.csv"));
        });
        auto task = dialog->run();
        click(dialog, "shareSaveButton");
        QTRY_VERIFY(dialog->findChild<QLabel *>(QStringLiteral("shareError"))->isVisible());
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("shareError"))->text().startsWith(u"Could not save a.csv"));
        dialog->reject();
        QCOMPARE(runTask(std::move(task)).value->status, ShareOutcome::Status::Failed);
    }

    void copyText()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The clipboard is shared by the whole process, so text left there by an earlier test is
        // cleared first where this process owns it.
        if (!clipboard->supportsSelection() && clipboard->ownsClipboard())
            clipboard->clear();
        ShareDialog *dialog = dialogFor({QStringLiteral("Line 1\nLine 2"), QString(), {}});
        auto task = dialog->run();
        click(dialog, "shareCopyButton");
        QVERIFY(runTask(std::move(task)).value->isShared());
        QCOMPARE(clipboard->text(), QStringLiteral("Line 1\nLine 2"));
    }

    void pdfShareWritesThePrivateFile()
    {
        // Declared before the share plugin, which receives a pointer to it, and therefore
        // destroyed after it.
        platform::PrivateTempFilesPlugin files(m_dir.filePath(QStringLiteral("private")));
        platform::PdfSharePlugin share(&files);
        const QByteArray pdf = platform::PdfTextWriter::write(QStringLiteral("Statement"), 11).pdf;
        auto task = share.sharePdf(m_window.get(), pdf, QStringLiteral("expense-statement-42.pdf"));
        // The plugin makes its own dialog, so it is looked up through the window. No event loop
        // runs in between: the file must be written and the dialog shown before sharePdf() first
        // suspends.
        ShareDialog *dialog = findDialog(m_window.get());
        QVERIFY(dialog);
        const QString path = files.folder() + QStringLiteral("/expense-statement-42.pdf");
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("shareFile"))->toolTip(), path);
        if (const QByteArray dir = qgetenv("ROAMWELL_SCREENSHOT_DIR"); !dir.isEmpty())
            dialog->grab().save(QString::fromLocal8Bit(dir) + u"/share-dialog.png");
        dialog->reject();
        QCOMPARE(runTask(std::move(task)).value->status, ShareOutcome::Status::Cancelled);
        // Cancelling the dialog does not remove the file: it is still there with the exact bytes
        // that were shared.
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), pdf);

        // Not a PDF, or a name with a folder in it: refused before anything is written or shown.
        for (const auto &[bytes, name] : {std::pair{QByteArrayLiteral("hello"), QStringLiteral("a.pdf")},
                                          std::pair{pdf, QStringLiteral("../a.pdf")}}) {
            // Each pair has one thing wrong: bad bytes under a good name, then good bytes under a
            // bad name. The task ends without a click, since no dialog opens.
            const auto refused = runTask(share.sharePdf(m_window.get(), bytes, name));
            QCOMPARE(refused.value->status, ShareOutcome::Status::Failed);
            QVERIFY(!findDialog(m_window.get()));
        }
        // Seen from the private folder, "../a.pdf" would land here, one level up.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("a.pdf"))));
    }

    void emptyShareFails()
    {
        platform::ShareSheetPlugin sheet;
        // A request with neither text nor files ends as Failed by itself, with no dialog to close.
        const auto outcome = runTask(sheet.share(m_window.get(), ShareRequest()));
        QCOMPARE(outcome.value->status, ShareOutcome::Status::Failed);
        QVERIFY(!findDialog(m_window.get()));
    }

    void pdfTextRunsOverPages()
    {
        const auto one = platform::PdfTextWriter::write(QStringLiteral("Expense statement\nTotal: USD 12.50\n"), 11);
        QVERIFY(one.ok());
        QVERIFY(one.pdf.startsWith("%PDF"));
        QCOMPARE(pageCount(one.pdf), 1);

        QString longText;
        // At about 55 lines a page, 400 lines need 8 pages. The check asks for only 6, which holds
        // up to 79 lines a page and leaves room for fonts of other heights.
        for (int i = 0; i < 400; ++i)
            longText += QStringLiteral("Line %1 of a long statement\n").arg(i);
        const auto many = platform::PdfTextWriter::write(longText, 11);
        QVERIFY(many.ok());
        // About 55 lines of 11-point text fit on an A4 page.
        QVERIFY2(pageCount(many.pdf) >= 6, qPrintable(QString::number(pageCount(many.pdf))));

        // Empty text is not an error: it gives a valid document with one page.
        const auto empty = platform::PdfTextWriter::write(QString(), 11);
        QVERIFY(empty.ok());
        QCOMPARE(pageCount(empty.pdf), 1);
    }
};

// Creates the QApplication that widgets need, then runs the private slots in the order they are
// declared, with init() and cleanup() around each.
QTEST_MAIN(ShareServicesTest)
#include "tst_shareservices.moc"
