/*
 * Drives the travel list and its edit sheet against a trip loaded from trip.json and a test
 * transport that records requests. A test queues the reply it cares about, acts through fields,
 * buttons or the sheet's own methods, and then reads the request lines, bodies, reload count and
 * messages. Sheets are built directly where only body() or the lookup card matters. Where saving
 * or deleting matters they are opened through showTravelSheet, whose task must be run to its end
 * before the outcome is checked.
 */
#include "app/screens/legsstays/entryattachments.h"
#include "app/screens/legsstays/entrydraft.h"
#include "app/screens/shared/emaillinkseditor.h"
#include "app/screens/travel/flightlookupcard.h"
#include "app/screens/travel/travelscreen.h"
#include "app/screens/travel/travelsheet.h"
#include "app/theme.h"
#include "platform/ui/textfield.h"
#include "tests/legsstays/legsstaystest.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace legsstays;

namespace {

// A record without a readable id becomes -1 instead of being skipped, so positions in the result
// still match positions in the input.
QList<qint64> ids(const std::vector<Json> &records)
{
    QList<qint64> result;
    for (const Json &record : records)
        result << pickInt(record, {"id"}).value_or(-1);
    return result;
}

// Returns a copy, so the graph passed in may be a temporary. An id that is not there ends the
// whole test program through qFatal, which does not return; that is why no value follows it.
Json legById(const Json &graph, qint64 id)
{
    for (const Json &leg : graph["legs"]) {
        if (leg.value("id", 0) == id)
            return leg;
    }
    qFatal("no leg %lld", id);
}

// The field is used without a null check, so the key must be one the sheet has.
void typeInto(TravelSheet *sheet, const char *key, const QString &text)
{
    sheet->field(QString::fromLatin1(key))->setText(text);
}

// Clicks the editor's own add button instead of changing the draft, so a link takes the same path
// as one entered by a user.
void addLink(EntryAttachments *attachments, const QString &label, const QString &url)
{
    EmailLinksEditor *editor = attachments->linksEditor();
    editor->labelField()->setText(label);
    editor->urlField()->setText(url);
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
}

} // namespace

// Each test builds its own TestTrip, so recorded requests and the reload count start afresh and
// the tests do not depend on their order.
class TravelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void legsSortByDepartureThenLegDate()
    {
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        const QList<qint64> order = ids(TravelScreen::sorted(trip.context().legs()));
        QCOMPARE(order.mid(0, 3), (QList<qint64>{42, 45, 41}));
        // Legs 43 and 44 may come in either order after the first three, so the tail is compared
        // as a set.
        QCOMPARE(QSet<qint64>(order.begin() + 3, order.end()), (QSet<qint64>{43, 44}));
    }

    void cardLines_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("flight") << qint64(42)
                                << QStringList{QStringLiteral("TAP TP 202"), QStringLiteral("Boston → Lisbon"),
                                               QStringLiteral("Jun 1, 2025 · 8:30 AM → Jun 1, 2025 · 8:05 PM"),
                                               QStringLiteral("Tracked: Delayed · Gate A12")};
        // The missing destination is shown as a dash because the origin is known, while a leg
        // without either time gets no time line at all.
        QTest::newRow("train") << qint64(41)
                               << QStringList{QStringLiteral("CP AP 131"), QStringLiteral("Lisbon → —"),
                                              QStringLiteral("Conf # XK9"), QStringLiteral("Added by Ben")};
        // A snapshot of the wrong type gives no tracking line, but an empty one, in the next row,
        // still gives the prefix with nothing after it.
        QTest::newRow("snapshot not a map") << qint64(43) << QStringList{};
        QTest::newRow("empty snapshot") << qint64(44) << QStringList{QStringLiteral("Tracked: ")};
        QTest::newRow("departure without arrival") << qint64(45) << QStringList{QStringLiteral("Jun 2, 2025 · 9:00 AM → —")};
    }

    void cardLines()
    {
        QFETCH(qint64, id);
        QFETCH(QStringList, lines);
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        QCOMPARE(TravelScreen::cardLines(trip.context(), legById(graph, id)), lines);
    }

    void screenListsLegsAndFollowsReloads()
    {
        Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        auto *screen = new TravelScreen(trip.context());
        Window window(screen);
        QCOMPARE(screen->findChildren<QWidget *>(QStringLiteral("entryCard")).size(), 5);
        const QList<QLabel *> titles = screen->findChildren<QLabel *>(QStringLiteral("entryTitle"));
        QCOMPARE(titles.first()->text(), QStringLiteral("Flight"));
        QCOMPARE(screen->floatingButton()->text(), QStringLiteral("Add travel"));

        // The first card belongs to leg 42, which sorts first; the sheet it opens is recognised by
        // that leg's number, TP 202.
        QTest::mouseClick(screen->findChildren<QWidget *>(QStringLiteral("entryCard")).first(), Qt::LeftButton);
        auto *sheet = window.sheet<TravelSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Edit travel"));
        QCOMPARE(sheet->field(QStringLiteral("identifier"))->text(), QStringLiteral("TP 202"));
        ui::Modal::of(sheet)->dismiss();
        // No event loop runs here, so objects waiting in deleteLater() are deleted by hand. The
        // same call after the reload matters for the count, because findChildren also finds
        // widgets that still wait for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        graph["legs"] = Json::array();
        trip.source().replace(graph);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(screen->findChildren<QWidget *>(QStringLiteral("entryCard")).size(), 0);
        auto *empty = screen->findChild<QLabel *>(QStringLiteral("emptyListText"));
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("No travel legs yet — add a flight, train, bus or anything else."));
    }

    void editorOpensWithTheStoredKind()
    {
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        const TravelSheet fresh(trip.context(), std::nullopt);
        QCOMPARE(fresh.kind(), QStringLiteral("flight"));
        // The sheet itself is never shown, so isVisible() would be false whatever the kind.
        // isVisibleTo() tells whether the card would appear once its sheet did.
        QVERIFY(fresh.lookupCard()->isVisibleTo(&fresh));

        TravelSheet ferry(trip.context(), legById(graph, 43));
        QCOMPARE(ferry.kind(), QStringLiteral("custom"));
        QCOMPARE(ferry.field(QStringLiteral("custom_mode"))->text(), QStringLiteral("ferry"));
        typeInto(&ferry, "carrier", QStringLiteral("Tejo"));
        const Json body = ferry.body();
        QCOMPARE(body["mode"], Json("custom"));
        QCOMPARE(body["custom_mode"], Json("ferry"));
        // Leg 43 is the one whose snapshot is not a map, and such a value is left out of the body
        // instead of being sent back.
        QVERIFY(!body.contains("flight_snapshot"));

        // Switching away keeps the typed word in the box but out of the body; back shows it again.
        ferry.setKind(QStringLiteral("train"));
        QVERIFY(!ferry.body().contains("custom_mode"));
        ferry.setKind(QStringLiteral("custom"));
        QCOMPARE(ferry.body()["custom_mode"], Json("ferry"));

        // Leg 45 opens as custom with an empty word box, so flight is the default for a new leg
        // and not a fallback for a stored one.
        const TravelSheet noMode(trip.context(), legById(graph, 45));
        QCOMPARE(noMode.kind(), QStringLiteral("custom"));
        QCOMPARE(noMode.field(QStringLiteral("custom_mode"))->text(), QString());
    }

    void bodyOfAnExistingLeg()
    {
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        TravelSheet sheet(trip.context(), legById(graph, 42));
        // The stored 1250 cents are shown with two decimals, and the body below turns the text
        // back into 1250, so opening and saving does not change the cost.
        QCOMPARE(sheet.field(QStringLiteral("cost"))->text(), QStringLiteral("12.50"));
        // A field holding only blanks counts as empty, so the expected body has no seat key.
        typeInto(&sheet, "seat", QStringLiteral("  "));
        // The leg date is the day of the departure, and the snapshot goes back whole, including
        // the key named extra. Comparing dumps is stricter than comparing values: 1250.0 in place
        // of 1250 would fail, although the two numbers are equal.
        const Json expected = Json::parse(R"({"mode":"flight","carrier":"TAP","identifier":"TP 202",
            "from_place":"Boston","to_place":"Lisbon","depart_at":"2025-06-01T08:30","arrive_at":"2025-06-01T20:05",
            "leg_date":"2025-06-01","cost_cents":1250,
            "flight_snapshot":{"carrier":"TAP","status":"Delayed","gate_origin":"A12","extra":1},
            "share_override":"dont_share"})");
        QCOMPARE(sheet.body().dump(), expected.dump());

        // A departure that does not parse is sent as it is, without a leg date; arrival unchanged.
        sheet.setDeparture(QStringLiteral("soon"));
        const Json changed = sheet.body();
        QCOMPARE(changed["depart_at"], Json("soon"));
        QCOMPARE(changed["arrive_at"], Json("2025-06-01T20:05"));
        QVERIFY(!changed.contains("leg_date"));
        sheet.setDeparture(std::nullopt);
        QVERIFY(sheet.body()["depart_at"].is_null());
    }

    void costBecomesCents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        // As doubles, 19.99 times 100 comes out just below 1999, so cutting off the fraction would
        // lose a cent; the result has to be rounded.
        QTest::newRow("19.99") << QStringLiteral("19.99") << qint64(1999);
        // The nearest double to 1.005 is slightly smaller, so the product stays just under 100.5
        // and rounds down to 100. In the next row 0.125 is exact, gives 12.5 and rounds up to 13.
        QTest::newRow("1.005") << QStringLiteral("1.005") << qint64(100);
        QTest::newRow("0.125") << QStringLiteral("0.125") << qint64(13);
        QTest::newRow("blanks") << QStringLiteral(" 7 ") << qint64(700);
        // -1 in this column means that the body must have no cost_cents key, the outcome for
        // negative, unreadable and empty text alike.
        QTest::newRow("negative") << QStringLiteral("-5") << qint64(-1);
        QTest::newRow("text") << QStringLiteral("abc") << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
        // 1e400 is beyond the range of a double, so it must be dropped like text that is no
        // number.
        QTest::newRow("not finite") << QStringLiteral("1e400") << qint64(-1);
    }

    void costBecomesCents()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        TravelSheet sheet(trip.context(), std::nullopt);
        typeInto(&sheet, "carrier", QStringLiteral("TAP"));
        typeInto(&sheet, "cost", text);
        const Json body = sheet.body();
        if (cents < 0)
            QVERIFY(!body.contains("cost_cents"));
        else
            QCOMPARE(body["cost_cents"], Json(cents));
    }

    void newLegSavesThenSendsItsLinksAndReloads()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        auto *page = blankPage();
        Window window(page);
        // The sheet is already open when the call returns its task. The task stays unfinished
        // while the test fills in the sheet, and runTask waits for it after the click on save.
        auto task = showTravelSheet(page, trip.context());
        auto *sheet = window.sheet<TravelSheet>();
        QVERIFY(sheet);
        // The blanks around the number are there to be trimmed; the body below has TP 202 without
        // them.
        typeInto(sheet, "identifier", QStringLiteral(" TP 202 "));
        addLink(sheet->attachments(), QStringLiteral("Booking"), QStringLiteral("https://a.test/1"));
        addLink(sheet->attachments(), QStringLiteral("Seats"), QStringLiteral("https://a.test/2"));
        QCOMPARE(sheet->attachments()->linksEditor()->links().size(), 2);
        // The leg has no id yet, so links added to it wait in the sheet and nothing is sent before
        // the save.
        QVERIFY(trip.transport().requests().isEmpty());

        // The id in this reply is what the link requests need: 77 turns up in both of their paths,
        // so the leg has to be saved before its links.
        trip.transport().enqueue(reply(200, Json{{"item", {{"id", 77}}}}));
        QTest::mouseClick(ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);

        QCOMPARE(trip.requestLines(), (QStringList{QStringLiteral("POST /trips/7/items/legs"),
                                                   QStringLiteral("POST /trips/7/items/legs/77/email-links"),
                                                   QStringLiteral("POST /trips/7/items/legs/77/email-links")}));
        const Json body = bodyJson(trip.transport().requests().at(0));
        // Text fields left empty are missing from the body, while both times and the share setting
        // are sent as null.
        QCOMPARE(body.dump(), Json::parse(R"({"mode":"flight","identifier":"TP 202","depart_at":null,
            "arrive_at":null,"share_override":null})").dump());
        QCOMPARE(bodyJson(trip.transport().requests().at(1))["label"], Json("Booking"));
        QCOMPARE(bodyJson(trip.transport().requests().at(2))["label"], Json("Seats"));
        // The three requests lead to a single reload.
        QCOMPARE(trip.reloads(), 1);
    }

    void removingAPendingLinkRemovesOnlyThatRow()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        TravelSheet sheet(trip.context(), std::nullopt);
        addLink(sheet.attachments(), QStringLiteral("Booking"), QStringLiteral("https://a.test/1"));
        // The two links are identical on purpose: removal by label or address would take both, so
        // the test passes only if the clicked row decides.
        addLink(sheet.attachments(), QStringLiteral("Booking"), QStringLiteral("https://a.test/1"));
        EmailLinksEditor *editor = sheet.attachments()->linksEditor();
        QCOMPARE(editor->links().size(), 2);
        const QList<QWidget *> rows = editor->findChildren<QWidget *>(QStringLiteral("linkRow"));
        QTest::mouseClick(rows.first()->findChild<QToolButton *>(QStringLiteral("removeLinkButton")), Qt::LeftButton);
        QCOMPARE(editor->links().size(), 1);
        // The draft is checked as well as the editor, since a link left behind there would no
        // longer be visible in the rows.
        QCOMPARE(sheet.attachments()->draft().pendingLinks.size(), size_t(1));
        QVERIFY(trip.transport().requests().isEmpty());
    }

    void legWithoutCarrierNumberOrPlaceIsNotSaved()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        auto *page = blankPage();
        Window window(page);
        auto task = showTravelSheet(page, trip.context());
        auto *sheet = window.sheet<TravelSheet>();
        // Seat, cost and confirmation are filled in to show that they do not make a leg worth
        // saving without a carrier, number or place.
        typeInto(sheet, "seat", QStringLiteral("12A"));
        typeInto(sheet, "cost", QStringLiteral("10"));
        typeInto(sheet, "confirmation", QStringLiteral("X1"));
        QTest::mouseClick(ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        // The value is true here as well, although nothing was saved, so it must not be read as a
        // sign of a successful save. The request list and the reload count tell that.
        QVERIFY(runTask(std::move(task)).value);
        QVERIFY(trip.transport().requests().isEmpty());
        QCOMPARE(trip.reloads(), 0);
        QVERIFY(window.messages().isEmpty());
    }

    void failedSaveShowsItsMessageAndStops()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        auto *page = blankPage();
        Window window(page);
        // Passing an existing leg makes the save a PUT to that leg's own path instead of a POST to
        // the list.
        auto task = showTravelSheet(page, trip.context(), legById(fixture(QStringLiteral("trip.json")), 41));
        auto *sheet = window.sheet<TravelSheet>();
        trip.transport().enqueue(reply(500, Json{{"error", "Leg is locked"}}));
        QTest::mouseClick(ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(trip.requestLines(), QStringList{QStringLiteral("PUT /trips/7/items/legs/41")});
        // A failed save must not reload the trip, and the user gets exactly one message.
        QCOMPARE(trip.reloads(), 0);
        QCOMPARE(window.messages().size(), 1);
    }

    void deleteSendsOneDeleteAndReloads()
    {
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        auto *page = blankPage();
        Window window(page);

        // A refused delete leaves the sheet open and says nothing.
        auto task = showTravelSheet(page, trip.context(), legById(graph, 42));
        auto *sheet = window.sheet<TravelSheet>();
        auto *remove = ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("deleteButton"));
        QVERIFY(remove);
        // The refusal is queued for the first click only. The second click sends the same request
        // again and this time ends the task.
        trip.transport().enqueue(reply(403, Json{{"error", "Not yours"}}));
        QTest::mouseClick(remove, Qt::LeftButton);
        // Comparing pointers shows that it is the same sheet, still open, and not a new one opened
        // after the refusal.
        QCOMPARE(window.sheet<TravelSheet>(), sheet);
        QVERIFY(window.messages().isEmpty());

        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(trip.requestLines(), (QStringList{QStringLiteral("DELETE /trips/7/items/legs/42"),
                                                   QStringLiteral("DELETE /trips/7/items/legs/42")}));
        // Two requests but one reload: the refused delete did not cause any.
        QCOMPARE(trip.reloads(), 1);

        const TravelSheet fresh(trip.context(), std::nullopt);
        QVERIFY(!fresh.findChild<QPushButton *>(QStringLiteral("deleteButton")));
    }

    void importFillsOnlyTheConfirmation()
    {
        const Json graph = fixture(QStringLiteral("trip.json"));
        TestTrip trip(graph);
        TravelSheet sheet(trip.context(), legById(graph, 41));
        const Json item{{"confirmation", "NEW1"}, {"carrier", "Other"}};
        // The second argument lists the chosen fields. The item does carry a confirmation, but
        // only the carrier is chosen, so XK9 stays.
        sheet.applyImport(item, {QStringLiteral("carrier")});
        QCOMPARE(sheet.field(QStringLiteral("confirmation"))->text(), QStringLiteral("XK9"));
        // The carrier is both chosen and present in the item and still remains CP, because the
        // sheet takes over nothing but the confirmation.
        sheet.applyImport(item, {QStringLiteral("confirmation"), QStringLiteral("carrier")});
        QCOMPARE(sheet.field(QStringLiteral("confirmation"))->text(), QStringLiteral("NEW1"));
        QCOMPARE(sheet.field(QStringLiteral("carrier"))->text(), QStringLiteral("CP"));
        // A chosen field that the item lacks must not empty the box.
        sheet.applyImport(Json::object(), {QStringLiteral("confirmation")});
        QCOMPARE(sheet.field(QStringLiteral("confirmation"))->text(), QStringLiteral("NEW1"));
    }

    void lookupDate_data()
    {
        QTest::addColumn<QString>("departure");
        QTest::addColumn<QString>("tripStart");
        QTest::addColumn<QString>("date");
        QTest::newRow("departure") << QStringLiteral("2025-06-01T08:30") << QStringLiteral("2025-05-30")
                                   << QStringLiteral("2025-06-01");
        QTest::newRow("trip start") << QString() << QStringLiteral("2025-05-30") << QStringLiteral("2025-05-30");
        // 2025-6-1 has only 8 characters and is not a full ISO date, so the lookup passes over it
        // and uses the trip's start.
        QTest::newRow("short departure") << QStringLiteral("2025-6-1") << QStringLiteral("2025-05-30")
                                         << QStringLiteral("2025-05-30");
        QTest::newRow("neither") << QString() << QString() << QStringLiteral("2026-01-15");
    }

    void lookupDate()
    {
        QFETCH(QString, departure);
        QFETCH(QString, tripStart);
        QFETCH(QString, date);
        Json graph = fixture(QStringLiteral("trip.json"));
        // The fixture's own start date has to go before the TestTrip is built, or the row without
        // any date would never reach the fallback to today.
        graph["trip"].erase("start_date");
        if (!tripStart.isEmpty())
            graph["trip"]["start_date"] = tripStart.toStdString();
        TestTrip trip(graph);
        TravelSheet sheet(trip.context(), std::nullopt);
        // A fixed day makes the last fallback, 2026-01-15, the same on every run.
        sheet.setToday([] { return QDate(2026, 1, 15); });
        sheet.setDeparture(departure.isEmpty() ? std::nullopt : std::optional<QString>(departure));
        typeInto(&sheet, "identifier", QStringLiteral("TP 202"));
        trip.transport().enqueue(reply(200, Json{{"available", true}, {"found", false}}));
        sheet.lookupCard()->check();
        // The reply is handled before check() returns, so the test needs no event loop and can
        // look at the request and note right away.
        QVERIFY(!sheet.lookupCard()->isRunning());
        const Json sent = bodyJson(trip.transport().lastRequest());
        QCOMPARE(sent, (Json{{"flight_number", "TP 202"}, {"date", date.toStdString()}}));
        QCOMPARE(sheet.lookupCard()->note().value_or(QString()),
                 u"We couldn't find flight TP 202 on " + date
                     + u". Check the number and departure date, or enter the details by hand.");
    }

    void lookupReplies_data()
    {
        QTest::addColumn<QByteArray>("replyBody");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("hasResult");
        QTest::newRow("unavailable") << QByteArray(R"({"available":false})") << 200
                                     << QStringLiteral("Flight lookup isn't available right now — enter the details by hand.")
                                     << false;
        QTest::newRow("unavailable with message") << QByteArray(R"({"available":false,"message":"No key"})") << 200
                                                  << QStringLiteral("No key") << false;
        // Only a boolean true counts as available; the text yes is treated as unavailable even
        // though found is true.
        QTest::newRow("available is not true") << QByteArray(R"({"available":"yes","found":true})") << 200
                                               << QStringLiteral("Flight lookup isn't available right now — enter the details by hand.")
                                               << false;
        QTest::newRow("not a map") << QByteArray(R"([1,2])") << 200
                                   << QStringLiteral("Flight lookup isn't available right now — enter the details by hand.")
                                   << false;
        // A reply that claims a match but has no flight gives neither a note nor a result.
        QTest::newRow("found without flight") << QByteArray(R"({"available":true,"found":true})") << 200 << QString()
                                              << false;
        QTest::newRow("found") << QByteArray(R"({"available":true,"found":true,"flight":{"carrier":"TAP"}})") << 200
                               << QString() << true;
        // The server's own error text is added in brackets after the general message.
        QTest::newRow("refused") << QByteArray(R"({"error":"Lookup broke"})") << 500
                                 << QStringLiteral("Flight lookup failed — enter the details by hand. (Lookup broke)")
                                 << false;
    }

    void lookupReplies()
    {
        QFETCH(QByteArray, replyBody);
        QFETCH(int, status);
        QFETCH(QString, note);
        QFETCH(bool, hasResult);
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        TravelSheet sheet(trip.context(), std::nullopt);
        typeInto(&sheet, "identifier", QStringLiteral("TP 202"));
        HttpResponse response = reply(status, Json());
        // The row's raw bytes replace the body built by reply(), so the card gets exactly that
        // text.
        response.body = replyBody;
        trip.transport().enqueue(response);
        sheet.lookupCard()->check();
        QVERIFY(!sheet.lookupCard()->isRunning());
        QCOMPARE(sheet.lookupCard()->note().value_or(QString()), note);
        QCOMPARE(sheet.lookupCard()->result().has_value(), hasResult);
    }

    void emptyNumberAsksForOneWithoutARequest()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        TravelSheet sheet(trip.context(), std::nullopt);
        // Blanks alone count as no number, so the card asks for one before anything is sent.
        typeInto(&sheet, "identifier", QStringLiteral("   "));
        QTest::mouseClick(sheet.findChild<QPushButton *>(QStringLiteral("checkFlightButton")), Qt::LeftButton);
        QCOMPARE(sheet.lookupCard()->note(), std::optional<QString>(QStringLiteral("Enter a flight number first, then check.")));
        QVERIFY(trip.transport().requests().isEmpty());
    }

    void usingTheDetailsFillsTheLegAndSendsTheSnapshot()
    {
        TestTrip trip(fixture(QStringLiteral("trip.json")));
        TravelSheet sheet(trip.context(), std::nullopt);
        // The number is typed in another form than the lookup returns, TP 202, to show that using
        // the details keeps what was typed.
        typeInto(&sheet, "identifier", QStringLiteral("tp202"));
        typeInto(&sheet, "status", QStringLiteral("Booked"));
        // The empty status must not overwrite Booked, and the key x, which has no field in the
        // sheet, shows whether the snapshot is kept whole.
        const Json flight = Json::parse(R"({"carrier":"TAP","flight_number":"TP 202","from_place":"BOS",
            "to_place":"LIS","depart_at":"2025-06-01T08:30","arrive_at":"2025-06-01T20:05","status":"","x":[1]})");
        trip.transport().enqueue(reply(200, Json{{"available", true}, {"found", true}, {"flight", flight}}));
        sheet.lookupCard()->check();
        QVERIFY(!sheet.lookupCard()->isRunning());
        QCOMPARE(sheet.lookupCard()->summaryLines(),
                 (QStringList{QStringLiteral("TAP TP 202"), QStringLiteral("BOS → LIS"),
                              QStringLiteral("Jun 1, 2025 · 8:30 AM → Jun 1, 2025 · 8:05 PM")}));

        QTest::mouseClick(sheet.findChild<QPushButton *>(QStringLiteral("useFlightButton")), Qt::LeftButton);
        // Using the details clears the result and puts a note in its place.
        QVERIFY(!sheet.lookupCard()->result());
        QCOMPARE(sheet.lookupCard()->note().value_or(QString()),
                 QStringLiteral("Details filled in from the flight lookup. This flight will be tracked for changes."));
        QCOMPARE(sheet.field(QStringLiteral("identifier"))->text(), QStringLiteral("tp202"));
        QCOMPARE(sheet.field(QStringLiteral("status"))->text(), QStringLiteral("Booked"));
        QCOMPARE(sheet.departure(), std::optional<QString>(QStringLiteral("2025-06-01T08:30")));

        // Changing the kind afterwards does not drop the snapshot: the body of a bus leg still
        // carries it, along with the places and the leg date taken from the filled-in departure.
        sheet.setKind(QStringLiteral("bus"));
        const Json body = sheet.body();
        QCOMPARE(body["flight_snapshot"], flight);
        QCOMPARE(body["from_place"], Json("BOS"));
        QCOMPARE(body["leg_date"], Json("2025-06-01"));
        QCOMPARE(body["status"], Json("Booked"));
    }
};

QTEST_MAIN(TravelTest)
#include "tst_travel.moc"
