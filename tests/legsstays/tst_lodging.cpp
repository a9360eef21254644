/*
 * These tests check the lodging list, the sheet that edits one stay, and the traffic that saving
 * causes. The simpler ones build a LodgingSheet directly, set its boxes and compare body(), the
 * JSON it would send. The others open it through showLodgingSheet() on a Window, act on its
 * widgets, close it by Save or dismiss and then run the returned task to its end. TestTrip records
 * the requests and counts the reloads; a reply that matters must be queued before the action that
 * uses it, since unqueued requests get an empty 200.
 */
#include "app/screens/legsstays/entryattachments.h"
#include "app/screens/legsstays/entrydraft.h"
#include "app/screens/lodging/lodgingscreen.h"
#include "app/screens/lodging/lodgingsheet.h"
#include "app/screens/shared/documentssection.h"
#include "app/screens/shared/emaillinkseditor.h"
#include "app/screens/shared/importresult.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/fakefilechooser.h"
#include "platform/ui/modal.h"
#include "platform/ui/textfield.h"
#include "tests/legsstays/legsstaystest.h"
#include "tests/support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace legsstays;

namespace {

// Returns a copy, so a test can alter the stay without touching the graph. An unknown id ends the
// whole run through qFatal, which is why no return follows the loop.
Json stayById(const Json &graph, qint64 id)
{
    for (const Json &stay : graph["stays"]) {
        if (stay.value("id", 0) == id)
            return stay;
    }
    qFatal("no stay %lld", id);
}

// Fills the editor's boxes and clicks its button, as a user would. What happens next depends on
// the sheet: a new stay holds the link until Save, an existing one sends it at once.
void addLink(EntryAttachments *attachments, const QString &label, const QString &url)
{
    EmailLinksEditor *editor = attachments->linksEditor();
    editor->labelField()->setText(label);
    editor->urlField()->setText(url);
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
}

} // namespace

class LodgingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so the widgets of all the tests are created with the theme
    // in place.
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void staysSortAndShowTheirCards()
    {
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        QList<qint64> order;
        // A stay whose id cannot be read is listed as -1, so it shows up in the comparison instead
        // of shortening the list.
        for (const Json &stay : LodgingScreen::sorted(trip.context().stays()))
            order << pickInt(stay, {"id"}).value_or(-1);
        QCOMPARE(order, (QList<qint64>{52, 51, 53}));

        const Json azul = stayById(graph, 51);
        // The card texts come from static functions, so they can be checked from the JSON before a
        // screen exists.
        QCOMPARE(LodgingScreen::cardLines(trip.context(), azul),
                 (QStringList{QStringLiteral("Short-term rental"), QStringLiteral("Rua 1"),
                              QStringLiteral("Jun 3, 2025 · 3:00 PM → Jun 5, 2025 · 11:00 AM")}));
        QCOMPARE(LodgingScreen::wifiLine(azul), QStringLiteral("Wi-Fi: Azul  ·  Password: sol"));
        // A password without a network name shows no Wi-Fi line at all.
        QCOMPARE(LodgingScreen::wifiLine(stayById(graph, 52)), QString());
        QCOMPARE(LodgingScreen::wifiLine(Json{{"wifiName", "Net"}}), QStringLiteral("Wi-Fi: Net"));

        auto *screen = new LodgingScreen(trip.context());
        Window window(screen);
        const QList<QWidget *> cards = screen->findChildren<QWidget *>(QStringLiteral("entryCard"));
        QCOMPARE(cards.size(), 3);
        QStringList titles;
        for (QLabel *title : screen->findChildren<QLabel *>(QStringLiteral("entryTitle")))
            titles << title->text();
        QVERIFY(titles.contains(QStringLiteral("Lodging")));
        QStringList tags;
        for (QLabel *tag : screen->findChildren<QLabel *>(QStringLiteral("entryTag")))
            tags << tag->text();
        // Three cards but a single tag: 220 is the unit number of stay 51, the one
        // existingStayRoundTrips() reads back.
        QCOMPARE(tags, QStringList{QStringLiteral("Unit 220")});
        QCOMPARE(screen->floatingButton()->text(), QStringLiteral("Add lodging"));

        Json empty = graph;
        empty["stays"] = Json::array();
        // The screen is already open, so it has to follow the source by itself. The label is
        // looked up straight away, without running the event loop, so the list must be rebuilt
        // within replace().
        trip.source().replace(empty);
        auto *text = screen->findChild<QLabel *>(QStringLiteral("emptyListText"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("No lodging yet — add where you're staying."));
    }

    // Only the name is typed, and its surrounding spaces are trimmed. The remaining values in the
    // body are the sheet's own defaults.
    void newStayOpensWithDefaults()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        LodgingSheet sheet(trip.context(), std::nullopt);
        sheet.field(QStringLiteral("name"))->setText(QStringLiteral(" Casa "));
        QCOMPARE(sheet.typeBox()->currentText(), QStringLiteral("Hotel"));
        QCOMPARE(sheet.stopBox()->currentText(), QStringLiteral("No location"));
        QStringList stops;
        for (int i = 0; i < sheet.stopBox()->count(); ++i)
            stops << sheet.stopBox()->itemText(i);
        QCOMPARE(stops, (QStringList{QStringLiteral("No location"), QStringLiteral("Lisbon"), QStringLiteral("Porto")}));
        // The stay runs from June 1 to June 5, giving 4 nights, and start_date is the day of the
        // check-in. Empty boxes and "No location" add no key, while share_override is sent as an
        // explicit null. Comparing the dumped texts makes an extra key fail the test too.
        QCOMPARE(sheet.body().dump(),
                 Json::parse(R"({"name":"Casa","lodging_type":"hotel","check_in":"2025-06-01T15:00",
                     "check_out":"2025-06-05T11:00","start_date":"2025-06-01","nights":4,"share_override":null})")
                     .dump());
    }

    void existingStayRoundTrips()
    {
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        LodgingSheet sheet(trip.context(), stayById(graph, 51));
        // The stored stop is not a current one: nothing is selected, and the id is kept.
        QCOMPARE(sheet.stopBox()->currentIndex(), -1);
        // Stored values are turned into what the boxes show, so the cost appears here as 19.99 and
        // goes back into the body as 1999 cents.
        QCOMPARE(sheet.area(QStringLiteral("comment"))->toPlainText(), QStringLiteral("Key under the mat"));
        QCOMPARE(sheet.field(QStringLiteral("cost"))->text(), QStringLiteral("19.99"));
        // The edited address is trimmed and written to both address and place in the body.
        sheet.field(QStringLiteral("address"))->setText(QStringLiteral("  Rua 2 "));
        // Clearing a box removes its key from the body altogether; it is not sent as an empty
        // text.
        sheet.field(QStringLiteral("wifi_password"))->setText(QString());
        // location_id stays 99 although no stop is selected, so saving an untouched stop does not
        // lose it. June 3 to June 5 gives 2 nights.
        QCOMPARE(sheet.body().dump(),
                 Json::parse(R"({"name":"Casa Azul","unit_number":"220","wifi_name":"Azul","lodging_type":"rental",
                     "address":"Rua 2","place":"Rua 2","location_id":99,"check_in":"2025-06-03T15:00",
                     "check_out":"2025-06-05T11:00","start_date":"2025-06-03","nights":2,"cost_cents":1999,
                     "comment":"Key under the mat","share_override":null})")
                     .dump());

        // A type outside the five opens as Other with an empty custom box.
        LodgingSheet hostel(trip.context(), stayById(graph, 52));
        QCOMPARE(hostel.lodgingType(), QStringLiteral("other"));
        QCOMPARE(hostel.field(QStringLiteral("custom_type"))->text(), QString());
        hostel.field(QStringLiteral("custom_type"))->setText(QStringLiteral("Boat"));
        const Json body = hostel.body();
        QCOMPARE(body["lodging_type"], Json("other"));
        QCOMPARE(body["custom_type"], Json("Boat"));
        // Nothing in this test sets the sharing choice, so this value was carried over from the
        // stored stay.
        QCOMPARE(body["share_override"], Json("dont_share"));
        QVERIFY(!body.contains("location_id"));
        // "Boat" was typed, yet custom_type leaves the body as soon as the type is no longer
        // "other".
        hostel.setLodgingType(QStringLiteral("hotel"));
        QVERIFY(!hostel.body().contains("custom_type"));
    }

    void checkInChangeMovesTheCheckOut()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        LodgingSheet sheet(trip.context(), std::nullopt);
        // The new check-in on June 5 at 14:00 falls after the default check-out on June 5 at
        // 11:00, so the check-out moves to the day after the check-in and keeps its hour: June 6,
        // 11:00.
        sheet.setCheckIn(QStringLiteral("2025-06-05T14:00"));
        QCOMPARE(sheet.dates().checkOut(), std::optional<QString>(QStringLiteral("2025-06-06T11:00")));
        // From here on the check-out is set by hand. The next check-in, June 6, is still before
        // June 8, so the check-out must stay where it is.
        sheet.setCheckOut(QStringLiteral("2025-06-08T10:00"));
        sheet.setCheckIn(QStringLiteral("2025-06-06T14:00"));
        QCOMPARE(sheet.dates().checkOut(), std::optional<QString>(QStringLiteral("2025-06-08T10:00")));
    }

    // Of the imported values, only those named in the applied set are written. The item offers a
    // door code and a check-in too, but neither is named, so the typed 1234 and the default
    // check-in remain.
    void importFillsTheAppliedFields()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        LodgingSheet sheet(trip.context(), std::nullopt);
        sheet.field(QStringLiteral("door_code"))->setText(QStringLiteral("1234"));
        // The item mixes spellings: the applied name wifi_name has to find the value under
        // wifiName.
        const Json item = Json::parse(R"({"address":"Rua 9","doorCode":"9999","wifiName":"Net",
            "checkout_instructions":"Leave keys","check_in":"2025-06-02T16:00","check_out":"2025-06-04T10:00"})");
        sheet.applyImport(item, {QStringLiteral("address"), QStringLiteral("wifi_name"),
                                 QStringLiteral("checkout_instructions"), QStringLiteral("check_out")});
        QCOMPARE(sheet.field(QStringLiteral("address"))->text(), QStringLiteral("Rua 9"));
        QCOMPARE(sheet.field(QStringLiteral("wifi_name"))->text(), QStringLiteral("Net"));
        QCOMPARE(sheet.field(QStringLiteral("door_code"))->text(), QStringLiteral("1234"));
        QCOMPARE(sheet.area(QStringLiteral("checkout_instructions"))->toPlainText(), QStringLiteral("Leave keys"));
        QCOMPARE(sheet.dates().checkIn(), std::optional<QString>(QStringLiteral("2025-06-01T15:00")));
        QCOMPARE(sheet.dates().checkOut(), std::optional<QString>(QStringLiteral("2025-06-04T10:00")));
        // An imported check-out counts as set by hand, so later check-in changes treat it like one
        // the user picked.
        QVERIFY(sheet.dates().manualCheckOut());
        // The hand-set flag keeps the imported check-out while it is after the check-in.
        sheet.setCheckIn(QStringLiteral("2025-06-02T15:00"));
        QCOMPARE(sheet.dates().checkOut(), std::optional<QString>(QStringLiteral("2025-06-04T10:00")));
    }

    // A number in the list is taken as its text, 7 as "7". An applied value that is not a list, or
    // an import that is not an object, gives an empty set, so nothing is filled in.
    void appliedKeysComeOnlyFromAList()
    {
        QCOMPARE(EntryAttachments::appliedKeys(Json::parse(R"({"import":{"applied":["address",7]}})")),
                 (QSet<QString>{QStringLiteral("address"), QStringLiteral("7")}));
        QVERIFY(EntryAttachments::appliedKeys(Json::parse(R"({"import":{"applied":"address"}})")).isEmpty());
        QVERIFY(EntryAttachments::appliedKeys(Json::parse(R"({"import":[1]})")).isEmpty());
    }

    // The id at the top of the reply wins over the one inside item, 5 over 6. An item that is not
    // an object yields no id instead of an error.
    void createdIdComesFromTheReplyOrItsItem()
    {
        QCOMPARE(createdItemId(Json{{"id", 5}, {"item", {{"id", 6}}}}), std::optional<qint64>(5));
        QCOMPARE(createdItemId(Json{{"item", {{"id", 6}}}}), std::optional<qint64>(6));
        QCOMPARE(createdItemId(Json{{"item", 6}}), std::nullopt);
    }

    void newStaySendsItsLinksThenFilesInOrder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // QVERIFY returns from the function it stands in, so a failed open leaves this lambda and
        // is recorded as a failure there. The lambda must return void for that to compile.
        const auto write = [&dir](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            return;
        };
        write(QStringLiteral("a.pdf"), "AAA");
        write(QStringLiteral("b.txt"), "BB");

        // The registry, the chooser and the context are locals that get linked by plain pointers.
        // They are declared before the trip, so they are destroyed after it.
        engine::ServiceRegistry services;
        platform::FakeFileChooser chooser;
        services.publish(QStringLiteral("FilePickerPlugin"), &chooser);
        engine::AppContext platform;
        platform.services = &services;

        TestTrip trip(fixture(QStringLiteral("trip.json")));
        trip.context().session().setPlatform(&platform);
        auto *page = blankPage();
        Window window(page);
        // The sheet is already open when this returns; the task stays pending until the sheet
        // closes, so the test can work on the widgets in between.
        auto task = showLodgingSheet(page, trip.context());
        auto *sheet = window.sheet<LodgingSheet>();
        QVERIFY(sheet);
        sheet->field(QStringLiteral("name"))->setText(QStringLiteral("Casa"));

        chooser.setNextFiles({{QStringLiteral("a.pdf"), dir.filePath(QStringLiteral("a.pdf"))},
                              {QStringLiteral("b.txt"), dir.filePath(QStringLiteral("b.txt"))}});
        sheet->attachments()->documentsSection()->uploadBox()->browse();
        // The fake chooser answers at once, so the box is idle again without the event loop having
        // to run.
        QVERIFY(!sheet->attachments()->documentsSection()->uploadBox()->isBusy());
        addLink(sheet->attachments(), QStringLiteral("Portal"), QStringLiteral("https://p.test"));
        // The same link a second time, on purpose: held links are not merged, so it counts towards
        // the 3 below and is sent on its own.
        addLink(sheet->attachments(), QStringLiteral("Portal"), QStringLiteral("https://p.test"));
        addLink(sheet->attachments(), QStringLiteral("Mail"), QStringLiteral("https://m.test"));
        QCOMPARE(sheet->attachments()->linksEditor()->links().size(), 3);
        // Links and files need the id of a stay that does not exist yet, so up to Save they are
        // only held in the sheet.
        QVERIFY(trip.transport().requests().isEmpty());

        // Answers the create request, and its 88 must appear in the paths that follow. The five
        // later requests get the transport's default reply.
        trip.transport().enqueue(reply(200, Json{{"id", 88}}));
        // The Save button belongs to the modal, not to the sheet, so the search starts from the
        // modal around it.
        QTest::mouseClick(ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        // The session was given a plain pointer to a local, so it is taken back once the sheet is
        // done with it.
        trip.context().session().setPlatform(nullptr);

        const QStringList sent = trip.requestLines();
        QCOMPARE(sent, (QStringList{QStringLiteral("POST /trips/7/items/stays"),
                                    QStringLiteral("POST /trips/7/items/stays/88/email-links"),
                                    QStringLiteral("POST /trips/7/items/stays/88/email-links"),
                                    QStringLiteral("POST /trips/7/items/stays/88/email-links"),
                                    QStringLiteral("POST /trips/7/items/stays/88/documents"),
                                    QStringLiteral("POST /trips/7/items/stays/88/documents")}));
        const QList<HttpRequest> &requests = trip.transport().requests();
        // Request 0 creates the stay, 1 to 3 are the links and 4 and 5 the files, so index 3 is
        // the last link added.
        QCOMPARE(bodyJson(requests.at(3))["label"], Json("Mail"));
        const Json first = bodyJson(requests.at(4));
        QCOMPARE(first["name"], Json("a.pdf"));
        // Base64 of the three bytes "AAA" written to a.pdf above, which shows that the file's
        // content was sent and not just its name.
        QCOMPARE(first["data_base64"], Json("QUFB"));
        QCOMPARE(bodyJson(requests.at(5))["name"], Json("b.txt"));
        // One reload for the whole save, not one for each of the six requests.
        QCOMPARE(trip.reloads(), 1);
    }

    // The entry exists but cannot be named: the trip shows it, and the links held for it are
    // named in an error instead of vanishing.
    void createReplyWithoutIdSaysWhatWasNotAttached()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        auto *page = blankPage();
        Window window(page);
        auto task = showLodgingSheet(page, trip.context());
        auto *sheet = window.sheet<LodgingSheet>();
        sheet->field(QStringLiteral("name"))->setText(QStringLiteral("Casa"));
        addLink(sheet->attachments(), QStringLiteral("Portal"), QStringLiteral("https://p.test"));
        addLink(sheet->attachments(), QStringLiteral("Mail"), QStringLiteral("https://m.test"));
        // Neither an id nor an item, so createdItemId() finds nothing and there is no path to send
        // the links to.
        trip.transport().enqueue(reply(200, Json{{"ok", true}}));
        QTest::mouseClick(ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        // Only the create request goes out. It did succeed, so the trip is still reloaded once to
        // show the new stay.
        QCOMPARE(trip.requestLines(), QStringList{QStringLiteral("POST /trips/7/items/stays")});
        QCOMPARE(trip.reloads(), 1);
        // The message is allowed to arrive a little after the task has finished, so the check
        // polls. It names the held links by label, in the order they were added.
        QTRY_COMPARE(window.messages(),
                     QStringList{QStringLiteral("Saved, but the server did not say which entry it made, so these were "
                                                "not attached: Portal, Mail. Open the entry and add them "
                                                "again.")});
    }

    // The same reply without an id, but with nothing held nothing was lost, so the user is told
    // nothing and the trip is simply reloaded.
    void createReplyWithoutIdAndNothingHeldIsQuiet()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        auto *page = blankPage();
        Window window(page);
        auto task = showLodgingSheet(page, trip.context());
        auto *sheet = window.sheet<LodgingSheet>();
        sheet->field(QStringLiteral("name"))->setText(QStringLiteral("Casa"));
        trip.transport().enqueue(reply(200, Json{{"ok", true}}));
        QTest::mouseClick(ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(trip.reloads(), 1);
        QVERIFY(window.messages().isEmpty());
    }

    // The stay sheet over its page at two window sizes: a scrim over the whole page, the panel
    // inside the window, Save in the action row below the scrolling body, focus on the first box;
    // a wheel turn over the Type box scrolls the form and leaves Hotel alone.
    void staySheetFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x900") << QSize(1280, 900);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void staySheetFitsTheWindow()
    {
        QFETCH(QSize, window);
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        auto *page = blankPage();
        Window shown(page);
        // Resized before the sheet opens, so that the sheet is laid out for this row's size from
        // the start.
        shown.navigator()->resize(window);
        auto task = showLodgingSheet(page, trip.context());
        auto *sheet = shown.sheet<LodgingSheet>();
        QVERIFY(sheet);
        ui::Modal *modal = ui::Modal::of(sheet);
        QVERIFY(modal);
        // The overlay may get its final size only after events have run, so this polls; the panel
        // is measured after it has settled.
        QTRY_COMPARE(modal->geometry(), page->rect());
        const QRect panel = modal->panel()->geometry();
        QVERIFY(page->rect().contains(panel));
        // Catches a panel that fits only because it has collapsed: at least half the page height
        // must be in use.
        QVERIFY(panel.height() > page->height() / 2);
        auto *save = modal->findChild<QPushButton *>(QStringLiteral("saveButton"));
        QVERIFY(save);
        // Being outside the sheet, the button does not scroll away with the form.
        QVERIFY(!sheet->isAncestorOf(save));
        // The button's position is relative to its own parent, so it is mapped into the panel's
        // coordinates before the two rectangles are compared.
        QVERIFY(modal->panel()->rect().contains(QRect(save->mapTo(modal->panel(), QPoint(0, 0)), save->size())));
        // Asks the navigator, not the application, for its focus widget, so the check does not
        // depend on the window being active on the desktop.
        QCOMPARE(shown.navigator()->focusWidget(), sheet->field(QStringLiteral("name"))->lineEdit());
        screenshot(shown.navigator(), QStringLiteral("stay-sheet-%1x%2").arg(window.width()).arg(window.height()));

        QComboBox *type = sheet->typeBox();
        QCOMPARE(type->currentText(), QStringLiteral("Hotel"));
        const QPointF at = type->rect().center();
        // An angle delta of -120 is one wheel notch downwards. An ordinary combo box would step to
        // its next entry on this, changing the type while the user only meant to scroll.
        QWheelEvent wheel(at, type->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(type, &wheel);
        QCOMPARE(type->currentText(), QStringLiteral("Hotel"));

        // Closes the sheet so that the pending task can finish; without it the next line would
        // have nothing to wait for.
        modal->dismiss();
        QVERIFY(runTask(std::move(task)).value);
    }

    void blankNameOrDismissSavesNothing()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        auto *page = blankPage();
        Window window(page);
        auto task = showLodgingSheet(page, trip.context());
        auto *sheet = window.sheet<LodgingSheet>();
        // Spaces alone count as no name. Saving then closes the sheet without a request, even
        // though an address was entered.
        sheet->field(QStringLiteral("name"))->setText(QStringLiteral("   "));
        sheet->field(QStringLiteral("address"))->setText(QStringLiteral("Rua 1"));
        QTest::mouseClick(ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);

        auto dismissed = showLodgingSheet(page, trip.context());
        // Window::sheet() passes over hidden modals, so this picks up the sheet just opened.
        auto *second = window.sheet<LodgingSheet>();
        second->field(QStringLiteral("name"))->setText(QStringLiteral("Casa"));
        ui::Modal::of(second)->dismiss();
        QVERIFY(runTask(std::move(dismissed)).value);

        QVERIFY(trip.transport().requests().isEmpty());
        QCOMPARE(trip.reloads(), 0);
        QVERIFY(window.messages().isEmpty());
    }

    // Follows one import from the click on a link's row to the closing of the result dialog, then
    // dismisses the sheet to show that the import alone does not reload the trip.
    void importFillsTheSheetRelistsAndReports()
    {
        Json graph = fixture(QStringLiteral("trip.json"));
        Json stay = stayById(graph, 52);
        // Only this copy gets the link, not the trip's graph, so the row in the editor comes from
        // the stay handed to the sheet.
        stay["email_links"] = Json::array({Json{{"id", 5}, {"label", "Portal"}, {"url", "https://p.test"}}});
        TestTrip trip(graph);
        auto *page = blankPage();
        Window window(page);
        auto task = showLodgingSheet(page, trip.context(), stay);
        auto *sheet = window.sheet<LodgingSheet>();
        // An edit not yet saved. The reply carries "Ana" for this field but does not list it as
        // applied, so "Rita" has to survive.
        sheet->field(QStringLiteral("host_contact"))->setText(QStringLiteral("Rita"));

        // Only the import request has a queued reply. The listing that follows falls back to the
        // default for GET, an empty list, which is why the editor ends up without links.
        trip.transport().enqueue(reply(200, Json::parse(R"({"import":{"applied":["door_code","check_in"]},
            "item":{"door_code":"4321","host_contact":"Ana","check_in":"2025-06-02T16:00"}})")));
        const QList<QWidget *> rows = sheet->attachments()->linksEditor()->findChildren<QWidget *>(QStringLiteral("linkRow"));
        QCOMPARE(rows.size(), 1);
        QTest::mouseClick(rows.first()->findChild<QPushButton *>(QStringLiteral("importButton")), Qt::LeftButton);

        QCOMPARE(sheet->field(QStringLiteral("door_code"))->text(), QStringLiteral("4321"));
        QCOMPARE(sheet->field(QStringLiteral("host_contact"))->text(), QStringLiteral("Rita"));
        QCOMPARE(sheet->dates().checkIn(), std::optional<QString>(QStringLiteral("2025-06-02T16:00")));
        QCOMPARE(trip.requestLines(), (QStringList{QStringLiteral("POST /trips/7/items/stays/52/email-links/5/import"),
                                                   QStringLiteral("GET /trips/7/items/stays/52/email-links")}));
        // The relisted (empty) links replace the shown ones; the editor waits for the result dialog.
        QVERIFY(sheet->attachments()->linksEditor()->links().isEmpty());
        QVERIFY(sheet->attachments()->linksEditor()->isBusy());
        auto *dialog = window.navigator()->findChild<ui::Modal *>(QStringLiteral("importResultDialog"));
        QVERIFY(dialog);
        dialog->dismiss();
        // Closing the dialog releases the editor through the event loop, so its busy state is
        // waited for, not read at once.
        QVERIFY(QTest::qWaitFor([&] { return !sheet->attachments()->linksEditor()->isBusy(); }));

        ui::Modal::of(sheet)->dismiss();
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(trip.reloads(), 0);
    }

    // An existing stay has an id, so a link is posted as soon as it is added and the list is then
    // fetched again; Save plays no part in it.
    void linksOfAnExistingStayGoToTheServerAtOnce()
    {
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        auto *page = blankPage();
        Window window(page);
        auto task = showLodgingSheet(page, trip.context(), stayById(graph, 52));
        auto *sheet = window.sheet<LodgingSheet>();
        // Replies are used in the order they are queued: this one for the POST, the next for the
        // GET that relists the links.
        trip.transport().enqueue(reply(200, Json{{"id", 3}}));
        trip.transport().enqueue(reply(200, Json::array({Json{{"id", 3}, {"label", "Portal"}, {"url", "https://p.test"}}})));
        addLink(sheet->attachments(), QStringLiteral("Portal"), QStringLiteral("https://p.test"));
        QVERIFY(!sheet->attachments()->linksEditor()->isBusy());
        QCOMPARE(sheet->attachments()->linksEditor()->links().size(), 1);
        // The link shown is the one the server listed, no longer one held for a later save.
        QVERIFY(!sheet->attachments()->linksEditor()->links().first().pending);

        ui::Modal::of(sheet)->dismiss();
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(trip.requestLines(), (QStringList{QStringLiteral("POST /trips/7/items/stays/52/email-links"),
                                                   QStringLiteral("GET /trips/7/items/stays/52/email-links")}));
        // Links were changed but the stay itself was not saved, so dismissing the sheet does not
        // reload the trip.
        QCOMPARE(trip.reloads(), 0);
    }
};

// Real widgets are created and shown, so this needs the main that sets up a full QApplication;
// initTestCase() relies on it through qApp.
QTEST_MAIN(LodgingTest)
#include "tst_lodging.moc"
