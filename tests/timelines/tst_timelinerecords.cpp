// How the timeline screens read flags, texts and amounts, and turn typed money into cents.

#include "app/screens/timelines/timelinerecords.h"

#include <QtTest>

using namespace timelines;

// Checks plain functions on strings and JSON values, so it runs without a GUI application.
class TimelineRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void centsFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("two-decimals") << u"19.99"_qs << true << qint64(1999);
        // 0.005 * 100 is 0.5, which goes to 1; rounding halves to even would give 0.
        QTest::newRow("half-rounds-away") << u"0.005"_qs << true << qint64(1);
        // 1.005 * 100 is a little under 100.5 in binary floating point.
        QTest::newRow("binary-below-half") << u"1.005"_qs << true << qint64(100);
        // The mirror case: -0.5 goes to -1, where adding a half and rounding down would give 0.
        QTest::newRow("negative-half") << u"-0.005"_qs << true << qint64(-1);
        QTest::newRow("negative") << u"-5"_qs << true << qint64(-500);
        QTest::newRow("trimmed") << u"  12 "_qs << true << qint64(1200);
        QTest::newRow("exponent") << u"1e2"_qs << true << qint64(10000);
        QTest::newRow("plus-sign") << u"+3.5"_qs << true << qint64(350);
        QTest::newRow("zero") << u"0"_qs << true << qint64(0);
        QTest::newRow("empty") << QString() << false << qint64(0);
        QTest::newRow("letters") << u"abc"_qs << false << qint64(0);
        // A comma makes the whole text invalid; it is neither skipped to give 1000 nor taken as
        // the end of a 1.
        QTest::newRow("grouped") << u"1,000"_qs << false << qint64(0);
        // Beyond the range of a double, which ends near 1.8e308.
        QTest::newRow("infinite") << u"1e400"_qs << false << qint64(0);
        QTest::newRow("nan") << u"nan"_qs << false << qint64(0);
        // The amount fits a double, but 1e17 * 100 is 1e19 cents, above the qint64 limit of about
        // 9.22e18, so it is refused instead of overflowing.
        QTest::newRow("beyond-64-bits") << u"1e17"_qs << false << qint64(0);
    }

    void centsFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(qint64, cents);
        // The namespace has to be written out: inside this class the plain name finds the slot
        // itself.
        const std::optional<qint64> result = timelines::centsFromText(text);
        // Compared first, since a mismatch ends the slot here and the optional is read below only
        // when it holds a value.
        QCOMPARE(result.has_value(), parses);
        if (parses)
            QCOMPARE(*result, cents);
    }

    void amountText_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole-cents") << u"{\"amount_cents\": 1250}"_qs << u"12.50"_qs;
        // The part of a cent is dropped, not rounded: 1999.9 becomes 1999 and not 2000.
        QTest::newRow("fraction-cut") << u"{\"amount_cents\": 1999.9}"_qs << u"19.99"_qs;
        QTest::newRow("missing") << u"{}"_qs << u"0.00"_qs;
        QTest::newRow("null") << u"{\"amount_cents\": null}"_qs << u"0.00"_qs;
        // The sign appears once and the cents keep their leading zero: -705 is 7 whole units and
        // 05 cents.
        QTest::newRow("negative") << u"{\"amount_cents\": -705}"_qs << u"-7.05"_qs;
    }

    void amountText()
    {
        QFETCH(QString, record);
        QFETCH(QString, text);
        QCOMPARE(timelines::amountText(Json::parse(record.toStdString())), text);
    }

    void flagsAndTexts()
    {
        // One value of each kind, to show that only a JSON true counts as set, not 1 or the text
        // "true".
        const Json record = Json::parse(R"({"a": true, "b": 1, "c": "true", "d": false, "n": null, "num": 2.0,
                                            "list": ["Ana", 7, 2.5]})");
        QVERIFY(isSet(record, "a"));
        for (const char *key : {"b", "c", "d", "n", "missing"})
            QVERIFY2(!isSet(record, key), key);
        // A value that is not an object has no flags and must not raise an error.
        QVERIFY(!isSet(Json::array(), "a"));
        // A floating-point number keeps its decimal as text, while the integer 7 in the list below
        // becomes "7".
        QCOMPARE(textOf(record, "num"), std::optional<QString>(u"2.0"_qs));
        // A JSON null reads as no text at all, not as the word "null".
        QCOMPARE(textOf(record, "n"), std::nullopt);
        QCOMPARE(textOr(record, "missing", u"Timeline"_qs), u"Timeline"_qs);
        QCOMPARE(asStringList(record["list"]), QStringList({u"Ana"_qs, u"7"_qs, u"2.5"_qs}));
        // Anything but a list gives an empty list.
        QVERIFY(asStringList(record["a"]).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TimelineRecordsTest)
#include "tst_timelinerecords.moc"
