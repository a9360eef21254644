// The activity editor and its things-to-do finder: starting values, the body it saves, delete,
// failures, the date picker, and the finder's searches against a stand-in map-search host.

#include "app/mapsearch.h"
#include "app/screens/itinerary/activitysheet.h"
#include "app/screens/itinerary/entryrow.h"
#include "app/screens/itinerary/thingstodofinder.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/methodchannel.h"
#include "engine/value.h"
#include "itinerarytest.h"
#include "platform/ui/modal.h"
#include "platform/ui/page.h"
#include "platform/ui/textfield.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using engine::Value;

namespace {

// A map-search result as it travels over the channel. Name and coordinates are in each one; texts
// adds optional keys such as "locality" or "address". A key that is not given is absent from the
// map rather than null, which is how the tests make partial addresses.
Value place(const char *name, double lat, double lng, std::initializer_list<std::pair<const char *, const char *>> texts = {})
{
    engine::ValueMap map;
    map.emplace_back(Value("name"), Value(name));
    map.emplace_back(Value("latitude"), Value(lat));
    map.emplace_back(Value("longitude"), Value(lng));
    for (const auto &[key, text] : texts)
        map.emplace_back(Value(key), Value(text));
    return Value(std::move(map));
}

} // namespace

// Each test opens the editor through open(), works its widgets while the returned task is still
// pending, and then ends that task by saving, deleting or dismissing. Requests and reloads are
// read from the harness afterwards.
class ActivitySheetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ItineraryHarness> m_h;
    QPointer<ui::Page> m_page;

    // The stand-in host of the map search: answers each method from a queue of replies; a
    // call with nothing queued waits in m_held until the test answers it.
    std::unique_ptr<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<engine::MethodChannel> m_host;
    // The session is handed this member's address, so it lives in the test object, which outlasts
    // each harness.
    engine::AppContext m_platform;
    QList<engine::MethodCall> m_calls;
    QList<Value> m_replies;
    QList<engine::MethodResult> m_held;

    // Called before the sheet is opened, by the tests that need a map search. init() leaves the
    // session without one, and missingMapSearchIsReported() depends on that.
    void serveMapSearch()
    {
        m_messenger = std::make_unique<engine::BinaryMessenger>();
        m_host = std::make_unique<engine::MethodChannel>(QStringLiteral("travel/mapsearch"), *m_messenger);
        // A call is recorded before it is answered, so a test that sees m_calls grow may still be
        // ahead of the reply's effects. Replies go out in the order they were queued, whatever the
        // method: a geocode followed by a localSearch needs its two replies appended in that
        // order.
        m_host->setMethodCallHandler([this](const engine::MethodCall &call, const engine::MethodResult &result) {
            m_calls.append(call);
            if (m_replies.isEmpty())
                m_held.append(result);
            else
                result.success(m_replies.takeFirst());
        });
        m_platform.messenger = m_messenger.get();
        (**m_h->session).setPlatform(&m_platform);
    }

    // Gives a call as method(key=value,...) in the order the map holds its arguments, so comparing
    // the text pins that order too. Numbers use QString::number with its default six significant
    // digits: -106.37 stays as it is and the radius reads 8000. A value that yields neither text
    // nor a double reads -1.
    QString callText(int index) const
    {
        const engine::MethodCall &call = m_calls.at(index);
        QStringList args;
        for (const auto &[key, value] : *call.arguments.asMap()) {
            const QString text = value.asString() ? QString::fromUtf8(*value.asString())
                                                  : QString::number(value.asDouble().value_or(-1));
            args.append(QString::fromUtf8(*key.asString()) + QLatin1Char('=') + text);
        }
        return call.method + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    }

    // QCoro tasks start running at once, so the sheet is already on screen when this returns and
    // can be looked up without waiting. The task then stays pending until the sheet closes, so
    // keep it and finish it with save() or runTask().
    QCoro::Task<> open(std::optional<Json> existing = std::nullopt, std::optional<QDate> day = std::nullopt,
                       std::optional<qint64> stop = std::nullopt)
    {
        return showActivitySheet(m_page, m_h->context(), std::move(existing), day, stop);
    }

    static Json activity(const Json &graph, qint64 id)
    {
        for (const Json &record : graph.at("activities")) {
            if (record.value("id", 0) == id)
                return record;
        }
        return Json();
    }

    ActivitySheet *sheet() const { return findShown<ActivitySheet>(QStringLiteral("activitySheetBody")); }
    ui::Modal *modal() const { return findShown<ui::Modal>(QStringLiteral("activitySheet")); }
    // Null when nothing under the open sheet has that type and name, which is how a new activity
    // is shown to have no Delete button.
    template<typename T>
    T *part(const char *name) const
    {
        // The sheet's Save and Delete sit in its modal's action row.
        QWidget *root = ui::Modal::of(sheet()) ? static_cast<QWidget *>(ui::Modal::of(sheet())) : sheet();
        return root->findChild<T *>(QString::fromLatin1(name));
    }
    ThingsToDoFinder *finder() const { return part<ThingsToDoFinder>("thingsToDoFinder"); }
    // A hidden label counts as no message, even if it still holds an old text. isVisibleTo() looks
    // no further up than the finder, so the state of the window does not matter.
    QString finderMessage() const
    {
        auto *label = finder()->findChild<QLabel *>(QStringLiteral("finderMessage"));
        return label->isVisibleTo(finder()) ? label->text() : QString();
    }
    QList<EntryRow *> resultRows() const
    {
        QList<EntryRow *> rows;
        for (EntryRow *row : finder()->findChildren<EntryRow *>(QStringLiteral("finderResult"))) {
            if (row->isVisibleTo(finder()))
                rows.append(row);
        }
        return rows;
    }
    void click(const char *name) const { QTest::mouseClick(part<QPushButton>(name), Qt::LeftButton); }
    void typeZip(const QString &zip) const { part<ui::TextField>("zipField")->setText(zip); }

    // Save is pressed first and the task run afterwards, because the task cannot finish while the
    // sheet waits for the user. It also completes when nothing is sent or the server refuses, so
    // those tests use this helper as well. QVERIFY returns from the helper alone: a failure is
    // recorded, but the calling test runs on.
    void save(QCoro::Task<> task)
    {
        click("saveButton");
        QVERIFY(runTask(std::move(task)).value);
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void init()
    {
        m_h = std::make_unique<ItineraryHarness>(itineraryFixture(QStringLiteral("trip.json")));
        m_h->answerAll(200, Json{{"id", 99}});
        m_page = new ui::Page;
        m_page->setObjectName(QStringLiteral("caller"));
        m_h->nav->open(m_page, QStringLiteral("caller"));
        m_calls.clear();
        m_replies.clear();
        m_held.clear();
        // This is set on the class, not on the session, so an error left by one test would
        // otherwise reach the next.
        MapSearch::setLastError(std::nullopt);
    }

    // The order matters: unanswered replies go first, then the harness, whose session points at
    // m_platform and through it at the messenger, then the channel, which refers to the messenger,
    // and the messenger last. Resetting the messenger earlier would leave dangling pointers
    // behind.
    void cleanup()
    {
        m_held.clear();
        m_h.reset();
        m_host.reset();
        m_messenger.reset();
    }

    void newActivityWithOnlyAName()
    {
        auto task = open();
        QVERIFY(sheet());
        QCOMPARE(modal()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Add activity"));
        QVERIFY(!part<QPushButton>("deleteButton"));
        QCOMPARE(part<QPushButton>("dateRow")->text(), QStringLiteral("Pick a date"));
        auto *location = part<QComboBox>("locationBox");
        QCOMPARE(location->currentText(), QStringLiteral("No location"));
        // "No location" is entry 0, followed by the trip's stops: Lisbon at 1 and Porto at 2.
        // Other tests choose stops by these indexes.
        QCOMPARE(location->count(), 3);
        QCOMPARE(location->itemText(1), QStringLiteral("Lisbon"));

        part<ui::TextField>("nameField")->setText(QStringLiteral("  Walk  "));
        save(std::move(task));
        QCOMPARE(m_h->calls(), QStringList({QStringLiteral("POST /travel/api/v1/trips/7/items/activities")}));
        // The name is trimmed, and fields left alone are missing from the body instead of being
        // null; share_override is the exception. Comparing the dumped text also pins the order of
        // the keys.
        QCOMPARE(m_h->lastBody().dump(), R"({"name":"Walk","share_override":null})");
        QCOMPARE(m_h->reloads, 1);
    }

    // A name of spaces counts as blank even with the place filled in: Save then closes the sheet
    // without a request, just as dismissing does. The second half shows that opening an existing
    // record and dismissing it does not write it back.
    void blankNameOrDismissSavesNothing()
    {
        auto task = open();
        part<ui::TextField>("nameField")->setText(QStringLiteral("   "));
        part<ui::TextField>("placeField")->setText(QStringLiteral("Somewhere"));
        save(std::move(task));
        QVERIFY(!sheet());

        auto dismissed = open(activity(itineraryFixture(QStringLiteral("trip.json")), 61));
        modal()->dismiss();
        QVERIFY(runTask(std::move(dismissed)).value);
        QVERIFY(m_h->calls().isEmpty());
        QCOMPARE(m_h->reloads, 0);
    }

    // Activity 63 names stop 99, which the trip does not have. The box then selects no entry
    // (index -1), as distinct from "No location" at index 0, and saving must send 99 back
    // unchanged. Treating the two alike would silently drop the stop.
    void editingKeepsAStopThatWasRemoved()
    {
        auto task = open(activity(itineraryFixture(QStringLiteral("trip.json")), 63));
        QCOMPARE(modal()->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("Edit activity"));
        QCOMPARE(part<QComboBox>("locationBox")->currentIndex(), -1);
        QCOMPARE(part<ui::TextField>("notesField")->text(), QStringLiteral("Evening"));
        QCOMPARE(part<QPushButton>("dateRow")->text(), QStringLiteral("Date: Jun 7, 2027"));
        QVERIFY(part<QPushButton>("deleteButton"));
        save(std::move(task));
        QCOMPARE(m_h->calls(), QStringList({QStringLiteral("PUT /travel/api/v1/trips/7/items/activities/63")}));
        QCOMPARE(m_h->lastBody().dump(),
                 R"({"name":"Fado","comment":"Evening","location_id":99,"lat":38.7,"lng":-9.1,"act_date":"2027-06-07","share_override":"share"})");
        QCOMPARE(m_h->reloads, 1);
    }

    void presetDayAndStopOfTheCalendar()
    {
        auto task = open(std::nullopt, QDate(2027, 6, 9), 31);
        QCOMPARE(part<QComboBox>("locationBox")->currentText(), QStringLiteral("Porto"));
        QCOMPARE(part<QPushButton>("dateRow")->text(), QStringLiteral("Date: Jun 9, 2027"));
        part<ui::TextField>("nameField")->setText(QStringLiteral("Boat"));
        save(std::move(task));
        QCOMPARE(m_h->lastBody().dump(), R"({"name":"Boat","location_id":31,"act_date":"2027-06-09","share_override":null})");

        // The preset replaces the record's own values; "No location" drops the stop.
        auto edit = open(activity(itineraryFixture(QStringLiteral("trip.json")), 61), QDate(2027, 6, 10), 31);
        auto *location = part<QComboBox>("locationBox");
        QCOMPARE(location->currentText(), QStringLiteral("Porto"));
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test emits it itself.
        location->setCurrentIndex(0);
        Q_EMIT location->activated(0);
        save(std::move(edit));
        // No location_id is left, and the date is the preset June 10, while the place and the
        // sharing choice stay as the record had them.
        QCOMPARE(m_h->lastBody().dump(),
                 R"({"name":"Tram 28","place":"Baixa","act_date":"2027-06-10","share_override":"dont_share"})");
    }

    // There is no confirmation step: one click sends the request, closes the sheet and reloads the
    // graph once.
    void deleteClosesAndReloads()
    {
        auto task = open(activity(itineraryFixture(QStringLiteral("trip.json")), 61));
        click("deleteButton");
        QVERIFY(runTask(std::move(task)).value);
        QVERIFY(!sheet());
        QCOMPARE(m_h->calls(), QStringList({QStringLiteral("DELETE /travel/api/v1/trips/7/items/activities/61")}));
        QCOMPARE(m_h->reloads, 1);
    }

    // A refused delete leaves the sheet open without a message. Its task is therefore still
    // pending and can be run to the end only after the dismissal.
    void failedDeleteKeepsTheSheetSilently()
    {
        m_h->answerAll(500, Json{{"error", "Server busy"}});
        auto task = open(activity(itineraryFixture(QStringLiteral("trip.json")), 61));
        click("deleteButton");
        // First the request has to be made, then the failed answer gets a turn of the event loop.
        // Checking at once could pass before the sheet had reacted.
        QTRY_COMPARE(m_h->calls().size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(sheet());
        QVERIFY(m_h->snackBars.isEmpty());
        modal()->dismiss();
        QVERIFY(runTask(std::move(task)).value);
        QCOMPARE(m_h->reloads, 0);
    }

    // Unlike a failed delete, a failed save still ends the sheet's task, so the server's text
    // appears in a snack bar of the window instead of in the sheet.
    void failedSaveIsShownOnTheCaller()
    {
        m_h->answerAll(409, Json{{"error", "Trip is locked"}});
        auto task = open();
        part<ui::TextField>("nameField")->setText(QStringLiteral("Walk"));
        save(std::move(task));
        QCOMPARE(m_h->snackBars, QStringList({QStringLiteral("Trip is locked")}));
        QCOMPARE(m_h->reloads, 0);
    }

    void datePickerOpensOnTheTripStart()
    {
        auto task = open();
        click("dateRow");
        auto *picker = findShown<ui::Modal>(QStringLiteral("datePicker"));
        QVERIFY(picker);
        auto *calendar = picker->findChild<QCalendarWidget *>(QStringLiteral("calendar"));
        QCOMPARE(calendar->selectedDate(), QDate(2027, 6, 5));
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2035, 1, 1));
        calendar->setSelectedDate(QDate(2027, 6, 11));
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_COMPARE(part<QPushButton>("dateRow")->text(), QStringLiteral("Date: Jun 11, 2027"));

        // Cancelling keeps the chosen day; the picker opens on it.
        click("dateRow");
        picker = findShown<ui::Modal>(QStringLiteral("datePicker"));
        QCOMPARE(picker->findChild<QCalendarWidget *>(QStringLiteral("calendar"))->selectedDate(), QDate(2027, 6, 11));
        picker->dismiss();
        // The label reads the same before and after a cancel, so the test waits for the picker to
        // go. Otherwise the comparison could pass while the cancel was still pending.
        QTRY_VERIFY(!findShown<ui::Modal>(QStringLiteral("datePicker")));
        QCOMPARE(part<QPushButton>("dateRow")->text(), QStringLiteral("Date: Jun 11, 2027"));
        part<ui::TextField>("nameField")->setText(QStringLiteral("Swim"));
        save(std::move(task));
        QCOMPARE(m_h->lastBody().dump(), R"({"name":"Swim","act_date":"2027-06-11","share_override":null})");
    }

    // Each row breaks the rule in its own way: too short, too long, a letter among five
    // characters, nothing but spaces. The last has five characters that Unicode classes as digits,
    // so a check with QChar::isDigit() would let it through; the field accepts 0 to 9 only.
    void zipMustBeFiveDigits_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::newRow("four") << QStringLiteral("8162");
        QTest::newRow("six") << QStringLiteral("816200");
        QTest::newRow("letter") << QStringLiteral("8162a");
        QTest::newRow("blank") << QStringLiteral("  ");
        QTest::newRow("arabic-indic-digits") << QStringLiteral("\u0668\u0661\u0666\u0662\u0660");
    }

    // The refusal is immediate, so the message is compared without waiting. Events are processed
    // before m_calls is checked, to let a call sent by mistake arrive there first.
    void zipMustBeFiveDigits()
    {
        QFETCH(QString, zip);
        serveMapSearch();
        auto task = open();
        typeZip(zip);
        click("searchZipButton");
        QCOMPARE(finderMessage(), QStringLiteral("Enter a 5-digit ZIP code."));
        QVERIFY(!finder()->isBusy());
        QCoreApplication::processEvents();
        QVERIFY(m_calls.isEmpty());
        modal()->dismiss();
        runTask(std::move(task));
    }

    // A ZIP search takes two calls: geocode turns the ZIP into a point and localSearch looks
    // around it. The geocode finds no queued reply, which stops the search halfway so that the
    // busy state can be checked.
    void zipSearchListsAndPicks()
    {
        serveMapSearch();
        auto task = open();
        typeZip(QStringLiteral(" 81657 "));
        click("searchZipButton");
        // The geocode is held: the panel is busy.
        QTRY_COMPARE(m_calls.size(), 1);
        QCOMPARE(callText(0), QStringLiteral("geocode(query=81657)"));
        QVERIFY(!part<QPushButton>("searchZipButton")->isEnabled());
        QVERIFY(!part<QPushButton>("searchNearButton")->isEnabled());
        QVERIFY(part<QProgressBar>("finderProgress")->isVisible());

        // Queued before the geocode is released, because its success leads on to localSearch,
        // which would otherwise be held too. The places cover the cases of a subtitle: town and
        // state give "Vail, CO", an address is shown alone, a state alone gives "CO", and nothing
        // gives an empty line.
        m_replies.append(Value::list({place("Trail", 39.64, -106.37, {{"locality", "Vail"}, {"state", "CO"}}),
                                      place("Gondola", 39.63, -106.36, {{"address", "1 Bridge St"}}),
                                      place("Hut", 39.5, -106.2, {{"state", "CO"}}), place("Shed", 39.5, -106.2)}));
        m_held.takeFirst().success(Value::list({place("Vail", 39.64, -106.37)}));
        QTRY_COMPARE(resultRows().size(), 4);
        QCOMPARE(callText(1), QStringLiteral("localSearch(query=things to do,latitude=39.64,longitude=-106.37,radiusMeters=8000)"));
        QVERIFY(part<QPushButton>("searchZipButton")->isEnabled());
        QVERIFY(!part<QProgressBar>("finderProgress")->isVisible());
        QCOMPARE(finderMessage(), QString());
        QStringList shown;
        for (EntryRow *row : resultRows())
            shown.append(row->title() + QLatin1Char('|') + row->subtitle());
        QCOMPARE(shown, QStringList({QStringLiteral("Trail|Vail, CO"), QStringLiteral("Gondola|1 Bridge St"),
                                     QStringLiteral("Hut|CO"), QStringLiteral("Shed|")}));

        // A result without an address fills both fields with its name.
        QTest::mouseClick(resultRows().at(0), Qt::LeftButton);
        QCOMPARE(part<ui::TextField>("nameField")->text(), QStringLiteral("Trail"));
        QCOMPARE(part<ui::TextField>("placeField")->text(), QStringLiteral("Trail"));
        QTRY_VERIFY(resultRows().isEmpty());
        QCOMPARE(finderMessage(), QStringLiteral("\u201CTrail\u201D filled in above \u2014 check it, then Save."));
        save(std::move(task));
        // The picked place also brings its coordinates into the body, beside name and place.
        QCOMPARE(m_h->lastBody().dump(),
                 R"({"name":"Trail","place":"Trail","lat":39.64,"lng":-106.37,"share_override":null})");
    }

    // 00000 has the right form, so it is looked up and fails at the geocode, and the message names
    // the ZIP. In the second search the geocode uses up the first reply and the empty list goes to
    // localSearch, which has a message of its own.
    void emptySearchesSayWhy()
    {
        serveMapSearch();
        auto task = open();
        typeZip(QStringLiteral("00000"));
        m_replies.append(Value::list({}));
        click("searchZipButton");
        QTRY_COMPARE(finderMessage(), QStringLiteral("Could not find ZIP 00000."));

        typeZip(QStringLiteral("81657"));
        m_replies.append(Value::list({place("Vail", 39.64, -106.37)}));
        m_replies.append(Value::list({}));
        click("searchZipButton");
        QTRY_COMPARE(finderMessage(),
                     QStringLiteral("No things to do found around there \u2014 try another area, or type it in by hand."));
        modal()->dismiss();
        runTask(std::move(task));
    }

    // A search near a stop needs a point to start from: without a stop it refuses, with usable
    // coordinates it searches at once, and otherwise it geocodes the place text. m_calls is not
    // cleared in between, so its indexes run on: 0 and 1 for Lisbon, 2 for Porto.
    void stopSearchUsesTheChosenStop()
    {
        serveMapSearch();
        auto task = open();
        click("searchNearButton");
        QCOMPARE(finderMessage(), QStringLiteral("Pick a location above first \u2014 or search by ZIP code instead."));
        QCoreApplication::processEvents();
        QVERIFY(m_calls.isEmpty());

        // Lisbon sits at 0, 0: its place text is geocoded first.
        auto *location = part<QComboBox>("locationBox");
        location->setCurrentIndex(1);
        Q_EMIT location->activated(1);
        m_replies.append(Value::list({place("Lisbon", 38.72, -9.14)}));
        m_replies.append(Value::list({place("Castle", 38.71, -9.13)}));
        click("searchNearButton");
        QTRY_COMPARE(resultRows().size(), 1);
        QCOMPARE(callText(0), QStringLiteral("geocode(query=Lisbon, Portugal)"));
        QCOMPARE(callText(1), QStringLiteral("localSearch(query=things to do,latitude=38.72,longitude=-9.14,radiusMeters=8000)"));

        // Porto has coordinates of its own.
        location->setCurrentIndex(2);
        Q_EMIT location->activated(2);
        m_replies.append(Value::list({}));
        click("searchNearButton");
        QTRY_COMPARE(m_calls.size(), 3);
        QCOMPARE(callText(2), QStringLiteral("localSearch(query=things to do,latitude=41.15,longitude=-8.61,radiusMeters=8000)"));
        // The call is recorded before its answer is handled, so three calls alone do not mean the
        // search is over.
        QTRY_VERIFY(!finder()->isBusy());
        QVERIFY(resultRows().isEmpty());

        // A stop the geocoder cannot place.
        location->setCurrentIndex(1);
        Q_EMIT location->activated(1);
        m_replies.append(Value::list({}));
        click("searchNearButton");
        QTRY_COMPARE(finderMessage(),
                     QStringLiteral("That location could not be found on the map yet \u2014 try the ZIP search."));
        modal()->dismiss();
        runTask(std::move(task));
    }

    // Neither search has a host here, and the channel's error text shows which call each one makes
    // first: a ZIP starts with geocode, while stop 31, Porto, has coordinates and starts with
    // localSearch.
    void missingMapSearchIsReported()
    {
        // No engine in this session: nothing serves the channel.
        auto task = open(std::nullopt, std::nullopt, 31);
        typeZip(QStringLiteral("81657"));
        click("searchZipButton");
        QTRY_COMPARE(finderMessage(), QStringLiteral("Map search is not available on this device (No implementation found "
                                                     "for method geocode on channel travel/mapsearch)."));
        click("searchNearButton");
        QTRY_COMPARE(finderMessage(), QStringLiteral("Map search is not available on this device (No implementation found "
                                                     "for method localSearch on channel travel/mapsearch)."));
        QVERIFY(!finder()->isBusy());
        modal()->dismiss();
        runTask(std::move(task));
    }

    void unreadableReplyEndsTheSearch()
    {
        serveMapSearch();
        // Installed after serveMapSearch(), which registers its own handler on the same channel.
        // This one bypasses the method channel and sends back a raw byte.
        m_messenger->setMessageHandler(QStringLiteral("travel/mapsearch"),
                                       [](const engine::Message &, const engine::BinaryReplier &replier) {
                                           replier.reply(engine::Message(std::vector<uint8_t>{0x07}));
                                       });
        auto task = open();
        typeZip(QStringLiteral("81657"));
        click("searchZipButton");
        QTRY_VERIFY(!finder()->isBusy());
        // The wording is left open; what counts is that the search ends with some message and can
        // be started again.
        QVERIFY(!finderMessage().isEmpty());
        QVERIFY(part<QPushButton>("searchZipButton")->isEnabled());
        modal()->dismiss();
        runTask(std::move(task));
    }

    // The geocode is answered after the sheet is gone, and the search has to stop there. Going on
    // would work on a closed finder and send a localSearch, which would show up as a second call.
    void closingDuringASearchDropsIt()
    {
        serveMapSearch();
        auto task = open();
        typeZip(QStringLiteral("81657"));
        click("searchZipButton");
        QTRY_COMPARE(m_calls.size(), 1);
        modal()->dismiss();
        QVERIFY(runTask(std::move(task)).value);
        m_held.takeFirst().success(Value::list({place("Vail", 39.64, -106.37)}));
        QCoreApplication::processEvents();
        QCOMPARE(m_calls.size(), 1);
    }
};

QTEST_MAIN(ActivitySheetTest)
#include "tst_activitysheet.moc"
