// The budget screen over a fixture trip: its summary and list, the expense editor's save,
// receipt and delete paths, and the CSV and PDF exports handed to the share services.

#include "app/core/apiclient.h"
#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "app/screens/budget/budgetmodel.h"
#include "app/screens/budget/budgetscreen.h"
#include "app/screens/shared/uploadbox.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/serviceregistry.h"
#include "platform/services/fakedroptarget.h"
#include "platform/services/fakefilechooser.h"
#include "platform/services/fakefileopener.h"
#include "platform/services/fakepdfshare.h"
#include "platform/services/fakeprivatetempfiles.h"
#include "platform/services/fakesharesheet.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"
#include "tests/hub/hubtest.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives a real BudgetScreen shown in a Navigator, with a recording transport in place of the
// server and fakes in place of the platform services. init builds the whole set before each test
// and cleanup takes it down. A typical test opens a sheet, which hands back an unfinished task,
// fills in fields through the modal helpers, clicks a button, and runs the task to its end. It
// then compares the full list of requests and the snack bar messages, so an extra request or
// message fails as surely as a missing one.
const QString kApi = QStringLiteral("/travel/api/v1");

// Parsed again for each test, so changes to m_graph or to records taken from it don't reach the
// next one.
Json budgetFixture()
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/budget/graph.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing budget fixture");
    return Json::parse(file.readAll().toStdString());
}

// Cuts the API prefix off by length without comparing it, so it suits requests under kApi:
// /travel/api/v1/trips/42 becomes "GET /trips/42". A query string would not show, as url.path()
// leaves it out.
QString describe(const HttpRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + request.url.path().mid(kApi.size());
}

// Needs a request that carries a JSON body. Parsing an empty one, such as that of a GET, throws.
Json bodyJson(const HttpRequest &request)
{
    return Json::parse(request.body.toStdString());
}

} // namespace

// The reply members are the test's way to script the server: the handler reads them when a request
// arrives, so they can be changed after init. The fakes are held as plain pointers because m_owner
// is their parent.
class BudgetScreenTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingTransport> m_transport;
    std::unique_ptr<TestSession> m_session;
    std::shared_ptr<TripGraphSource> m_source;
    Json m_graph;
    Json m_createReply;
    Json m_statementReply;
    QByteArray m_csv;
    // The messenger and the registry are owned here, while m_platform only points to them, so both
    // have to outlive the session and widgets that use it.
    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<engine::ServiceRegistry> m_services;
    engine::AppContext m_platform;
    platform::FakeFileChooser *m_chooser = nullptr;
    platform::FakePrivateTempFiles *m_tempFiles = nullptr;
    platform::FakeShareSheet *m_shareSheet = nullptr;
    platform::FakePdfShare *m_pdfShare = nullptr;
    QObject m_owner;
    ui::Navigator *m_nav = nullptr;
    // The navigator is what cleanup deletes, not the screen. A QPointer turns null when the screen
    // goes, where a plain pointer would be left dangling between tests.
    QPointer<BudgetScreen> m_screen;
    QStringList m_messages;
    // Lives as long as the test object, so chosen files stay on disk across all tests.
    QTemporaryDir m_files;

    // Keeps the order in which the requests were sent, which several tests rely on to show that a
    // create comes before its uploads and a reload comes last.
    QStringList requests() const
    {
        QStringList out;
        for (const HttpRequest &request : m_transport->requests())
            out << describe(request);
        return out;
    }

    // A dismissed modal can still be a child of the screen for a while, and a new one may have the
    // same name. Hidden ones are therefore skipped, and null means that none is open.
    ui::Modal *openModal(const QString &name) const
    {
        for (ui::Modal *modal : m_screen->findChildren<ui::Modal *>(name)) {
            if (modal->isVisible())
                return modal;
        }
        return nullptr;
    }

    // Gives null both when the modal isn't open and when it has no such child, so one check covers
    // the two cases.
    template<typename T>
    T *inModal(const QString &modal, const QString &name) const
    {
        ui::Modal *open = openModal(modal);
        return open ? open->findChild<T *>(name) : nullptr;
    }

    // A missing label reads as an empty string, which fails a comparison with real text instead of
    // crashing the test.
    QString labelText(const QString &name) const
    {
        auto *label = m_screen->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

    // Writing truncates, so a second file of the same name replaces the first one's bytes under
    // the same path. The file is closed when the function returns, before anything reads it by
    // path.
    QString chosenFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a test file");
        return path;
    }

    // Adds a file to the open editor through its upload box's "Add file".
    bool browseReceipt(const QString &name, const QByteArray &bytes)
    {
        auto *box = inModal<UploadBox>(QStringLiteral("expenseModal"), QStringLiteral("receiptUploads"));
        if (!box)
            return false;
        // The chooser fake answers from this preset list, so it has to be filled before browse()
        // asks.
        m_chooser->setNextFiles({platform::ChosenFile{name, chosenFile(name, bytes)}});
        // The spy is set up before browse() so that a quick change isn't missed. The loop asks
        // isBusy() after each signal because the box may report both its start and its end. True
        // means that the box came to rest, and callers check the documents themselves.
        QSignalSpy busy(box, &UploadBox::busyChanged);
        box->browse();
        while (box->isBusy()) {
            if (!busy.wait(5000))
                return false;
        }
        return true;
    }

    // Only presses the button. The saving goes on inside the sheet's task, so callers still have
    // to run that task before looking at the requests.
    bool clickSave()
    {
        auto *save = inModal<QPushButton>(QStringLiteral("expenseModal"), QStringLiteral("saveExpenseButton"));
        if (!save)
            return false;
        QTest::mouseClick(save, Qt::LeftButton);
        return true;
    }

    void setField(const QString &name, const QString &text)
    {
        // A failed QVERIFY leaves this helper but not the calling test, which is marked as failed
        // and carries on with its next line.
        auto *field = inModal<ui::TextField>(QStringLiteral("expenseModal"), name);
        QVERIFY(field);
        field->setText(text);
    }

    // Looks up by the record's id, unlike rowOfExpense in the model, which takes a position. An
    // unknown id gives a null Json.
    Json expenseRecord(qint64 id) const
    {
        for (const Json &record : m_graph["expenses"]) {
            if (record["id"] == id)
                return record;
        }
        return Json();
    }

private Q_SLOTS:
    // Test mode points the standard paths at separate folders, so a run leaves the user's own
    // settings and data alone. The theme is set once, before the first widget is made.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        applyTheme(*qApp, buildTheme());
        QVERIFY(m_files.isValid());
    }

    void init()
    {
        // Runs before every test and every data row, so replies changed by one of them are back at
        // their defaults here. By default the create reply has its id at the top level.
        m_graph = budgetFixture();
        m_createReply = Json{{"id", 99}};
        m_statementReply = Json{{"statement", Json::object()}};
        m_csv = QByteArrayLiteral("date,payer,category,amount\n2027-06-05,Ana,Food,86.40\n");
        m_transport = std::make_shared<RecordingTransport>();
        // Captures the test object rather than copies of the replies, which is what lets a test
        // set m_csv or m_createReply just before it acts.
        m_transport->setHandler([this](const HttpRequest &request) {
            const QString what = describe(request);
            if (what == u"GET /trips/42")
                return jsonResponse(200, m_graph);
            if (what == u"POST /trips/42/items/expenses")
                return jsonResponse(200, m_createReply);
            if (what == u"GET /trips/42/budget/export-statement")
                return jsonResponse(200, m_statementReply);
            // The CSV goes out as raw bytes with its own content type, since the export must pass
            // it on unparsed.
            if (what == u"GET /trips/42/budget/export.csv") {
                HttpResponse csv;
                csv.status = 200;
                csv.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/csv")});
                csv.body = m_csv;
                return csv;
            }
            // Answers for any entry with two documents, one of them named new.pdf. That is what
            // the refreshed list shows after new.pdf has been uploaded to an existing expense.
            if (what.startsWith(u"GET ") && what.endsWith(u"/documents"))
                return jsonResponse(200, Json{{"documents", Json::array({{{"id", 5}, {"name", "receipt.jpg"}},
                                                                         {{"id", 6}, {"name", "new.pdf"}}})}});
            // Uploads, updates and deletes end here and succeed with an empty object. A test that
            // wants a failure queues it on the transport, and the next request gets that instead.
            return jsonResponse(200, Json::object());
        });
        m_session = std::make_unique<TestSession>(m_transport);

        m_messenger = std::make_unique<engine::BinaryMessenger>();
        m_services = std::make_unique<engine::ServiceRegistry>();
        m_chooser = new platform::FakeFileChooser(&m_owner);
        m_tempFiles = new platform::FakePrivateTempFiles(&m_owner);
        m_shareSheet = new platform::FakeShareSheet(&m_owner);
        m_pdfShare = new platform::FakePdfShare(&m_owner);
        m_services->publish(QStringLiteral("DropTargetPlugin"), new platform::FakeDropTarget(&m_owner));
        m_services->publish(QStringLiteral("FilePickerPlugin"), m_chooser);
        m_services->publish(QStringLiteral("PdfSharePlugin"), m_pdfShare);
        m_services->publish(QStringLiteral("ShareSheetPlugin"), m_shareSheet);
        // Two different fakes are published under this one name. The first must stay reachable
        // after the second, because the CSV tests expect the written file to turn up in
        // m_tempFiles.
        m_services->publish(QStringLiteral("UrlLauncherPlugin"), m_tempFiles);
        m_services->publish(QStringLiteral("UrlLauncherPlugin"), new platform::FakeFileOpener(&m_owner));
        // Starts from an empty context so that no pointer to the previous test's messenger or
        // registry is kept.
        m_platform = engine::AppContext();
        m_platform.messenger = m_messenger.get();
        m_platform.services = m_services.get();
        (*m_session)->setPlatform(&m_platform);

        m_source = std::make_shared<TripGraphSource>();
        // Filled before the screen is made, so the screen has data without asking the server.
        // Tests that expect an empty request list depend on this.
        m_source->replace(m_graph);
        Session *session = m_session->session.get();
        // The source stores the loader, so a shared pointer captured in it would keep the source
        // alive for good. The weak one also covers a source that has gone by the time the reply
        // arrives.
        std::weak_ptr<TripGraphSource> source = m_source;
        m_source->setLoader([session, source]() -> QCoro::Task<> {
            // Trip 42 is the id the handler answers for. This is the single GET /trips/42 that
            // tests see after a successful save or delete.
            const Json graph = co_await session->api().tripGraph(42);
            if (auto alive = source.lock())
                alive->replace(graph);
        });

        m_nav = new ui::Navigator;
        // A fixed size keeps the layout the same from run to run, which the mouse clicks and the
        // screenshots depend on.
        m_nav->resize(480, 900);
        m_nav->setHome(new QWidget);
        m_messages.clear();
        // Collects the texts from the start, so a test can check that the whole list is what it
        // expects, or that nothing was said at all.
        connect(m_nav->snackBars(), &ui::SnackBarHost::messageShown, this,
                [this](const QString &text) { m_messages << text; });
        m_nav->show();
        // The factory returns a more general type. The cast gives null if it made some other
        // screen, and the check below stops the test there.
        m_screen = qobject_cast<BudgetScreen *>(createBudgetScreen(TripContext(**m_session, 42, m_source)));
        QVERIFY(m_screen);
        m_nav->open(m_screen);
        // Rows have no dependable geometry until the window is shown, so clicks sent earlier could
        // miss.
        QVERIFY(QTest::qWaitForWindowExposed(m_nav));
    }

    void cleanup()
    {
        // Widgets go first because they use the session, the trip source and the platform
        // services, all of which are released after them. The registry and messenger come last,
        // since m_platform points to them.
        delete m_nav;
        m_session.reset();
        m_source.reset();
        qDeleteAll(m_owner.children());
        m_services.reset();
        m_messenger.reset();
    }

    void summaryAndList()
    {
        QCOMPARE(m_screen->title(), QStringLiteral("Budget & Expenses"));
        QCOMPARE(labelText(QStringLiteral("budgetTotal")), QStringLiteral("EUR 197.90"));
        QCOMPARE(labelText(QStringLiteral("budgetLine")), QStringLiteral("Budget: EUR 2500.00"));
        QStringList payers;
        // The labels share one object name and come back in the order of the widget tree, so this
        // also checks the order of the payer lines.
        for (QLabel *line : m_screen->findChildren<QLabel *>(QStringLiteral("payerLine")))
            payers << line->text();
        QCOMPARE(payers, QStringList({QStringLiteral("Ana: EUR 106.39"), QStringLiteral("Sam: EUR 72.00"),
                                      QStringLiteral("Payer —: EUR 10.01"), QStringLiteral("Lee: EUR 12.50"),
                                      QStringLiteral("Payer 12: EUR -3.00")}));
        QCOMPARE(labelText(QStringLiteral("evenShareLine")), QStringLiteral("Even share each: EUR 65.97"));
        // One summary, five category headers, six expenses and a footer make 13.
        QCOMPARE(m_screen->model()->rowCount(), 13);

        screenshot(m_nav, QStringLiteral("budget"));

        // A reload shows the new graph: everything excluded leaves the empty card, no even share.
        Json graph = m_graph;
        // Works on a copy of the graph, and m_graph keeps the original. Excluding every record
        // brings the total to 0.
        for (Json &record : graph["expenses"])
            record["exclude_from_total"] = true;
        // With one participant there is nobody to share with, so the even share line has to go as
        // well.
        graph["trip"]["participants"] = 1;
        m_source->replace(graph);
        QCOMPARE(labelText(QStringLiteral("budgetTotal")), QStringLiteral("EUR 0.00"));
        // Checked right after the replacement without waiting for events. The old label must
        // already be out of the screen, since a hidden one would still be found.
        QVERIFY(!m_screen->findChild<QLabel *>(QStringLiteral("evenShareLine")));
        QVERIFY(m_screen->findChildren<QLabel *>(QStringLiteral("payerLine")).isEmpty());
        QCOMPARE(m_screen->model()->kindAt(1), BudgetModel::RowKind::Empty);
        QCOMPARE(m_screen->model()->rowCount(), 3);
    }

    void tappingRows()
    {
        QListView *list = m_screen->list();
        BudgetModel *model = m_screen->model();
        // The shopping-linked expense opens no editor, only the 4-second note.
        const int sunscreen = model->rowOfExpense(4);
        QCOMPARE(model->index(sunscreen).data().toString(), QStringLiteral("Sunscreen"));
        // The click below uses the row's rectangle in the viewport, so a row further down has to
        // be scrolled into view first or the click would miss it.
        list->scrollTo(model->index(sunscreen));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(sunscreen)).center());
        // The note may need the event loop to turn before it shows, so the comparison is retried
        // instead of made once.
        QTRY_COMPARE(m_messages,
                     QStringList({QStringLiteral("This expense came from the Shopping list — edit the pick-up there "
                                                 "and the budget follows.")}));
        QCOMPARE(m_nav->snackBars()->currentDuration(), std::chrono::milliseconds(4000));
        QVERIFY(!openModal(QStringLiteral("expenseModal")));

        // Any other row opens its editor.
        const int museum = model->rowOfExpense(2);
        list->scrollTo(model->index(museum));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(museum)).center());
        ui::Modal *modal = openModal(QStringLiteral("expenseModal"));
        QVERIFY(modal);
        QCOMPARE(inModal<ui::TextField>(QStringLiteral("expenseModal"), QStringLiteral("expenseName"))->text(),
                 QStringLiteral("Museum"));
        modal->dismiss();
        // Closing may take some event processing, and a modal that was still visible would be
        // mistaken for the next one opened.
        QTRY_VERIFY(!openModal(QStringLiteral("expenseModal")));
        // Opening and dismissing an editor must cost no request, and neither may the note for the
        // linked expense.
        QVERIFY(m_transport->requests().isEmpty());

        // Return on the focused row opens it too.
        list->setFocus();
        // Return acts on the list's current row, so focus alone isn't enough to choose an expense.
        list->setCurrentIndex(model->index(model->rowOfExpense(0)));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(openModal(QStringLiteral("expenseModal")));
        QCOMPARE(inModal<ui::TextField>(QStringLiteral("expenseModal"), QStringLiteral("expenseName"))->text(),
                 QStringLiteral("Dinner at Cervejaria"));
        openModal(QStringLiteral("expenseModal"))->dismiss();
        QTRY_VERIFY(!openModal(QStringLiteral("expenseModal")));

        // The floating button opens an empty editor.
        QTest::mouseClick(m_screen->floatingButton(), Qt::LeftButton);
        QVERIFY(openModal(QStringLiteral("expenseModal")));
        QCOMPARE(inModal<ui::TextField>(QStringLiteral("expenseModal"), QStringLiteral("expenseName"))->text(),
                 QString());
        // An expense that has not been saved has nothing to delete, so the button is left out and
        // not just disabled.
        QVERIFY(!inModal<QPushButton>(QStringLiteral("expenseModal"), QStringLiteral("deleteExpenseButton")));
        openModal(QStringLiteral("expenseModal"))->dismiss();
    }

    void newExpenseWithTwoReceipts()
    {
        // The create reply names the id inside "item".
        m_createReply = Json{{"item", {{"id", 99}, {"name", "Coffee"}}}};
        // The task starts running at once and pauses when it waits for the sheet, which is why the
        // modal can be looked up on the next line. It has to be kept until runTask takes it over.
        QCoro::Task<> task = m_screen->expenseSheet();
        ui::Modal *modal = openModal(QStringLiteral("expenseModal"));
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Add expense"));
        // The spaces around the name and the amount must be gone from what is sent: "Coffee" and
        // 1250 cents in the body below.
        setField(QStringLiteral("expenseName"), QStringLiteral("  Coffee  "));
        setField(QStringLiteral("expenseAmount"), QStringLiteral(" 12.5 "));
        QVERIFY(browseReceipt(QStringLiteral("a.jpg"), QByteArrayLiteral("first")));
        QVERIFY(browseReceipt(QStringLiteral("b.pdf"), QByteArrayLiteral("second")));
        auto *box = inModal<UploadBox>(QStringLiteral("expenseModal"), QStringLiteral("receiptUploads"));
        QCOMPARE(box->documents().size(), 2);
        // Pending marks a file that the box holds but hasn't uploaded. A new expense has no id
        // yet, so there is no address to send it to.
        QVERIFY(box->documents().at(0).pending && box->documents().at(1).pending);
        screenshot(modal, QStringLiteral("budget-new-expense"));
        // Nothing reaches the server before the save.
        QVERIFY(m_transport->requests().isEmpty());

        QVERIFY(clickSave());
        QVERIFY(runTask(std::move(task)).value);
        // The create has to come first because its reply supplies the 99 in the upload paths. The
        // trip is loaded once, after the last upload, so the new graph can include the receipts.
        QCOMPARE(requests(), QStringList({QStringLiteral("POST /trips/42/items/expenses"),
                                          QStringLiteral("POST /trips/42/items/expenses/99/documents"),
                                          QStringLiteral("POST /trips/42/items/expenses/99/documents"),
                                          QStringLiteral("GET /trips/42")}));
        const auto &sent = m_transport->requests();
        // Comparing the dumped text fixes the order of the keys as well as their values. Category,
        // split and sharing weren't touched, so this also shows the defaults of a new expense.
        QCOMPARE(bodyJson(sent[0]).dump(),
                 R"({"name":"Coffee","amount_cents":1250,"category":"Food","split":1,"share_override":null})");
        QCOMPARE(bodyJson(sent[1])["name"], Json("a.jpg"));
        // The file's bytes travel as base64 inside the JSON body, so the comparison encodes the
        // same bytes.
        QCOMPARE(bodyJson(sent[1])["data_base64"], Json(QByteArrayLiteral("first").toBase64().toStdString()));
        QCOMPARE(bodyJson(sent[2])["name"], Json("b.pdf"));
        QCOMPARE(bodyJson(sent[2])["data_base64"], Json(QByteArrayLiteral("second").toBase64().toStdString()));
    }

    void createReplyWithoutIdNamesTheReceiptsNotSent()
    {
        // This reply has neither a top-level "id" nor an "item", so the expense exists on the
        // server but can't be addressed.
        m_createReply = Json{{"ok", true}};
        QCoro::Task<> task = m_screen->expenseSheet();
        setField(QStringLiteral("expenseName"), QStringLiteral("Coffee"));
        setField(QStringLiteral("expenseAmount"), QStringLiteral("3"));
        QVERIFY(browseReceipt(QStringLiteral("a.jpg"), QByteArrayLiteral("first")));
        QVERIFY(browseReceipt(QStringLiteral("b.pdf"), QByteArrayLiteral("second")));
        QVERIFY(clickSave());
        QVERIFY(runTask(std::move(task)).value);
        // No upload is tried without an id, yet the trip is still reloaded, because the create
        // itself went through.
        QCOMPARE(requests(), QStringList({QStringLiteral("POST /trips/42/items/expenses"), QStringLiteral("GET /trips/42")}));
        // The message names both files in the order they were added, as the user has to attach
        // them again by hand.
        QTRY_COMPARE(m_messages, QStringList({QStringLiteral("Saved, but the server did not say which entry it made, so "
                                                             "these were not attached: a.jpg, b.pdf. Open the entry "
                                                             "and add them again.")}));
    }

    void removingOnePendingReceiptKeepsItsNamesake()
    {
        QCoro::Task<> task = m_screen->expenseSheet();
        setField(QStringLiteral("expenseName"), QStringLiteral("Tickets"));
        // Both files have the same name and differ only in content, so the bytes in the upload
        // tell which of them was kept.
        QVERIFY(browseReceipt(QStringLiteral("scan.jpg"), QByteArrayLiteral("one")));
        QVERIFY(browseReceipt(QStringLiteral("scan.jpg"), QByteArrayLiteral("two")));
        auto *box = inModal<UploadBox>(QStringLiteral("expenseModal"), QStringLiteral("receiptUploads"));
        QCOMPARE(box->documents().size(), 2);
        auto removes = box->findChildren<QAbstractButton *>(QStringLiteral("removeButton"));
        QVERIFY2(removes.size() == 2, "a remove button per row");
        // The first button belongs to the file holding "one". Removing by name would take both
        // files or possibly the wrong one.
        QTest::mouseClick(removes.first(), Qt::LeftButton);
        QTRY_COMPARE(box->documents().size(), 1);

        QVERIFY(clickSave());
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(requests(), QStringList({QStringLiteral("POST /trips/42/items/expenses"),
                                          QStringLiteral("POST /trips/42/items/expenses/99/documents"),
                                          QStringLiteral("GET /trips/42")}));
        // A single upload carrying "two" proves that the click removed that one row and left its
        // namesake waiting.
        QCOMPARE(bodyJson(m_transport->requests()[1])["data_base64"],
                 Json(QByteArrayLiteral("two").toBase64().toStdString()));
    }

    void amountText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("half-dollar") << QStringLiteral("12.5") << qint64(1250);
        // Text that isn't a number saves as 0 cents and isn't refused, and the same goes for an
        // empty field in the last row.
        QTest::newRow("letters") << QStringLiteral("twelve") << qint64(0);
        // Negative amounts are accepted: -4 becomes -400 cents, which lowers the total like the
        // -3.00 record in the fixture.
        QTest::newRow("negative") << QStringLiteral("-4") << qint64(-400);
        QTest::newRow("empty") << QString() << qint64(0);
    }
    void amountText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCoro::Task<> task = m_screen->expenseSheet();
        setField(QStringLiteral("expenseName"), QStringLiteral("Snack"));
        setField(QStringLiteral("expenseAmount"), text);
        QVERIFY(clickSave());
        QVERIFY(runTask(std::move(task)).value);
        // value(0) gives an empty string when nothing was sent, so a save that did nothing fails
        // here before the body is read by index.
        QCOMPARE(requests().value(0), QStringLiteral("POST /trips/42/items/expenses"));
        QCOMPARE(bodyJson(m_transport->requests()[0])["amount_cents"], Json(cents));
    }

    // An amount that reads as a number but has no cents is refused with the sheet still open;
    // nothing is sent and what was typed stays.
    void amountWithoutCentsIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        // Times 100 this is about 1e22, while a qint64 ends near 9.2e18, so the cents can't be
        // stored.
        QTest::newRow("too-large") << QStringLiteral("99999999999999999999");
        QTest::newRow("too-large-negative") << QStringLiteral("-99999999999999999999");
        // The largest double is about 1.8e308, so this text goes past what the type can hold
        // before it is even turned into cents.
        QTest::newRow("infinite") << QStringLiteral("1e400");
    }
    void amountWithoutCentsIsRefused()
    {
        QFETCH(QString, text);
        QCoro::Task<> task = m_screen->expenseSheet();
        setField(QStringLiteral("expenseName"), QStringLiteral("Yacht"));
        setField(QStringLiteral("expenseAmount"), text);
        QVERIFY(clickSave());
        QTRY_COMPARE(m_messages, QStringList({QStringLiteral("That amount is too large to save.")}));
        ui::Modal *modal = openModal(QStringLiteral("expenseModal"));
        QVERIFY(modal);
        // The text must be exactly what was typed, so the user can correct it instead of starting
        // again.
        QCOMPARE(inModal<ui::TextField>(QStringLiteral("expenseModal"), QStringLiteral("expenseAmount"))->text(), text);
        QVERIFY(m_transport->requests().isEmpty());
        modal->dismiss();
        // A refusal doesn't end the task, which goes on waiting for the sheet. It has to be
        // dismissed first or the task would not finish.
        QVERIFY(runTask(std::move(task)).value);
        QVERIFY(m_transport->requests().isEmpty());
    }

    void blankNameOrDismissSavesNothing()
    {
        QCoro::Task<> blank = m_screen->expenseSheet();
        // A name of spaces is blank once trimmed. Saving then closes the sheet without a request
        // or a message, unlike the oversized amount, which keeps it open.
        setField(QStringLiteral("expenseName"), QStringLiteral("   "));
        setField(QStringLiteral("expenseAmount"), QStringLiteral("3"));
        QVERIFY(clickSave());
        QVERIFY(runTask(std::move(blank)).value);

        // Passing a record opens the same sheet for editing. The changed name must be dropped when
        // the sheet is dismissed.
        QCoro::Task<> dismissed = m_screen->expenseSheet(expenseRecord(1));
        setField(QStringLiteral("expenseName"), QStringLiteral("Changed"));
        openModal(QStringLiteral("expenseModal"))->dismiss();
        QVERIFY(runTask(std::move(dismissed)).value);

        QVERIFY(m_transport->requests().isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    void editExistingExpense()
    {
        QCoro::Task<> task = m_screen->editExpense(expenseRecord(3));
        QVERIFY(openModal(QStringLiteral("expenseModal")));
        QCOMPARE(openModal(QStringLiteral("expenseModal"))->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(),
                 QStringLiteral("Edit expense"));
        // 1999 cents appear as plain 19.99 without the currency, in a form that the amount field
        // can read back to the same cents.
        QCOMPARE(inModal<ui::TextField>(QStringLiteral("expenseModal"), QStringLiteral("expenseAmount"))->text(),
                 QStringLiteral("19.99"));
        QCOMPARE(inModal<QComboBox>(QStringLiteral("expenseModal"), QStringLiteral("expenseCategory"))->currentText(),
                 QStringLiteral("Tours & Tickets"));
        auto *split = inModal<ui::SwitchRow>(QStringLiteral("expenseModal"), QStringLiteral("expenseSplit"));
        QVERIFY(split->isChecked());
        auto *sharing = inModal<ui::SegmentedControl>(QStringLiteral("expenseModal"),
                                                      QStringLiteral("shareOverrideSegments"));
        QCOMPARE(sharing->currentValue().toString(), QStringLiteral("dont_share"));
        QTest::mouseClick(split, Qt::LeftButton);
        QVERIFY(!split->isChecked());
        // The first segment stands for no override, so the stored "dont_share" has to go out as
        // null in the body.
        QTest::mouseClick(sharing->segment(0), Qt::LeftButton);

        QVERIFY(clickSave());
        QVERIFY(runTask(std::move(task)).value);
        // A record with an id is updated in place with PUT under that id, and the trip is reloaded
        // afterwards.
        QCOMPARE(requests(), QStringList({QStringLiteral("PUT /trips/42/items/expenses/3"),
                                          QStringLiteral("GET /trips/42")}));
        // The name, amount and category weren't edited but are sent all the same: the update
        // carries the full set of fields and not just the two that changed.
        QCOMPARE(bodyJson(m_transport->requests()[0]).dump(),
                 R"({"name":"Museum","amount_cents":1999,"category":"Tours & Tickets","split":0,"share_override":null})");
    }

    void unknownCategoryIsKeptUnlessChanged()
    {
        Json beach = expenseRecord(6);
        // With the shopping link the record would bring up the note instead of the editor, so the
        // link is removed from this copy.
        beach.erase("shopping_item_id");
        for (const bool change : {false, true}) {
            // The requests of the first pass are dropped, so index 0 below is this pass's own
            // update.
            m_transport->clear();
            QCoro::Task<> task = m_screen->editExpense(beach);
            auto *box = inModal<QComboBox>(QStringLiteral("expenseModal"), QStringLiteral("expenseCategory"));
            // The stored category isn't one of the ten offered, so nothing is selected. Saving
            // must treat -1 as "leave it as it was" and send "Beach gear" back.
            QCOMPARE(box->currentIndex(), -1);
            QCOMPARE(box->count(), 10);
            if (change) {
                box->setCurrentIndex(8);
                // Setting the index from code doesn't emit activated, which a choice by the user
                // would. It is emitted by hand so that the editor takes "Fuel" as picked.
                Q_EMIT box->activated(8);
            }
            QVERIFY(clickSave());
            QVERIFY(runTask(std::move(task)).value);
            QCOMPARE(bodyJson(m_transport->requests().value(0))["category"],
                     Json(change ? "Fuel" : "Beach gear"));
            // The stored 0 reads as not split and is sent back as 0.
            QCOMPARE(bodyJson(m_transport->requests().value(0))["split"], Json(0));
        }
    }

    void receiptsOfAnExistingExpenseGoAtOnce()
    {
        QCoro::Task<> task = m_screen->editExpense(expenseRecord(1));
        auto *box = inModal<UploadBox>(QStringLiteral("expenseModal"), QStringLiteral("receiptUploads"));
        // The receipt comes from the record itself, since no request for documents precedes the
        // upload in the list below.
        QCOMPARE(box->documents().size(), 1);
        QCOMPARE(box->documents().first().name, QStringLiteral("receipt.jpg"));
        QVERIFY(browseReceipt(QStringLiteral("new.pdf"), QByteArrayLiteral("%PDF-1.4")));
        // The expense already has an id, so the file is sent as soon as it is chosen. The list is
        // then fetched again, and the second entry comes from the server's answer.
        QCOMPARE(requests(), QStringList({QStringLiteral("POST /trips/42/items/expenses/1/documents"),
                                          QStringLiteral("GET /trips/42/items/expenses/1/documents")}));
        QCOMPARE(box->documents().size(), 2);
        QVERIFY(!box->documents().at(1).pending);

        // Dismissed: the upload stays, nothing else is sent, the trip is not reloaded.
        openModal(QStringLiteral("expenseModal"))->dismiss();
        QVERIFY(runTask(std::move(task)).value);
        // The count stays at the upload and the list fetch, so dismissing neither undoes the
        // upload nor sends an update.
        QCOMPARE(m_transport->requests().size(), 2);
    }

    void deleteClosesAndReloads()
    {
        // A refused delete leaves the sheet open and says nothing.
        m_transport->enqueue(500, R"({"error":"Locked"})");
        QCoro::Task<> task = m_screen->editExpense(expenseRecord(7));
        auto *remove = inModal<QPushButton>(QStringLiteral("expenseModal"), QStringLiteral("deleteExpenseButton"));
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        // Waits until the first delete has gone out, which uses up the queued 500. Clicking again
        // sooner could mix the two attempts.
        QTRY_COMPARE(m_transport->requests().size(), 1);
        // Gives the refused reply a chance to be handled, so the check that follows sees the sheet
        // after the failure and not before it.
        QCoreApplication::processEvents();
        QVERIFY(openModal(QStringLiteral("expenseModal")));

        // Nothing is queued any more, so the handler accepts this second delete, the sheet closes
        // and the task can finish.
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        // The trip is reloaded once, after the accepted delete. The refused one causes no reload.
        QCOMPARE(requests(), QStringList({QStringLiteral("DELETE /trips/42/items/expenses/7"),
                                          QStringLiteral("DELETE /trips/42/items/expenses/7"),
                                          QStringLiteral("GET /trips/42")}));
        QVERIFY(!openModal(QStringLiteral("expenseModal")));
        QVERIFY(m_messages.isEmpty());
    }

    void failedSaveShowsTheServerText()
    {
        // The queued reply is used for the next request, which is the create, as a pending receipt
        // sends nothing when it is added.
        m_transport->enqueue(400, R"({"error":"Amount too large"})");
        QCoro::Task<> task = m_screen->expenseSheet();
        setField(QStringLiteral("expenseName"), QStringLiteral("Yacht"));
        QVERIFY(browseReceipt(QStringLiteral("a.jpg"), QByteArrayLiteral("x")));
        QVERIFY(clickSave());
        QVERIFY(runTask(std::move(task)).value);
        // No upload, no reload after the failed create.
        QCOMPARE(requests(), QStringList({QStringLiteral("POST /trips/42/items/expenses")}));
        // The message is the "error" text of the reply, word for word.
        QTRY_COMPARE(m_messages, QStringList({QStringLiteral("Amount too large")}));
    }

    void dismissedExportChoiceSendsNothing()
    {
        QTest::mouseClick(m_screen->findChild<QPushButton *>(QStringLiteral("exportButton")), Qt::LeftButton);
        ui::Modal *choice = openModal(QStringLiteral("exportModal"));
        QVERIFY(choice);
        QVERIFY(choice->findChild<QAbstractButton *>(QStringLiteral("exportPdfRow")));
        screenshot(choice, QStringLiteral("budget-export-choice"));
        choice->dismiss();
        QTRY_VERIFY(!openModal(QStringLiteral("exportModal")));
        QVERIFY(m_transport->requests().isEmpty());
        // Both share fakes are checked because the CSV and PDF exports leave through different
        // services.
        QVERIFY(m_shareSheet->requests().isEmpty());
        QVERIFY(m_pdfShare->shared().isEmpty());
    }

    void csvExportTwiceReplacesTheFile()
    {
        // The two bodies differ, so the second pass can tell a replaced file from one that was
        // left as it was.
        for (const QByteArray &csv : {QByteArrayLiteral("a,b\n1,2\n"), QByteArrayLiteral("a,b\n3,4\n")}) {
            m_csv = csv;
            QCoro::Task<> task = m_screen->exportSheet();
            QTest::mouseClick(inModal<QAbstractButton>(QStringLiteral("exportModal"), QStringLiteral("exportCsvRow")),
                              Qt::LeftButton);
            QVERIFY(runTask(std::move(task)).value);
            // The file must match the server's bytes exactly, line ends included.
            QCOMPARE(m_tempFiles->files().value(QStringLiteral("expenses-42.csv")), csv);
        }
        // One file after two exports shows that the name depends on the trip id alone, so
        // exporting again doesn't pile up copies.
        QCOMPARE(m_tempFiles->files().size(), 1);
        QCOMPARE(requests(), QStringList({QStringLiteral("GET /trips/42/budget/export.csv"),
                                          QStringLiteral("GET /trips/42/budget/export.csv")}));
        QCOMPARE(m_shareSheet->requests().size(), 2);
        const platform::ShareRequest &shared = m_shareSheet->requests().last();
        // The subject is built from the trip's name in the graph, while the file name uses its id.
        QCOMPARE(shared.subject, QStringLiteral("Expenses — Lisbon & Porto"));
        QCOMPARE(shared.files, QStringList({QStringLiteral("/private-tmp/expenses-42.csv")}));
        QVERIFY(shared.text.isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    void pdfExportOfAnEmptyStatement()
    {
        // The reply has no "statement" at all, and the export must still produce a document
        // instead of stopping.
        m_statementReply = Json{{"ok", true}};
        QCoro::Task<> task = m_screen->exportSheet();
        QTest::mouseClick(inModal<QAbstractButton>(QStringLiteral("exportModal"), QStringLiteral("exportPdfRow")),
                          Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(requests(), QStringList({QStringLiteral("GET /trips/42/budget/export-statement")}));
        QCOMPARE(m_pdfShare->shared().size(), 1);
        QCOMPARE(m_pdfShare->shared().first().fileName, QStringLiteral("expense-statement-42.pdf"));
        // Checks only the signature that opens a PDF file, so the layout can change without
        // breaking this test.
        QVERIFY(m_pdfShare->shared().first().pdf.startsWith("%PDF"));
        QVERIFY(m_shareSheet->requests().isEmpty());
    }

    void exportServerErrorSharesNothing_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("message");
        // NOTE: a refused byte download carries the client's own status text, not the server's.
        QTest::newRow("csv") << QStringLiteral("exportCsvRow") << QStringLiteral("Photo load failed (403)");
        QTest::newRow("pdf") << QStringLiteral("exportPdfRow") << QStringLiteral("Not a member of this trip");
    }
    void exportServerErrorSharesNothing()
    {
        QFETCH(QString, row);
        QFETCH(QString, message);
        // Both rows get the same reply, so the two expected messages differ only by how each
        // export reads a refusal.
        m_transport->enqueue(403, R"({"error":"Not a member of this trip"})");
        QCoro::Task<> task = m_screen->exportSheet();
        QTest::mouseClick(inModal<QAbstractButton>(QStringLiteral("exportModal"), row), Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        QTRY_COMPARE(m_messages, QStringList({message}));
        QVERIFY(m_shareSheet->requests().isEmpty());
        QVERIFY(m_pdfShare->shared().isEmpty());
        // The refusal has to stop the CSV export before the write, or the error body could end up
        // in the shared file.
        QVERIFY(m_tempFiles->files().isEmpty());
    }

    // A step after the server's answer that fails says so: the export did not happen.
    void exportFailingAfterTheServerIsShown_data()
    {
        QTest::addColumn<QString>("row");
        // Says which fake is set to fail: the temp file write, the share sheet or the PDF share.
        QTest::addColumn<QString>("failing");
        QTest::newRow("csv-file-write") << QStringLiteral("exportCsvRow") << QStringLiteral("file");
        QTest::newRow("csv-share-sheet") << QStringLiteral("exportCsvRow") << QStringLiteral("share");
        QTest::newRow("pdf-share") << QStringLiteral("exportPdfRow") << QStringLiteral("pdf");
    }
    void exportFailingAfterTheServerIsShown()
    {
        QFETCH(QString, row);
        QFETCH(QString, failing);
        // Set before the export starts, since the failing step runs inside the task. The server's
        // own answer stays a success in all three cases.
        if (failing == QLatin1String("file"))
            m_tempFiles->setFailure(QStringLiteral("disk full"));
        else if (failing == QLatin1String("share"))
            m_shareSheet->setOutcome(platform::ShareOutcome::failed(QStringLiteral("disk full")));
        else
            m_pdfShare->setOutcome(platform::ShareOutcome::failed(QStringLiteral("disk full")));
        QCoro::Task<> task = m_screen->exportSheet();
        QTest::mouseClick(inModal<QAbstractButton>(QStringLiteral("exportModal"), row), Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        // The three failures share one wording, ending in the reason the service gave.
        QTRY_COMPARE(m_messages, QStringList({QStringLiteral("Couldn’t finish the export: disk full")}));
        // The write comes before the sharing, so when it fails there must be no attempt to share a
        // file that doesn't exist.
        if (failing == QLatin1String("file"))
            QVERIFY(m_shareSheet->requests().isEmpty());
    }
};

// Widgets need a full QApplication, so unlike the figures tests these need a display or an
// offscreen platform plugin.
QTEST_MAIN(BudgetScreenTest)
#include "tst_budgetscreen.moc"
