/*
 * Gives StayDates check-in, check-out and trip dates and compares the check-out, night count and
 * hand-set flag that come back. The central cases change the check-in and look at the check-out:
 * one that nobody has set follows along, a hand-set one stays until the check-in passes it. Stay
 * times are ISO text and trip dates are QDateTime, with std::nullopt for an absent value. The
 * clock-change cases switch the time zone of the whole process, so local time depends on the row
 * being run.
 */
#include "app/screens/lodging/staydates.h"

#include <QtTest>

#include <QScopeGuard>
#include <QTimeZone>

#include <ctime>

namespace {

std::optional<QString> opt(const char *text)
{
    return text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
}

std::optional<QDateTime> day(const char *date)
{
    // Without this check a null pointer would give an optional holding an invalid QDateTime, which
    // counts as a date that is present.
    if (!date)
        return std::nullopt;
    return QDateTime(QDate::fromString(QString::fromLatin1(date), Qt::ISODate), QTime(0, 0));
}

} // namespace

// Qt Test takes the rows for a slot from the slot of the same name ending in _data. The class is
// declared in a .cpp file, so its meta-object comes from the .moc include at the end.
class StayDatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newStayDefaults_data()
    {
        QTest::addColumn<QString>("tripStart");
        QTest::addColumn<QString>("tripEnd");
        QTest::addColumn<QString>("checkIn");
        QTest::addColumn<QString>("checkOut");
        // Columns hold plain values, so an absent count is written as -1; 0 cannot serve, being
        // the real count of a same-day stay.
        QTest::addColumn<int>("nights");
        QTest::addColumn<QString>("startDate");

        QTest::newRow("trip dates") << "2025-06-01" << "2025-06-05" << "2025-06-01T15:00" << "2025-06-05T11:00" << 4
                                    << "2025-06-01";
        QTest::newRow("no dates") << "" << "" << "" << "" << -1 << "";
        // A new stay without a trip end gets no check-out; a later setCheckIn without one does
        // fill in the next morning.
        QTest::newRow("start only") << "2025-06-01" << "" << "2025-06-01T15:00" << "" << -1 << "2025-06-01";
        // The trip's end, June 1 at 11:00, lies before the check-in on June 5 at 15:00, so the
        // check-out becomes June 6 at 11:00, one night.
        QTest::newRow("end before start") << "2025-06-05" << "2025-06-01" << "2025-06-05T15:00" << "2025-06-06T11:00"
                                          << 1 << "2025-06-05";
        QTest::newRow("one-day trip") << "2025-06-05" << "2025-06-05" << "2025-06-05T15:00" << "2025-06-06T11:00" << 1
                                      << "2025-06-05";
    }

    void newStayDefaults()
    {
        QFETCH(QString, tripStart);
        QFETCH(QString, tripEnd);
        QFETCH(QString, checkIn);
        QFETCH(QString, checkOut);
        QFETCH(int, nights);
        QFETCH(QString, startDate);

        // Empty text must be caught here, because day() turns only a null pointer into nullopt.
        const auto start = tripStart.isEmpty() ? std::nullopt : day(tripStart.toLatin1().constData());
        const auto end = tripEnd.isEmpty() ? std::nullopt : day(tripEnd.toLatin1().constData());
        const StayDates dates = StayDates::forNewStay(std::nullopt, std::nullopt, start, end);
        QCOMPARE(dates.checkIn().value_or(QString()), checkIn);
        QCOMPARE(dates.checkOut().value_or(QString()), checkOut);
        QCOMPARE(dates.nights().value_or(-1), nights);
        QCOMPARE(dates.startDate().value_or(QString()), startDate);
        QVERIFY(!dates.manualCheckOut());
    }

    void checkOutFollowsCheckInUntilSetByHand()
    {
        const auto end = day("2025-06-05");
        StayDates dates = StayDates::forNewStay(std::nullopt, std::nullopt, day("2025-06-01"), end);
        // June 5 at 11:00 is not after a 14:00 check-in that day, so the check-out goes one day
        // past the trip's end. The earlier check-in below brings it back to June 5.
        dates.setCheckIn(opt("2025-06-05T14:00"), end);
        QCOMPARE(dates.checkOut(), opt("2025-06-06T11:00"));
        dates.setCheckIn(opt("2025-06-03T14:00"), end);
        QCOMPARE(dates.checkOut(), opt("2025-06-05T11:00"));

        dates.setCheckOut(opt("2025-06-04T10:00"));
        QVERIFY(dates.manualCheckOut());
        dates.setCheckIn(opt("2025-06-02T15:00"), end);
        QCOMPARE(dates.checkOut(), opt("2025-06-04T10:00"));
        // Past the hand-set check-out: the trip's end at the old check-out time.
        dates.setCheckIn(opt("2025-06-04T15:00"), end);
        QCOMPARE(dates.checkOut(), opt("2025-06-05T10:00"));
        QVERIFY(dates.manualCheckOut());
    }

    void checkInWithoutTripEndGivesNextMorning()
    {
        StayDates dates(std::nullopt, std::nullopt, false);
        dates.setCheckIn(opt("2025-06-01T15:00"), std::nullopt);
        QCOMPARE(dates.checkOut(), opt("2025-06-02T11:00"));
    }

    void existingStayKeepsLaterCheckOut()
    {
        // The last argument marks the check-out as hand-set, so it stays on June 9 and does not
        // move to the trip's end on June 12.
        StayDates dates(opt("2025-06-01T15:00"), opt("2025-06-09T10:00"), true);
        dates.setCheckIn(opt("2025-06-03T15:00"), day("2025-06-12"));
        QCOMPARE(dates.checkOut(), opt("2025-06-09T10:00"));
    }

    void clearingOrUnreadableCheckInLeavesCheckOut()
    {
        StayDates dates(opt("2025-06-01T15:00"), opt("2025-06-03T11:00"), false);
        // This check-out is not hand-set, yet without a readable check-in there is nothing to
        // follow, so it stays. Unreadable text is still stored as the check-in.
        dates.setCheckIn(std::nullopt, day("2025-06-05"));
        QCOMPARE(dates.checkOut(), opt("2025-06-03T11:00"));
        QVERIFY(!dates.startDate());
        QVERIFY(!dates.nights());
        dates.setCheckIn(opt("soon"), day("2025-06-05"));
        QCOMPARE(dates.checkIn(), opt("soon"));
        QCOMPARE(dates.checkOut(), opt("2025-06-03T11:00"));
    }

    void nightsCountCalendarDays_data()
    {
        QTest::addColumn<QString>("checkIn");
        QTest::addColumn<QString>("checkOut");
        QTest::addColumn<int>("nights");
        // One hour apart but on two dates, so one night: the time of day does not count.
        QTest::newRow("late to early") << "2025-06-01T23:30" << "2025-06-02T00:30" << 1;
        // The dates differ by -3 days, and the count stops at 0.
        QTest::newRow("check-out before check-in") << "2025-06-05T15:00" << "2025-06-02T11:00" << 0;
        QTest::newRow("same day") << "2025-06-05T08:00" << "2025-06-05T20:00" << 0;
        QTest::newRow("across a month") << "2025-05-30T15:00" << "2025-06-02T11:00" << 3;
    }

    void nightsCountCalendarDays()
    {
        QFETCH(QString, checkIn);
        QFETCH(QString, checkOut);
        QFETCH(int, nights);
        const StayDates dates(checkIn, checkOut, true);
        QCOMPARE(dates.nights(), std::optional<int>(nights));
    }

    // The clocks change on 2025-03-30 in Berlin and on 2025-03-09 and 2025-11-02 in New York;
    // each zone runs in turn in this one process.
    void clockChangesKeepCalendarDaysAndWallClock_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("checkIn");
        QTest::addColumn<QString>("checkOut");
        QTest::addColumn<int>("nights");
        QTest::addColumn<QString>("movedCheckIn");
        QTest::addColumn<QString>("followingCheckOut");

        QTest::newRow("berlin-spring") << QByteArray("Europe/Berlin") << "2025-03-28T15:00" << "2025-03-31T11:00" << 3
                                       << "2025-03-29T15:00" << "2025-03-30T11:00";
        // The moved check-in at 01:30 is before 11:00 on the same day, yet the check-out goes to
        // March 31: without a trip end it follows to the next calendar day, not to the next 11:00.
        QTest::newRow("berlin-one-night") << QByteArray("Europe/Berlin") << "2025-03-29T15:00" << "2025-03-30T11:00"
                                          << 1 << "2025-03-30T01:30" << "2025-03-31T11:00";
        QTest::newRow("berlin-autumn") << QByteArray("Europe/Berlin") << "2025-10-25T15:00" << "2025-10-27T11:00" << 2
                                       << "2025-10-25T23:00" << "2025-10-26T11:00";
        QTest::newRow("new-york-spring") << QByteArray("America/New_York") << "2025-03-07T15:00" << "2025-03-10T11:00"
                                         << 3 << "2025-03-08T15:00" << "2025-03-09T11:00";
        QTest::newRow("new-york-one-night") << QByteArray("America/New_York") << "2025-03-08T15:00"
                                            << "2025-03-09T11:00" << 1 << "2025-03-09T01:00" << "2025-03-10T11:00";
        QTest::newRow("new-york-autumn") << QByteArray("America/New_York") << "2025-11-01T15:00" << "2025-11-03T11:00"
                                         << 2 << "2025-11-01T22:00" << "2025-11-02T11:00";
    }

    void clockChangesKeepCalendarDaysAndWallClock()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, checkIn);
        QFETCH(QString, checkOut);
        QFETCH(int, nights);
        QFETCH(QString, movedCheckIn);
        QFETCH(QString, followingCheckOut);

        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        // A failing QCOMPARE returns from the function at once, so this step sits in a guard,
        // which runs on that path too.
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", previous);
            tzset();
        });
        // Stops the row if the zone did not take effect, since the checks below would then prove
        // nothing about its clock change.
        QCOMPARE(QTimeZone::systemTimeZoneId(), zone);

        const StayDates stay(checkIn, checkOut, true);
        QCOMPARE(stay.nights(), std::optional<int>(nights));

        // A check-out not after the check-in moves to the next calendar day at 11:00.
        const StayDates reversed = StayDates::forNewStay(checkIn, checkIn, std::nullopt, std::nullopt);
        // The date and the T take 11 characters, as in 2025-03-28T, so the rest is the time.
        QCOMPARE(reversed.checkOut()->mid(11), QStringLiteral("11:00"));
        QCOMPARE(reversed.nights(), std::optional<int>(1));

        // A following check-out keeps its wall-clock time across the change.
        StayDates following(checkIn, checkOut, false);
        following.setCheckIn(movedCheckIn, std::nullopt);
        QCOMPARE(following.checkOut(), std::optional<QString>(followingCheckOut));
        QCOMPARE(following.nights(), std::optional<int>(1));
    }

    void importOnlyMarksHandSetWhenAsked()
    {
        StayDates dates = StayDates::forNewStay(std::nullopt, std::nullopt, day("2025-06-01"), day("2025-06-05"));
        // The absent check-in leaves June 1 at 15:00 in place. The last argument marks the
        // imported check-out as hand-set, which keeps it on June 4 when the check-in changes
        // below.
        dates.importValues(std::nullopt, opt("2025-06-04T09:00"), true);
        QCOMPARE(dates.checkIn(), opt("2025-06-01T15:00"));
        QCOMPARE(dates.checkOut(), opt("2025-06-04T09:00"));
        QVERIFY(dates.manualCheckOut());
        dates.setCheckIn(opt("2025-06-02T15:00"), day("2025-06-05"));
        QCOMPARE(dates.checkOut(), opt("2025-06-04T09:00"));
    }
};

QTEST_MAIN(StayDatesTest)
#include "tst_staydates.moc"
