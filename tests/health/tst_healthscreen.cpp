// The health screen: what a load shows, the dirty flag of "My details" and the reloads that
// reset it, saving the profile, the medication and contact dialogs, the insurance card upload,
// opening a member's sheet and the Medical ID guide.

#include "app/screens/health/emergencysheetscreen.h"
#include "app/screens/health/healthrow.h"
#include "app/screens/health/healthscreen.h"
#include "app/screens/health/medicalidscreen.h"
#include "app/screens/trip/tilescreens.h"
#include "healthtest.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/longlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/switchrow.h"
#include "platform/ui/textfield.h"
#include "tests/support/screenshot.h"
#include "tests/widgets/widgettest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace peopletest;


namespace {

const QString kHealth = QStringLiteral("GET /health");
const QString kSaveProfile = QStringLiteral("PUT /health/profile");

} // namespace

// The tests drive one screen through the fake server: an answer is registered per route, the
// screen is opened, and the recorded routes, bodies and messages are compared. The number of GET
// /health requests tells whether an action reloaded the screen: 1 after opening, 2 after one
// reload.
class HealthScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Server> m_server;
    // Outlives the server in cleanup(), because the session holds a pointer to the context in it.
    std::unique_ptr<healthtest::FakePlatform> m_platform;
    std::unique_ptr<widgettest::Window> m_window;
    QPointer<HealthScreen> m_screen;

    // Can be called twice in a test: m_screen then points to the newer screen, and the lookups
    // below read that one. It returns without waiting for the load.
    HealthScreen *open()
    {
        auto *screen = createHealthScreen(m_server->context(healthtest::fixture(QStringLiteral("trip.json"))));
        m_screen = qobject_cast<HealthScreen *>(screen);
        m_window->navigator()->open(screen, QStringLiteral("health"));
        return m_screen;
    }

    // Settles first, so that rows still being made or replaced after a load are in their final
    // state when they are read. Each row becomes "icon | title | subtitle".
    QStringList rows(const QString &name) const
    {
        settle();
        QStringList out;
        for (auto *row : m_screen->findChildren<HealthRow *>(name))
            out.append(row->iconName() + u" | "_qs + row->title() + u" | "_qs + row->subtitle());
        return out;
    }
    // Counts in the order findChildren() gives, the same order as rows(). An index past the end
    // gives null instead of an assertion.
    HealthRow *row(const QString &name, int index) const
    {
        settle();
        return m_screen->findChildren<HealthRow *>(name).value(index);
    }
    QPlainTextEdit *allergies() const { return m_screen->findChild<QPlainTextEdit *>(QStringLiteral("field_allergies")); }
    QPushButton *button(const char *name) const { return m_screen->findChild<QPushButton *>(QLatin1String(name)); }
    // Searches below the navigator, since dialogs are not children of the screen. Null means that
    // none is open, which is what the tests wait for after a close. Look a dialog up again after a
    // save, as the earlier pointer may be stale.
    ui::Modal *dialog(const char *name) const
    {
        return m_window->navigator()->findChild<ui::Modal *>(QLatin1String(name));
    }

private Q_SLOTS:
    void init()
    {
        // A row part shown before it is inside its row is a window of its own for a moment (the
        // test platform says so when it is then put in the row).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not support setParent")));
        m_server = std::make_unique<Server>();
        m_platform = std::make_unique<healthtest::FakePlatform>();
        // Set before any screen is opened, so the image chooser and the URL launcher are there for
        // it from the start.
        m_server->session->setPlatform(&m_platform->context);
        m_window = std::make_unique<widgettest::Window>();
        // Default answers for a loaded screen and an accepted save. A test that needs something
        // else registers the same route again, which replaces these.
        m_server->on(kHealth, healthtest::fixture(QStringLiteral("health.json")));
        m_server->on(kSaveProfile, Json::object());
    }

    // From user to used: the window with its screens, then the server whose context they work
    // with, then the platform the server's session points to.
    void cleanup()
    {
        m_window.reset();
        m_server.reset();
        m_platform.reset();
    }

    void showsTheLoadedProfile()
    {
        open();
        QTRY_VERIFY(!m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("healthLoader"))->isLoading());
        QCOMPARE(m_screen->title(), QStringLiteral("Health"));
        // Covers the three kinds of member: the user, another member whose sheet can be opened,
        // and one without a name, who is shown as "Member".
        QCOMPARE(rows(QStringLiteral("memberRow")),
                 (QStringList{u"medical_information | Ana Souza | That’s you"_qs,
                              u"medical_information | Ben Ortiz | Tap to open their emergency sheet"_qs,
                              u"medical_information | Member | Tap to open their emergency sheet"_qs}));
        QCOMPARE(rows(QStringLiteral("contactRow")),
                 (QStringList{u"contact_phone | Rui Souza | Brother · +351 900 000 000"_qs, u"contact_phone | Lia | "_qs}));
        // A private medication swaps its icon for the lock and adds a note. Empty parts are
        // skipped, so Vitamin D has no stray separator before "In Master Inventory".
        QCOMPARE(rows(QStringLiteral("medicationRow")),
                 (QStringList{u"medication | Ventolin | 100 mcg · As needed · In Master Inventory"_qs,
                              u"lock | Sertraline | Daily · Private — only you · In Master Inventory"_qs,
                              u"medication | Vitamin D | In Master Inventory"_qs}));
        QCOMPARE(allergies()->toPlainText(), QStringLiteral("Penicillin"));
        QCOMPARE(m_screen->findChild<QLineEdit *>(QStringLiteral("field_doctor_phone"))->text(), QString());
        QCOMPARE(button("insuranceCardButton")->text(), QStringLiteral("Replace insurance card photo"));
        // Filling the boxes from the answer must not count as an edit, or every load would leave
        // the save button enabled.
        QVERIFY(!button("saveDetailsButton")->isEnabled());
    }

    void missingProfileShowsEmptyBoxes()
    {
        // Has neither a profile nor medications. Missing keys must read as empty values, not as a
        // failed load.
        m_server->on(kHealth, Json{{"contacts", Json::array()}});
        open();
        QTRY_VERIFY(!m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("healthLoader"))->isLoading());
        QCOMPARE(allergies()->toPlainText(), QString());
        QCOMPARE(button("insuranceCardButton")->text(), QStringLiteral("Add insurance card photo"));
        QVERIFY(rows(QStringLiteral("medicationRow")).isEmpty());
    }

    void failedFirstLoadShowsRetry()
    {
        m_server->on(kHealth, 500, Json{{"error", "Server down"}});
        open();
        auto *loader = m_screen->findChild<ui::LoadSwitch *>(QStringLiteral("healthLoader"));
        QTRY_COMPARE(loader->error(), std::optional<QString>(QStringLiteral("Server down")));
        // The route has to answer properly before the retry is requested, as the retry sends the
        // same request again.
        m_server->on(kHealth, healthtest::fixture(QStringLiteral("health.json")));
        Q_EMIT loader->retryRequested();
        QTRY_VERIFY(!loader->error());
        QCOMPARE(allergies()->toPlainText(), QStringLiteral("Penicillin"));
    }

    void typingEnablesSaveAndReloadPutsStoredValuesBack()
    {
        open();
        // Waits for the stored value before typing; an answer that arrived later would overwrite
        // the typed text and spoil the test.
        QTRY_COMPARE(allergies()->toPlainText(), QStringLiteral("Penicillin"));
        allergies()->setPlainText(QStringLiteral("Nuts"));
        QVERIFY(button("saveDetailsButton")->isEnabled());
        m_screen->refresh();
        // The second request shows that the reload really went out. The text alone would not tell
        // a reload from a plain reset of the box.
        QTRY_COMPARE(m_server->count(kHealth), 2);
        QTRY_COMPARE(allergies()->toPlainText(), QStringLiteral("Penicillin"));
        QVERIFY(!button("saveDetailsButton")->isEnabled());
    }

    void savingSendsAllSevenTrimmedKeys()
    {
        open();
        QTRY_COMPARE(allergies()->toPlainText(), QStringLiteral("Penicillin"));
        allergies()->setPlainText(QStringLiteral("  Nuts \n"));
        // Only spaces: the field must be sent as an empty string rather than be left out, so that
        // the server can clear the stored provider.
        m_screen->findChild<QLineEdit *>(QStringLiteral("field_insurance_provider"))->setText(QStringLiteral("   "));
        QTest::mouseClick(button("saveDetailsButton"), Qt::LeftButton);
        QTRY_COMPARE(m_window->messages(), QStringList{QStringLiteral("Health profile saved")});
        const Json body = m_server->lastBody(kSaveProfile);
        // Comparing the dumped text checks the set of keys and their order as well as the values.
        // "  Nuts \n" arrives as "Nuts", and untouched fields are sent along with their loaded
        // values.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"allergies":"Nuts","health_history":"Asthma","doctor_name":"Dr. Reis",)"
                                R"("doctor_phone":"","insurance_provider":"","insurance_member_id":"M-42",)"
                                R"("insurance_group":""})"));
        // One request from opening and one from the reload that follows a successful save.
        QCOMPARE(m_server->count(kHealth), 2);
    }

    void refusedSaveKeepsTheEdits()
    {
        m_server->on(kSaveProfile, 400, Json{{"error", "Too long"}});
        open();
        QTRY_COMPARE(allergies()->toPlainText(), QStringLiteral("Penicillin"));
        allergies()->setPlainText(QStringLiteral("Nuts"));
        QTest::mouseClick(button("saveDetailsButton"), Qt::LeftButton);
        QTRY_COMPARE(m_window->messages(), QStringList{QStringLiteral("Too long")});
        QCOMPARE(allergies()->toPlainText(), QStringLiteral("Nuts"));
        QVERIFY(button("saveDetailsButton")->isEnabled());
        // No reload after a refusal: it would put "Penicillin" back over the text the user still
        // wants to save.
        QCOMPARE(m_server->count(kHealth), 1);
    }

    void addingAMedicationSendsItsBodyAndReplacesUnsavedEdits()
    {
        m_server->on(QStringLiteral("POST /health/medications"), Json{{"id", 20}});
        open();
        QTRY_COMPARE(allergies()->toPlainText(), QStringLiteral("Penicillin"));
        // Left unsaved on purpose, to show further down that the reload after adding a medication
        // replaces it.
        allergies()->setPlainText(QStringLiteral("Unsaved"));
        QTest::mouseClick(button("addMedicationButton"), Qt::LeftButton);
        QTRY_VERIFY(dialog("medicationDialog"));
        ui::Modal *modal = dialog("medicationDialog");
        modal->findChild<ui::TextField *>(QStringLiteral("medNameField"))->setText(QStringLiteral(" Iron "));
        modal->findChild<ui::TextField *>(QStringLiteral("medScheduleField"))->setText(QStringLiteral("Daily"));
        modal->findChild<ui::SwitchRow *>(QStringLiteral("medPrivateSwitch"))->setChecked(true);
        // A new record has nothing to delete yet, so the dialog leaves the button out.
        QVERIFY(!modal->findChild<QPushButton *>(QStringLiteral("deleteButton")));
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(m_server->count(kHealth), 2);
        // The name is trimmed from " Iron ", and the fields nobody touched are sent as empty
        // strings instead of being dropped.
        QCOMPARE(QString::fromStdString(m_server->lastBody(QStringLiteral("POST /health/medications")).dump()),
                 QStringLiteral(R"({"name":"Iron","dose":"","schedule":"Daily","notes":"","is_private":true})"));
        QTRY_COMPARE(allergies()->toPlainText(), QStringLiteral("Penicillin"));
    }

    void blankNameSendsNothing()
    {
        open();
        QTRY_COMPARE(rows(QStringLiteral("contactRow")).size(), 2);
        QTest::mouseClick(button("addContactButton"), Qt::LeftButton);
        QTRY_VERIFY(dialog("contactDialog"));
        ui::Modal *modal = dialog("contactDialog");
        modal->findChild<ui::TextField *>(QStringLiteral("contactNameField"))->setText(QStringLiteral("   "));
        // A filled phone number shows that the blank name alone is enough to stop the request.
        modal->findChild<ui::TextField *>(QStringLiteral("contactPhoneField"))->setText(QStringLiteral("900"));
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        // The dialog closes as after a normal save, so the list of routes is the only sign that
        // nothing was sent.
        QTRY_VERIFY(!dialog("contactDialog"));
        settle();
        QCOMPARE(m_server->routes(), QStringList{kHealth});
    }

    void editingAContactSendsAPut()
    {
        m_server->on(QStringLiteral("PUT /health/contacts/3"), Json::object());
        open();
        QTRY_COMPARE(rows(QStringLiteral("contactRow")).size(), 2);
        // The first contact is Rui Souza, whose id 3 is the one in the PUT path.
        row(QStringLiteral("contactRow"), 0)->activate();
        QTRY_VERIFY(dialog("contactDialog"));
        ui::Modal *modal = dialog("contactDialog");
        QCOMPARE(modal->findChild<ui::TextField *>(QStringLiteral("contactRelationField"))->text(), QStringLiteral("Brother"));
        modal->findChild<ui::TextField *>(QStringLiteral("contactNameField"))->setText(QStringLiteral("Rui S."));
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(m_server->count(kHealth), 2);
        // The unchanged relation and phone are sent with the new name: the request carries the
        // whole contact, not just the difference.
        QCOMPARE(QString::fromStdString(m_server->lastBody(QStringLiteral("PUT /health/contacts/3")).dump()),
                 QStringLiteral(R"({"name":"Rui S.","relation":"Brother","phone":"+351 900 000 000"})"));
    }

    void deletingAMedicationClosesTheDialogAndReloads()
    {
        m_server->on(QStringLiteral("DELETE /health/medications/12"), Json::object());
        open();
        QTRY_COMPARE(rows(QStringLiteral("medicationRow")).size(), 3);
        // The second medication is the private one with id 12, so this also checks that the dialog
        // takes its switch from the record.
        row(QStringLiteral("medicationRow"), 1)->activate();
        QTRY_VERIFY(dialog("medicationDialog"));
        ui::Modal *modal = dialog("medicationDialog");
        QVERIFY(modal->findChild<ui::SwitchRow *>(QStringLiteral("medPrivateSwitch"))->isChecked());
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("deleteButton")), Qt::LeftButton);
        QTRY_COMPARE(m_server->count(kHealth), 2);
        settle();
        QVERIFY(!dialog("medicationDialog"));
        // The full list in order: the reload comes after the delete, and the delete is sent once.
        QCOMPARE(m_server->routes(),
                 (QStringList{kHealth, QStringLiteral("DELETE /health/medications/12"), kHealth}));
    }

    void failedDeleteLeavesTheDialogOpen()
    {
        m_server->on(QStringLiteral("DELETE /health/contacts/4"), 500, Json{{"error", "No"}});
        open();
        QTRY_COMPARE(rows(QStringLiteral("contactRow")).size(), 2);
        // The second contact is Lia, with id 4. She has no relation or phone, so the dialog also
        // has to open on a record with missing keys.
        row(QStringLiteral("contactRow"), 1)->activate();
        QTRY_VERIFY(dialog("contactDialog"));
        QTest::mouseClick(dialog("contactDialog")->findChild<QPushButton *>(QStringLiteral("deleteButton")), Qt::LeftButton);
        QTRY_COMPARE(m_server->count(QStringLiteral("DELETE /health/contacts/4")), 1);
        // Gives the dialog the chance to close wrongly before it is checked to be still open.
        settle();
        QVERIFY(dialog("contactDialog"));
        QTRY_COMPARE(m_window->messages(), QStringList{QStringLiteral("No")});
        dialog("contactDialog")->dismiss();
        settle();
        // Dismissing the dialog after a failed delete must not reload either, since nothing
        // changed on the server.
        QCOMPARE(m_server->count(kHealth), 1);
    }

    void uploadsTheChosenCardAsBase64()
    {
        QTemporaryDir dir;
        QFile image(dir.filePath(QStringLiteral("card.png")));
        QVERIFY(image.open(QIODevice::WriteOnly));
        // The byte 0x89 is not valid UTF-8 on its own, so a file read as text instead of bytes
        // would give different base64.
        image.write("\x89PNG-bytes");
        // Closing flushes the bytes to disk before the screen opens the file by its path.
        image.close();
        m_server->on(QStringLiteral("POST /health/insurance-card/photo"), Json::object());
        // Queued before the click, because the fake chooser hands out what is waiting instead of
        // showing a picker.
        m_platform->chooser.queueImages({platform::ChosenFile{QStringLiteral("card.png"), image.fileName()}});
        open();
        QTRY_COMPARE(m_server->count(kHealth), 1);
        QTest::mouseClick(button("insuranceCardButton"), Qt::LeftButton);
        // The second load is the sign that the upload was accepted; only then is its recorded body
        // read.
        QTRY_COMPARE(m_server->count(kHealth), 2);
        const Json body = m_server->lastBody(QStringLiteral("POST /health/insurance-card/photo"));
        QCOMPARE(QString::fromStdString(body.value("photo_base64", std::string())),
                 QString::fromLatin1(QByteArray("\x89PNG-bytes").toBase64()));
        QCOMPARE(QString::fromStdString(body.value("photo_name", std::string())), QStringLiteral("card.png"));
    }

    // A refused save is shown and the dialog opens again with what was typed.
    void refusedSaveIsShownAndKeepsWhatWasTyped_data()
    {
        // The same steps run for both dialogs. The field column names the text field that must
        // keep its content.
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("field");
        QTest::newRow("medication-add") << u"medicationDialog"_qs << u"POST /health/medications"_qs << u"medNameField"_qs;
        QTest::newRow("contact-add") << u"contactDialog"_qs << u"POST /health/contacts"_qs << u"contactNameField"_qs;
    }
    void refusedSaveIsShownAndKeepsWhatWasTyped()
    {
        QFETCH(QString, dialogName);
        QFETCH(QString, route);
        QFETCH(QString, field);
        m_server->on(route, 500, Json{{"error", "Storage is full"}});
        open();
        QTRY_COMPARE(m_server->count(kHealth), 1);
        QTest::mouseClick(button(dialogName == u"medicationDialog"_qs ? "addMedicationButton" : "addContactButton"),
                          Qt::LeftButton);
        QTRY_VERIFY(dialog(dialogName.toLatin1().constData()));
        ui::Modal *modal = dialog(dialogName.toLatin1().constData());
        modal->findChild<ui::TextField *>(field)->setText(QStringLiteral("Iron"));
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(m_window->messages(), QStringList{QStringLiteral("Storage is full")});
        // Looked up afresh here and below instead of through modal, because the dialog that opens
        // after the refusal can be a different object.
        QTRY_VERIFY(dialog(dialogName.toLatin1().constData()));
        QCOMPARE(dialog(dialogName.toLatin1().constData())->findChild<ui::TextField *>(field)->text(),
                 QStringLiteral("Iron"));
        // Opening the dialog again must not send the request again; that is left to another press
        // on save.
        QCOMPARE(m_server->count(route), 1);
        dialog(dialogName.toLatin1().constData())->dismiss();
    }

    void failedCardUploadIsShown_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << true << u"Too big"_qs;
        // In this row the file is never created, so its path leads nowhere and reading it fails.
        QTest::newRow("unreadable-file") << false << u"Couldn’t read card.png."_qs;
    }
    void failedCardUploadIsShown()
    {
        QFETCH(bool, readable);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile image(dir.filePath(QStringLiteral("card.png")));
        if (readable) {
            QVERIFY(image.open(QIODevice::WriteOnly));
            image.write("png");
            image.close();
        }
        // Registered for both rows. In the unreadable one the expected message is about the file
        // and not "Too big", which shows that the failure was caught on this side.
        m_server->on(QStringLiteral("POST /health/insurance-card/photo"), 413, Json{{"error", "Too big"}});
        m_platform->chooser.queueImages({platform::ChosenFile{QStringLiteral("card.png"), image.fileName()}});
        open();
        QTRY_COMPARE(m_server->count(kHealth), 1);
        QTest::mouseClick(button("insuranceCardButton"), Qt::LeftButton);
        QTRY_COMPARE(m_window->messages(), QStringList{message});
        // The chooser was asked once, and for a single image.
        QCOMPARE(m_platform->chooser.multipleFlags(), QList<bool>({false}));
    }

    void longListsMakeOnlyTheRowsTheColumnShows()
    {
        Json contacts = Json::array();
        Json medications = Json::array();
        for (int i = 1; i <= 300; ++i) {
            // Only an id and a name, so each contact row has an empty subtitle and the rows stay
            // low.
            contacts.push_back(Json{{"id", i}, {"name", "Contact " + std::to_string(i)}});
            medications.push_back(Json{{"id", 1000 + i}, {"name", "Medication " + std::to_string(i)}});
        }
        m_server->on(kHealth, Json{{"contacts", contacts}, {"medications", medications}});
        open();
        auto *contactList = m_screen->findChild<ui::LongList *>(QStringLiteral("contactCards"));
        auto *medicationList = m_screen->findChild<ui::LongList *>(QStringLiteral("medicationCards"));
        QTRY_COMPARE(medicationList->model()->rowCount(), 300);
        QCOMPARE(contactList->model()->rowCount(), 300);
        settle();
        // The first contacts are in view; of the medications, far below them, at most the first
        // screenful is made.
        QVERIFY(contactList->rowWidget(0));
        QVERIFY(contactList->madeRowCount() < 100);
        // Waited for, since rows made before the column was fully laid out may be dropped a little
        // later.
        QTRY_VERIFY(medicationList->madeRowCount() < 30);
        QVERIFY(!medicationList->rowWidget(299));
        // Rows that scrolled out must not linger as hidden children: there are exactly as many row
        // widgets as the list says it has made.
        QCOMPARE(m_screen->findChildren<HealthRow *>(QStringLiteral("contactRow")).size(), contactList->madeRowCount());

        // Scrolled to the last medication: it is made, and the contacts scrolled past are gone
        // (but for the first screenful, kept). The column grows as rows are measured, so the
        // bottom is looked up again until it holds.
        auto *column = m_screen->findChild<QScrollArea *>(QStringLiteral("healthList"));
        // The step limit ends the loop if the last row never appears; the check after it then
        // fails instead of the test hanging.
        for (int step = 0; step < 50 && !medicationList->rowWidget(299); ++step) {
            const int bottom = medicationList->mapTo(column->widget(), QPoint(0, medicationList->height())).y();
            // Puts the end of the list in the middle of the view. With the end at 5000 and a view
            // 600 high, the bar is set to 4700.
            column->verticalScrollBar()->setValue(bottom - column->viewport()->height() / 2);
            QCoreApplication::processEvents();
        }
        QVERIFY(medicationList->rowWidget(299));
        // Record 151 lies in the middle of the contacts, far from the kept first screenful and
        // from the current view.
        QVERIFY(!contactList->rowWidget(150));
        QVERIFY(medicationList->madeRowCount() < 100);
        auto *last = medicationList->rowWidget(299)->findChild<HealthRow *>(QStringLiteral("medicationRow"));
        QCOMPARE(last->title(), u"Medication 300"_qs);

        // A row made only now opens its own record, by a press and by Return.
        QTest::mouseClick(last, Qt::LeftButton);
        QTRY_VERIFY(dialog("medicationDialog"));
        QCOMPARE(dialog("medicationDialog")->findChild<ui::TextField *>(QStringLiteral("medNameField"))->text(),
                 u"Medication 300"_qs);
        QTest::mouseClick(dialog("medicationDialog")->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!dialog("medicationDialog"));
        medicationList->setFocus();
        // Rows count from 0 while the names count from 1, so row 298 is "Medication 299". A
        // different record from the one just clicked shows that the key follows the current row.
        medicationList->setCurrentRow(298);
        QTest::keyClick(medicationList, Qt::Key_Return);
        QTRY_VERIFY(dialog("medicationDialog"));
        QCOMPARE(dialog("medicationDialog")->findChild<ui::TextField *>(QStringLiteral("medNameField"))->text(),
                 u"Medication 299"_qs);
    }

    // A row's texts stand where a plain column of the same labels puts them, at every width and
    // in every height the row is given.
    void rowTextsStandWhereAColumnOfLabelsPutsThem_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("extra");
        const QString longText = u"Mirror this info into Apple’s Medical ID so it can be reached from your locked phone"_qs;
        // Four widths, two heights and four kinds of text give 32 rows. The narrow widths force
        // wrapping, and the extra 30 pixels show where the texts go in a row taller than it needs
        // to be.
        for (int width : {120, 240, 480, 900}) {
            for (int extra : {0, 30}) {
                QTest::addRow("short-%d-%d", width, extra) << u"Ana Souza"_qs << u"Sister · +351 900 000 000"_qs << true << width << extra;
                QTest::addRow("long-%d-%d", width, extra) << longText << longText << true << width << extra;
                QTest::addRow("title only-%d-%d", width, extra) << u"Lia"_qs << QString() << true << width << extra;
                QTest::addRow("no trailing-%d-%d", width, extra) << longText << u"Daily"_qs << false << width << extra;
            }
        }
    }

    void rowTextsStandWhereAColumnOfLabelsPutsThem()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, trailing);
        QFETCH(int, width);
        QFETCH(int, extra);
        // Declared before reference, which is its child on the stack: reference is destroyed first
        // and leaves the holder, so the holder does not delete it a second time.
        QWidget holder;
        auto *row = new HealthRow(u"medication"_qs, QColor(), title, subtitle, trailing ? u"edit"_qs : QString(), &holder);
        auto *titleLabel = row->findChild<QLabel *>(u"rowTitle"_qs);
        auto *subtitleLabel = row->findChild<QLabel *>(u"rowSubtitle"_qs);
        QVERIFY(titleLabel && subtitleLabel);
        // The same labels in a plain column with the row's margins.
        QWidget reference(&holder);
        reference.setMinimumHeight(row->minimumHeight());
        auto *column = new QVBoxLayout(&reference);
        column->setSpacing(2);
        // The right margin is there only with a trailing icon. At a width of 120 the texts get 40
        // pixels with one and 80 without.
        column->setContentsMargins(40, 6, trailing ? 40 : 0, 6);
        QLabel *copies[2];
        for (int i = 0; i < 2; ++i) {
            const QLabel *shown = i == 0 ? titleLabel : subtitleLabel;
            // Made without a parent; adding it to the column hands it to reference.
            copies[i] = new QLabel(shown->text());
            copies[i]->setFont(shown->font());
            // Plain text, so that Qt does not guess a rich text format from the content and
            // measure it differently.
            copies[i]->setTextFormat(Qt::PlainText);
            copies[i]->setWordWrap(true);
            column->addWidget(copies[i]);
        }
        // A hidden label takes neither height nor spacing in a box layout, which is how the row
        // must treat an empty subtitle.
        copies[1]->setVisible(!subtitle.isEmpty());
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(row->hasHeightForWidth(), reference.hasHeightForWidth());
        // The height for a width can come out below the minimum height, as for a single short
        // line, so the larger of the two counts. The reference is measured in the same way.
        const int height = std::max(row->heightForWidth(width), row->minimumHeight());
        QCOMPARE(height, std::max(reference.heightForWidth(width), reference.minimumHeight()));
        row->setGeometry(0, 0, width, height + extra);
        reference.setGeometry(0, 0, width, height + extra);
        // Delivers the pending layout requests now, so that both sides have their final geometry
        // before they are compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(titleLabel->geometry(), copies[0]->geometry());
        QCOMPARE(subtitleLabel->isVisibleTo(row), copies[1]->isVisibleTo(&reference));
        // Without a subtitle both labels are hidden and have no laid out place worth comparing.
        if (!subtitle.isEmpty())
            QCOMPARE(subtitleLabel->geometry(), copies[1]->geometry());
    }

    void rowsScrolledOutShowTheRecordsScrolledInAsFreshRows()
    {
        Json contacts = Json::array();
        Json medications = Json::array();
        for (int i = 1; i <= 300; ++i) {
            Json contact{{"id", i}, {"name", "Contact " + std::to_string(i)}};
            // The optional keys come at different intervals, so neighbouring records differ in
            // what they lack: contact 6 has both parts, contact 7 none. A card that kept a part of
            // its earlier record would show it.
            if (i % 3 == 0)
                contact["relation"] = "Sister";
            if (i % 2 == 0)
                contact["phone"] = "+44 20 7946 " + std::to_string(1000 + i);
            contacts.push_back(contact);
            Json medication{{"id", 1000 + i}, {"name", "Medication " + std::to_string(i)}};
            if (i % 4 == 0)
                medication["dose"] = "10 mg";
            if (i % 5 == 0)
                medication["is_private"] = true;
            medications.push_back(medication);
        }
        m_server->on(kHealth, Json{{"contacts", contacts}, {"medications", medications}});
        open();
        auto *contactList = m_screen->findChild<ui::LongList *>(QStringLiteral("contactCards"));
        auto *medicationList = m_screen->findChild<ui::LongList *>(QStringLiteral("medicationCards"));
        QTRY_COMPARE(medicationList->model()->rowCount(), 300);
        settle();
        // What a row freshly made for the record shows, as the screen tests read it.
        const auto expected = [](const Json &record, bool medication) -> QString {
            const QString name = QString::fromStdString(record["name"].get<std::string>());
            QStringList parts;
            const std::array<const char *, 2> keys = medication ? std::array<const char *, 2>{"dose", "schedule"}
                                                                : std::array<const char *, 2>{"relation", "phone"};
            // The order of the keys is the order of the parts. Medication 20 becomes "lock |
            // Medication 20 | 10 mg · Private — only you · In Master Inventory".
            for (const char *key : keys) {
                if (record.contains(key))
                    parts.append(QString::fromStdString(record[key].get<std::string>()));
            }
            // Having the key is enough here, because the records above carry it only when it is
            // true.
            const bool hidden = medication && record.contains("is_private");
            if (hidden)
                parts.append(u"Private — only you"_qs);
            if (medication)
                parts.append(u"In Master Inventory"_qs);
            const QString icon = medication ? (hidden ? u"lock"_qs : u"medication"_qs) : u"contact_phone"_qs;
            return icon + u" | "_qs + name + u" | "_qs + parts.join(u" · "_qs);
        };
        // Each card and the record it showed first: a card seen with another record was rebound.
        QHash<QWidget *, int> firstShown;
        // Goes over all 300 rows and compares every card that exists at this moment. A failed
        // check returns from this lambda only; the failure is still recorded for the test.
        const auto check = [&](ui::LongList *list, const Json &records, bool medication, const QString &rowName) {
            for (int r = 0; r < 300; ++r) {
                QWidget *card = list->rowWidget(r);
                if (!card)
                    continue;
                auto *row = card->findChild<HealthRow *>(rowName);
                QVERIFY(row);
                const QString shown = row->iconName() + u" | "_qs + row->title() + u" | "_qs + row->subtitle();
                QCOMPARE(shown, expected(records[size_t(r)], medication));
                QVERIFY(card->isVisible());
                // A card can go from a record with a subtitle to one without and back, so the
                // label's visibility has to follow each time.
                QCOMPARE(row->findChild<QLabel *>(QStringLiteral("rowSubtitle"))->isVisibleTo(row),
                         !row->subtitle().isEmpty());
                QCOMPARE(row->accessibleName(), row->title());
                QCOMPARE(row->focusPolicy(), Qt::StrongFocus);
                QVERIFY(row->isEnabled());
                // Writes back the value already stored, so the first record wins: a card first
                // seen with contact 2 keeps 2 when it shows contact 40. The 1000 keeps medication
                // rows apart from contact rows with the same index.
                firstShown.insert(card, firstShown.value(card, r + (medication ? 1000 : 0)));
            }
        };
        auto *column = m_screen->findChild<QScrollArea *>(QStringLiteral("healthList"));
        QScrollBar *bar = column->verticalScrollBar();
        const auto scrollTo = [&](bool down) {
            // The limit ends the scrolling even if the page keeps growing and the end is never
            // reached.
            for (int step = 0; step < 1000; ++step) {
                // Checked before each move, so that every page passed on the way is compared, not
                // just the two ends.
                check(contactList, contacts, false, QStringLiteral("contactRow"));
                check(medicationList, medications, true, QStringLiteral("medicationRow"));
                // Down to the end of the page, or to the last medication when the page goes on below
                // it by more than the half page above the view that the list keeps rows made for.
                QWidget *last = medicationList->rowWidget(299);
                // A made row can still lie outside the view, where its visible region is empty.
                const bool lastInView = last && !last->visibleRegion().isEmpty();
                if (down ? (bar->value() >= bar->maximum() && last) || lastInView : bar->value() == 0)
                    break;
                // One page at a time, so that no stretch of rows is skipped. The maximum is read
                // again in every round because it can change as rows are measured.
                bar->setValue(bar->value() + (down ? bar->pageStep() : -bar->pageStep()));
                QCoreApplication::processEvents();
            }
        };
        scrollTo(true);
        QVERIFY(medicationList->rowWidget(299));
        // The way back matters as well: cards that showed late records now have to take on early
        // ones.
        scrollTo(false);
        QVERIFY(contactList->rowWidget(0));
        // 600 records went by; the cards are few and were given record after record.
        QVERIFY2(firstShown.size() < 150, qPrintable(QString::number(firstShown.size())));
        screenshot(m_window->navigator(), QStringLiteral("health-rebound"));
        // Taken at the top, before any dialog opens, to be compared at the end with a screen whose
        // rows were never reused.
        const QImage afterScrolling = m_window->navigator()->grab().toImage();

        // A press on a rebound card opens the record it shows now, not the one it was made for.
        HealthRow *rebound = nullptr;
        for (int r = 0; r < 300 && !rebound; ++r) {
            QWidget *card = contactList->rowWidget(r);
            // The first record stored for the card is not the one it shows now, so it has been
            // given another record since.
            if (card && firstShown.value(card) != r)
                rebound = card->findChild<HealthRow *>(QStringLiteral("contactRow"));
        }
        QVERIFY(rebound);
        // Remembered before the click, as the record the card shows now is the one the dialog must
        // open.
        const QString title = rebound->title();
        QTest::mouseClick(rebound, Qt::LeftButton);
        QTRY_VERIFY(dialog("contactDialog"));
        QCOMPARE(dialog("contactDialog")->findChild<ui::TextField *>(QStringLiteral("contactNameField"))->text(), title);
        QTest::mouseClick(dialog("contactDialog")->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!dialog("contactDialog"));

        // Back at the top, the screen looked as a screen opened anew, its rows made for these records.
        open();
        // Compares every pixel, which also catches leftovers that the text checks miss, such as a
        // wrong colour or height. It is repeated until the new screen has loaded and drawn the
        // same picture.
        QTRY_COMPARE(m_window->navigator()->grab().toImage(), afterScrolling);
    }

    void memberWithoutIdOpensNothing()
    {
        open();
        QTRY_COMPARE(rows(QStringLiteral("memberRow")).size(), 3);
        // The third row is the nameless member, who has no id to ask a sheet for.
        row(QStringLiteral("memberRow"), 2)->activate();
        settle();
        QCOMPARE(m_window->navigator()->findChildren<EmergencySheetScreen *>().size(), 0);
        m_server->on(QStringLiteral("GET /trips/7/members/9/emergency-sheet"), Json{{"sheet", Json::object()}});
        // A member with an id does open a sheet, so the empty result above comes from the missing
        // id and not from rows that ignore activation.
        row(QStringLiteral("memberRow"), 1)->activate();
        QTRY_COMPARE(m_window->navigator()->findChildren<EmergencySheetScreen *>().size(), 1);
        QCOMPARE(m_window->navigator()->findChild<EmergencySheetScreen *>()->title(),
                 QStringLiteral("Ben Ortiz — emergency sheet"));
    }

    void medicalIdGuideOpensTheHealthAppOnlyWhenItCan()
    {
        open();
        QTRY_COMPARE(m_server->count(kHealth), 1);
        settle();
        m_screen->findChild<HealthRow *>(QStringLiteral("medicalIdRow"))->activate();
        QTRY_VERIFY(m_window->navigator()->findChild<MedicalIdScreen *>());
        auto *guide = m_window->navigator()->findChild<MedicalIdScreen *>();
        QCOMPARE(guide->title(), QStringLiteral("Set up Medical ID"));
        settle();
        screenshot(m_window->navigator(), QStringLiteral("medical-id"));
        const QString block = guide->findChild<QLabel *>(QStringLiteral("copyBlock"))->text();
        // Dose and schedule are joined with dashes here, unlike the dots in the rows of the health
        // screen.
        QVERIFY(block.contains(QStringLiteral(" - Ventolin — 100 mcg — As needed")));
        // The block is meant to be copied out of the app, and the private medication is left out
        // of it.
        QVERIFY(!block.contains(QStringLiteral("Sertraline")));

        auto *openHealth = guide->findChild<QPushButton *>(QStringLiteral("openHealthButton"));
        QTest::mouseClick(openHealth, Qt::LeftButton);
        QTRY_COMPARE(m_window->messages(),
                     QStringList{u"Couldn’t open it from here — open the Health app from your home screen instead."_qs});
        // The launcher is asked whether it can open the address before anything is launched. A
        // refusal leads to the message and no launch.
        QCOMPARE(m_platform->launcher.asked(), QList<QUrl>{QUrl(QStringLiteral("x-apple-health://"))});
        QVERIFY(m_platform->launcher.launched().isEmpty());

        m_platform->launcher.setAvailable(true);
        QTest::mouseClick(openHealth, Qt::LeftButton);
        // Compared without waiting: the launch has to happen within the click itself.
        QCOMPARE(m_platform->launcher.launched(), QList<QUrl>{QUrl(QStringLiteral("x-apple-health://"))});
        settle();
        // Still the single message from the failed try; a successful launch adds none.
        QCOMPARE(m_window->messages().size(), 1);
    }
};

QTEST_MAIN(HealthScreenTest)
#include "tst_healthscreen.moc"
