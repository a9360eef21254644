/*
 * Checks how loosely shaped JSON records become dates, trip stops, display labels and typed
 * wrappers. Most tests are table driven: a _data slot supplies rows of literal JSON and expected
 * text, and the slot of the same name runs once for each row. The two describe helpers flatten a
 * parsed date or a list of stops into one string, so a single comparison covers value, order and
 * count and a failure prints the whole result. The remaining tests build one record and read its
 * getters, mainly to pin down which spelling of a key wins, what counts as missing, and which
 * value stands in for it.
 */
#include "app/core/appuser.h"
#include "app/core/dates.h"
#include "app/core/labels.h"
#include "app/core/packingitem.h"
#include "app/core/placedetails.h"
#include "app/core/trip.h"
#include "app/core/triplocation.h"

#include <QTest>

namespace {

// Takes raw JSON text rather than a built object, so a case can tell an absent key, a null and an
// empty string apart. The rows depend on that difference.
Json j(const QByteArray &text)
{
    return Json::parse(text.toStdString());
}

// Writes each stop as name:start..end with spaces between. A stop that is missing, extra or out of
// order therefore changes the text. An empty list gives an empty string, which compares equal to
// the null QString used as the expected value in the "no-stops" row.
QString describe(const std::vector<TripLocation> &locations)
{
    QStringList parts;
    for (const auto &l : locations)
        parts << l.name() + u':' + ymd(l.start()) + u".." + ymd(l.end());
    return parts.join(u' ');
}

// Prints milliseconds and a zone mark so that no part of the value goes unchecked. Every spec
// other than Qt::UTC is printed as local.
QString describe(const std::optional<QDateTime> &dt)
{
    if (!dt)
        return u"none"_qs;
    return dt->toString(u"yyyy-MM-dd HH:mm:ss.zzz"_qs) + (dt->timeSpec() == Qt::UTC ? u" utc"_qs : u" local"_qs);
}

} // namespace

// Dates, derived stops, labels and the record wrappers.
class TestModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs slots by name: parseDate_data fills the table, then parseDate runs for each
    // row. Renaming one without the other breaks the pair, and QFETCH then finds no data.
    void parseDate_data();
    void parseDate();
    void formatDates_data();
    void formatDates();
    void ymdAndIsoLocal();
    void deriveLocations_data();
    void deriveLocations();
    void covers();
    void lodgingTypeLabel_data();
    void lodgingTypeLabel();
    void travelKindLabel_data();
    void travelKindLabel();
    void defaultSharedFor();
    void tripGetters();
    void packingItemGetters();
    void appUser_data();
    void appUser();
    void placeDetails();
    void sourceReviews();
};

// Rows fall into three groups: text without a zone stays local with its fields as written, text
// with Z or an offset becomes UTC, and everything else gives no date.
void TestModels::parseDate_data()
{
    QTest::addColumn<QByteArray>("value"); // JSON
    QTest::addColumn<QString>("expected");
    QTest::newRow("calendar-date-local-midnight") << QByteArray(R"("2025-06-01")") << u"2025-06-01 00:00:00.000 local"_qs;
    QTest::newRow("date-time-T") << QByteArray(R"("2025-06-01T14:30")") << u"2025-06-01 14:30:00.000 local"_qs;
    QTest::newRow("date-time-space-seconds") << QByteArray(R"("2025-06-01 14:30:15")") << u"2025-06-01 14:30:15.000 local"_qs;
    // The digits are a decimal fraction of a second, so .25 is 250 ms and not 25 ms.
    QTest::newRow("fraction") << QByteArray(R"("2025-06-01T14:30:15.25")") << u"2025-06-01 14:30:15.250 local"_qs;
    QTest::newRow("zulu-keeps-utc-fields") << QByteArray(R"("2025-06-01T14:30:00Z")") << u"2025-06-01 14:30:00.000 utc"_qs;
    QTest::newRow("offset-to-utc") << QByteArray(R"("2025-06-01T14:30:00+02:00")") << u"2025-06-01 12:30:00.000 utc"_qs;
    // Turning an offset into UTC may change the day: 23:30 at five hours behind UTC is 04:30 on 2
    // June.
    QTest::newRow("offset-crosses-midnight") << QByteArray(R"("2025-06-01T23:30-05:00")") << u"2025-06-02 04:30:00.000 utc"_qs;
    QTest::newRow("null") << QByteArray("null") << u"none"_qs;
    QTest::newRow("empty") << QByteArray(R"("")") << u"none"_qs;
    QTest::newRow("words") << QByteArray(R"("June 1")") << u"none"_qs;
    // This row and the next two have the right shape but impossible values. They must be rejected
    // rather than rolled over, as 30 February would be if it turned into 2 March.
    QTest::newRow("month-13") << QByteArray(R"("2025-13-01")") << u"none"_qs;
    QTest::newRow("feb-30") << QByteArray(R"("2025-02-30")") << u"none"_qs;
    QTest::newRow("hour-25") << QByteArray(R"("2025-06-01T25:00")") << u"none"_qs;
    // Only text is read as a date. A JSON number is refused even when its digits look like one.
    QTest::newRow("number") << QByteArray("20250601") << u"none"_qs;
}

void TestModels::parseDate()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    // The leading :: is needed because the test slot has the same name and would hide the free
    // function. Other tests here use it for the same reason.
    QCOMPARE(describe(::parseDate(j(value))), expected);
}

void TestModels::formatDates_data()
{
    QTest::addColumn<QString>("value"); // empty: none
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("dateTime");
    QTest::newRow("none") << QString() << u"—"_qs << u"—"_qs;
    // A time of exactly 00:00 is taken to mean a plain date, so the date-time form leaves the
    // clock part out. Half an hour later, in the next row, the time is shown and hour 0 reads as
    // 12 AM.
    QTest::newRow("midnight") << u"2025-01-07T00:00"_qs << u"Jan 7, 2025"_qs << u"Jan 7, 2025"_qs;
    QTest::newRow("half-past-midnight") << u"2025-01-07T00:30"_qs << u"Jan 7, 2025"_qs << u"Jan 7, 2025 · 12:30 AM"_qs;
    QTest::newRow("noon") << u"2025-01-07T12:05"_qs << u"Jan 7, 2025"_qs << u"Jan 7, 2025 · 12:05 PM"_qs;
    QTest::newRow("evening") << u"2025-06-05T21:05"_qs << u"Jun 5, 2025"_qs << u"Jun 5, 2025 · 9:05 PM"_qs;
    // 2:30 on 9 Mar 2025 does not exist in New York; a zoneless trip time still shows as given.
    QTest::newRow("dst-gap-keeps-fields") << u"2025-03-09T02:30"_qs << u"Mar 9, 2025"_qs << u"Mar 9, 2025 · 2:30 AM"_qs;
    // A UTC value is shown with its own fields. Converting it to a zone ahead of UTC would move
    // 23:59 on 31 December into the next year.
    QTest::newRow("utc-own-fields") << u"2025-12-31T23:59Z"_qs << u"Dec 31, 2025"_qs << u"Dec 31, 2025 · 11:59 PM"_qs;
}

void TestModels::formatDates()
{
    QFETCH(QString, value);
    QFETCH(QString, date);
    QFETCH(QString, dateTime);
    const auto dt = value.isEmpty() ? std::nullopt : parseDateText(value);
    // Stops a row whose text fails to parse. Without this check such a row would reach the
    // formatters as "no date" and look like a formatting error.
    QVERIFY(value.isEmpty() || dt);
    QCOMPARE(fmtDate(dt), date);
    QCOMPARE(fmtDateTime(dt), dateTime);
}

// The year is padded to four digits, so 987 becomes 0987. isoLocal stops at minutes: 21:05:30
// comes out as 21:05, which means seconds do not survive a round trip.
void TestModels::ymdAndIsoLocal()
{
    QCOMPARE(ymd(QDate(987, 3, 4)), u"0987-03-04"_qs);
    QCOMPARE(ymd(QDateTime(QDate(2025, 6, 5), QTime(21, 5, 30))), u"2025-06-05"_qs);
    QCOMPARE(isoLocal(QDateTime(QDate(2025, 6, 5), QTime(21, 5, 30))), u"2025-06-05T21:05"_qs);
    QCOMPARE(isoLocal(QDateTime(QDate(2025, 1, 2), QTime(3, 4))), u"2025-01-02T03:04"_qs);
    // Editor values round-trip, also a wall-clock time that the machine's zone skips.
    for (const QString &text : {u"2025-03-09T02:30"_qs, u"2025-11-02T01:30"_qs, u"0987-03-04T00:00"_qs})
        QCOMPARE(isoLocal(*parseDateText(text)), text);
}

// The rows describe a running cursor. Stops are taken by sort order; one with a usable start date
// of its own begins there, any other begins at the cursor. A stop ends its number of nights later,
// and the cursor then moves to the day after that end.
void TestModels::deriveLocations_data()
{
    QTest::addColumn<QByteArray>("stops");
    QTest::addColumn<QString>("tripStart"); // empty: none
    QTest::addColumn<QString>("expected");

    // The list is shuffled on purpose. A starts on 1 June and 2 nights end it on the 3rd; B takes
    // the 4th to the 5th; C jumps to its own 10 June with 0 nights, so it starts and ends that
    // day; D follows on the 11th and ends on the 14th.
    QTest::newRow("running-dates-and-own-start")
        << QByteArray(R"([{"name":"C","sort_order":3,"start_date":"2025-06-10","nights":0},
                          {"name":"A","sort_order":1,"nights":2},
                          {"name":"D","sort_order":4,"nights":3},
                          {"name":"B","sortOrder":2,"nights":1}])")
        << u"2025-06-01"_qs << u"A:2025-06-01..2025-06-03 B:2025-06-04..2025-06-05 C:2025-06-10..2025-06-10 D:2025-06-11..2025-06-14"_qs;
    // With no trip start there is no cursor yet, so X cannot be placed and is left out. Y sets the
    // cursor with its own date, and Z follows on from Y's end on 3 July.
    QTest::newRow("no-trip-start-skips-until-own-start")
        << QByteArray(R"([{"name":"X","sort_order":1,"nights":1},
                          {"name":"Y","sort_order":2,"start_date":"2025-07-01","nights":2},
                          {"name":"Z","sort_order":3,"nights":1}])")
        << QString() << u"Y:2025-07-01..2025-07-03 Z:2025-07-04..2025-07-05"_qs;
    // An empty string counts as a value that is present, so startDate is not consulted. The empty
    // text is no date, and B takes the cursor at 3 August.
    QTest::newRow("empty-start-date-ignores-camel-twin")
        << QByteArray(R"([{"name":"A","nights":1},{"name":"B","sort_order":1,"start_date":"","startDate":"2025-08-20","nights":1}])")
        << u"2025-08-01"_qs << u"A:2025-08-01..2025-08-02 B:2025-08-03..2025-08-04"_qs;
    // A null counts as missing, unlike the empty string above, so startDate is read. Its time of
    // day is dropped, and it beats the trip start.
    QTest::newRow("null-start-date-reads-camel-twin")
        << QByteArray(R"([{"name":"A","start_date":null,"startDate":"2025-08-20T15:00","nights":1}])")
        << u"2025-08-01"_qs << u"A:2025-08-20..2025-08-21"_qs;
    // Text that is no date is treated like no start at all. The number of nights may arrive as
    // text, here "2".
    QTest::newRow("unparseable-own-start-takes-cursor")
        << QByteArray(R"([{"name":"A","start_date":"soon","nights":"2"}])") << u"2025-08-01"_qs << u"A:2025-08-01..2025-08-03"_qs;
    // A missing sort_order counts as 0, which puts Q and S ahead of P and R. Ties keep list order,
    // so the sort has to be stable. Missing nights count as 0, giving each stop one day.
    QTest::newRow("equal-sort-orders-keep-list-order")
        << QByteArray(R"([{"name":"P","sort_order":1},{"name":"Q"},{"name":"R","sort_order":1},{"name":"S"}])")
        << u"2025-01-01"_qs << u"Q:2025-01-01..2025-01-01 S:2025-01-02..2025-01-02 P:2025-01-03..2025-01-03 R:2025-01-04..2025-01-04"_qs;
    QTest::newRow("month-and-year-ends")
        << QByteArray(R"([{"name":"A","nights":3},{"name":"B","nights":60}])") << u"2024-12-30"_qs
        << u"A:2024-12-30..2025-01-02 B:2025-01-03..2025-03-04"_qs;
    // New York leaves daylight-saving time on 2 Nov 2025 and enters it on 9 Mar 2025.
    QTest::newRow("autumn-dst-change")
        << QByteArray(R"([{"name":"A","nights":1},{"name":"B","start_date":"2025-11-02","nights":1},{"name":"C","nights":7}])")
        << u"2025-11-01"_qs << u"A:2025-11-01..2025-11-02 B:2025-11-02..2025-11-03 C:2025-11-04..2025-11-11"_qs;
    // Nights are calendar days, not blocks of 24 hours. In New York, 24 hours after 23:30 on 8
    // March is 00:30 on 10 March, which would end A a day late.
    QTest::newRow("spring-dst-change-late-evening-start")
        << QByteArray(R"([{"name":"A","start_date":"2025-03-08T23:30","nights":1},{"name":"B","nights":1}])")
        << QString() << u"A:2025-03-08..2025-03-09 B:2025-03-10..2025-03-11"_qs;
    // The date is taken from the UTC fields. In New York this instant is still the evening of 1
    // November, so a conversion to local time would give the wrong day.
    QTest::newRow("utc-start-keeps-its-date")
        << QByteArray(R"([{"name":"A","start_date":"2025-11-02T01:30:00Z","nights":0}])") << QString()
        << u"A:2025-11-02..2025-11-02"_qs;
    QTest::newRow("no-stops") << QByteArray("[]") << u"2025-01-01"_qs << QString();
}

void TestModels::deriveLocations()
{
    QFETCH(QByteArray, stops);
    QFETCH(QString, tripStart);
    QFETCH(QString, expected);
    const auto start = tripStart.isEmpty() ? std::nullopt : parseDateText(tripStart);
    QCOMPARE(describe(::deriveLocations(asMapList(j(stops)), start)), expected);
}

// Both ends belong to the stop, and only the date counts: 23:59 on the last day is still inside.
// The record also shows that an id may be text and that "place" supplies the name when there is no
// "name".
void TestModels::covers()
{
    const TripLocation stop(j(R"({"id":"4","place":"Porto"})"), QDate(2025, 6, 4), QDate(2025, 6, 6));
    QCOMPARE(stop.id(), 4);
    QCOMPARE(stop.name(), u"Porto"_qs);
    QVERIFY(!stop.covers(QDate(2025, 6, 3)));
    QVERIFY(stop.covers(QDate(2025, 6, 4)));
    QVERIFY(stop.covers(QDateTime(QDate(2025, 6, 6), QTime(23, 59))));
    QVERIFY(!stop.covers(QDate(2025, 6, 7)));
}

void TestModels::lodgingTypeLabel_data()
{
    QTest::addColumn<QByteArray>("stay");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rental") << QByteArray(R"({"lodging_type":"rental"})") << u"Short-term rental"_qs;
    QTest::newRow("hotel-camel") << QByteArray(R"({"lodgingType":"hotel"})") << u"Hotel"_qs;
    QTest::newRow("family") << QByteArray(R"({"lodging_type":"family"})") << u"Staying with family"_qs;
    QTest::newRow("friends") << QByteArray(R"({"lodging_type":"friends"})") << u"Staying with friends"_qs;
    QTest::newRow("other-custom") << QByteArray(R"({"lodging_type":"other","customType":"Boat"})") << u"Boat"_qs;
    // An empty custom name is treated as none, so the fixed word is used instead of a blank label.
    QTest::newRow("other-without-custom") << QByteArray(R"({"lodging_type":"other","custom_type":""})") << u"Other"_qs;
    QTest::newRow("case-sensitive") << QByteArray(R"({"lodging_type":"Hotel"})") << u"Hotel"_qs;
    // A type outside the known list is shown exactly as stored, without a capital. Only a record
    // with no type at all gets the general word in the last row.
    QTest::newRow("unknown-unchanged") << QByteArray(R"({"lodging_type":"yurt"})") << u"yurt"_qs;
    QTest::newRow("empty-record") << QByteArray("{}") << u"Lodging"_qs;
}

void TestModels::lodgingTypeLabel()
{
    QFETCH(QByteArray, stay);
    QFETCH(QString, expected);
    QCOMPARE(::lodgingTypeLabel(j(stay)), expected);
}

void TestModels::travelKindLabel_data()
{
    QTest::addColumn<QByteArray>("leg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("flight") << QByteArray(R"({"mode":"flight"})") << u"Flight"_qs;
    QTest::newRow("train") << QByteArray(R"({"mode":"train"})") << u"Train"_qs;
    // "kind" is read when the record has no "mode".
    QTest::newRow("bus-from-kind") << QByteArray(R"({"kind":"bus"})") << u"Bus"_qs;
    QTest::newRow("custom") << QByteArray(R"({"mode":"custom","custom_mode":"Ferry"})") << u"Ferry"_qs;
    QTest::newRow("custom-without-name") << QByteArray(R"({"mode":"custom"})") << u"Custom"_qs;
    // Unlike lodging types, an unknown travel word gets a capital first letter. The rest is left
    // alone, so FLIGHT in the next row stays in capitals and does not become Flight.
    QTest::newRow("kind-word-capitalised") << QByteArray(R"({"kind":"rideshare"})") << u"Rideshare"_qs;
    QTest::newRow("upper-case-unchanged-rest") << QByteArray(R"({"mode":"FLIGHT"})") << u"FLIGHT"_qs;
    QTest::newRow("empty") << QByteArray("{}") << u"Travel"_qs;
}

void TestModels::travelKindLabel()
{
    QFETCH(QByteArray, leg);
    QFETCH(QString, expected);
    QCOMPARE(::travelKindLabel(j(leg)), expected);
}

// Inventory entries start out unshared, while the packing and health sections start out shared.
void TestModels::defaultSharedFor()
{
    QVERIFY(!::defaultSharedFor(u"inventory"_qs));
    QVERIFY(::defaultSharedFor(u"packing"_qs));
    QVERIFY(::defaultSharedFor(u"health"_qs));
}

void TestModels::tripGetters()
{
    const Trip trip(j(R"({"id":"12","name":"","start_date":null,"startDate":"2025-06-01","end_date":"2025-06-09",
                          "endDate":"2030-01-01","budgetCents":150000,"participants":3.0,"currency":"EUR",
                          "location_count":"4"})"));
    QCOMPARE(trip.id(), 12);
    QCOMPARE(trip.name(), u"Untitled trip"_qs);
    QCOMPARE(trip.startDate()->date(), QDate(2025, 6, 1));
    QCOMPARE(trip.endDate()->date(), QDate(2025, 6, 9));
    QCOMPARE(trip.budgetCents(), std::optional<qint64>(150000));
    QCOMPARE(trip.participants(), std::optional<qint64>(3));
    QCOMPARE(trip.currency(), std::optional<QString>(u"EUR"_qs));
    QCOMPARE(trip.locationCount(), std::optional<qint64>(4));

    // A record without keys gives id 0, but the optional fields stay unset. Callers can thus tell
    // "no budget" from a budget of 0.
    const Trip empty(Json::object());
    QCOMPARE(empty.id(), 0);
    QVERIFY(!empty.startDate());
    QVERIFY(!empty.budgetCents());
    QVERIFY(!empty.currency());
}

void TestModels::packingItemGetters()
{
    // The private flag is accepted as the text "1", and a photo name alone is enough for hasPhoto
    // to be true.
    const PackingItem item(j(R"({"id":5,"name":"Socks","quantity":"3","isPrivate":"1","photoName":"s.jpg",
                                 "viewer_user_ids":null,"viewerUserIds":[1,2.9,"3",null,-4],
                                 "viewer_names":["Ann",2,"Bo"]})"));
    QCOMPARE(item.id(), 5);
    QCOMPARE(item.name(), u"Socks"_qs);
    QCOMPARE(item.quantity(), 3);
    QVERIFY(item.isPrivate());
    QVERIFY(item.hasPhoto());
    // List entries are judged one by one: 2.9 is cut to 2, while the text "3" and the null are
    // dropped. Numeric text is accepted for single fields such as quantity, but not inside this
    // list. Negative ids are kept.
    QCOMPARE(item.viewerUserIds(), (QList<qint64>{1, 2, -4}));
    QCOMPARE(item.viewerNames(), (QStringList{u"Ann"_qs, u"Bo"_qs}));

    // A bare string where a list belongs gives an empty list, not a list of one. Quantity falls
    // back to 1, not 0.
    const PackingItem bare(j(R"({"has_photo":false,"viewer_names":"Ann"})"));
    QCOMPARE(bare.name(), u"Item"_qs);
    QCOMPARE(bare.quantity(), 1);
    QVERIFY(!bare.isPrivate());
    QVERIFY(!bare.hasPhoto());
    QVERIFY(bare.viewerUserIds().isEmpty());
    QVERIFY(bare.viewerNames().isEmpty());
    QVERIFY(PackingItem(j(R"({"hasPhoto":1})")).hasPhoto());
}

void TestModels::appUser_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected"); // id|email|name
    QTest::newRow("snake") << QByteArray(R"({"id":7,"email":"a@b.example","display_name":"Ann"})") << u"7|a@b.example|Ann"_qs;
    QTest::newRow("camel-name") << QByteArray(R"({"id":"7","displayName":"Ann"})") << u"7||Ann"_qs;
    // An empty display_name does not block the fallback to "name".
    QTest::newRow("plain-name") << QByteArray(R"({"name":"Ann","display_name":""})") << u"-||Ann"_qs;
    QTest::newRow("empty") << QByteArray("{}") << u"-||"_qs;
}

void TestModels::appUser()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);
    const AppUser u = AppUser::fromJson(j(record));
    // The id is optional, so a dash marks its absence and keeps it distinct from an id of 0. Email
    // and name are plain strings that stay empty when missing.
    QCOMPARE((u.id ? QString::number(*u.id) : u"-"_qs) + u'|' + u.email + u'|' + u.displayName, expected);
}

void TestModels::placeDetails()
{
    // Reviews under "reviews" win over the reply's own source entries; a source that is not a
    // map under "reviews" falls back to the reply's own entry.
    const PlaceDetails d = PlaceDetails::fromJson(j(R"({
        "place":{"category":"Cafe","address":"172 Bd Saint-Germain","phone":"","url":"https://cafe.example","hours":"7-1"},
        "reviews":{"google":{"status":"ok","rating":4.5,"review_count":"1200",
                             "reviews":[{"author":"Ana","rating":"5","relative_time":"a week ago","text":"Lovely"},3,
                                        {"relativeTime":"2 days ago"}]},
                   "yelp":"down"},
        "google":{"status":"ignored"},
        "yelp":{"status":"error"},
        "cached":true})"));
    QVERIFY(d.place);
    QCOMPARE(d.place->category, std::optional<QString>(u"Cafe"_qs));
    QCOMPARE(d.place->address, std::optional<QString>(u"172 Bd Saint-Germain"_qs));
    // Empty text in a place field is read as no value. The website in the next check comes from
    // the "url" key.
    QVERIFY(!d.place->phone);
    QCOMPARE(d.place->website, std::optional<QString>(u"https://cafe.example"_qs));
    QCOMPARE(d.place->hours, std::optional<QString>(u"7-1"_qs));

    QVERIFY(d.google);
    QVERIFY(d.google->isOk());
    QCOMPARE(d.google->rating, std::optional<double>(4.5));
    QCOMPARE(d.google->reviewCount, std::optional<qint64>(1200));
    // The list holds three entries, but the bare 3 is not a map and is skipped. The last one is
    // kept although it has only a time, with its other fields unset.
    QCOMPARE(d.google->reviews.size(), size_t(2));
    QCOMPARE(d.google->reviews[0].author, std::optional<QString>(u"Ana"_qs));
    QCOMPARE(d.google->reviews[0].rating, std::optional<double>(5.0));
    QCOMPARE(d.google->reviews[0].relativeTime, std::optional<QString>(u"a week ago"_qs));
    QCOMPARE(d.google->reviews[0].text, std::optional<QString>(u"Lovely"_qs));
    QCOMPARE(d.google->reviews[1].relativeTime, std::optional<QString>(u"2 days ago"_qs));
    QVERIFY(!d.google->reviews[1].author);

    // The "down" text is not a map, so the error status comes from the outer yelp entry.
    QVERIFY(d.yelp);
    QCOMPARE(d.yelp->status, u"error"_qs);
    QVERIFY(!d.yelp->isOk());

    // A place that is not a map counts as absent, and so does a whole reply that is a list.
    // Neither case throws.
    const PlaceDetails none = PlaceDetails::fromJson(j(R"({"place":"x","reviews":{}})"));
    QVERIFY(!none.place && !none.google && !none.yelp);
    const PlaceDetails notAMap = PlaceDetails::fromJson(j("[1]"));
    QVERIFY(!notAMap.place && !notAMap.google && !notAMap.yelp);
}

// Without a status the source counts as unavailable, even when it carries a rating. The status
// match is case-sensitive, so "OK" is not ok. A rating that is no number stays unset instead of
// turning into 0.
void TestModels::sourceReviews()
{
    const SourceReviews s = SourceReviews::fromJson(u"yelp"_qs, j(R"({"rating":"3.5","reviewCount":2.0,"reviews":"x"})"));
    QCOMPARE(s.status, u"unavailable"_qs);
    QVERIFY(!s.isOk());
    QCOMPARE(s.rating, std::optional<double>(3.5));
    QCOMPARE(s.reviewCount, std::optional<qint64>(2));
    QVERIFY(s.reviews.empty());
    QVERIFY(!SourceReviews::fromJson(u"yelp"_qs, j(R"({"status":"OK","rating":"n/a"})")).isOk());
    QVERIFY(!SourceReviews::fromJson(u"yelp"_qs, j(R"({"rating":"n/a"})")).rating);
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include has to follow
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
