/*
 * Checks helpers that read loosely typed JSON fields, print doubles as text, build query strings
 * and turn dollar text into whole cents. Qt Test calls each `_data` slot first, then runs the slot
 * of the same name once per row, with the row's columns fetched by name. JSON inputs are stored as
 * raw text and parsed inside the test, so the number type the parser picks, such as integer for 12
 * and double for 2.0, is part of what a row exercises.
 */
#include "app/core/json.h"
#include "app/core/money.h"
#include "app/core/numbertext.h"
#include "app/core/querystring.h"

#include <QTest>

#include <cmath>
#include <limits>

// Test columns are identified through Qt's meta-type system, which these declarations make the
// types known to. The macro specialises a Qt template, so it has to stay at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(QueryParams)

namespace {

// Passes the bytes on unchanged, so UTF-8 text such as "Zoë" reaches the parser as written.
Json parse(const QByteArray &text)
{
    return Json::parse(text.toStdString());
}

// Typed empties are needed because a row value must have exactly its column's type; a bare
// std::nullopt has a type of its own and would not match.
const std::optional<QString> noText;
const std::optional<qint64> noInt;
const std::optional<double> noDouble;

} // namespace

// The key pickers, number text, query encoding and dollars-to-cents.
class TestJsonHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The pairing goes by name: renaming a test slot without its `_data` partner leaves it with no
    // rows.
    void pickStr_data();
    void pickStr();
    void pickInt_data();
    void pickInt();
    void pickBool_data();
    void pickBool();
    void pickDouble_data();
    void pickDouble();
    void asMapList();
    void formatNumber_data();
    void formatNumber();
    void formatNumberRoundTrips();
    void encodeQuery_data();
    void encodeQuery();
    void dollarsToCents_data();
    void dollarsToCents();
};

// Every picker row reads the keys "a" then "b".
void TestJsonHelpers::pickStr_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<std::optional<QString>>("expected");
    // Empty text counts as no value here, so the search moves on to "b". Text holding anything
    // else comes back untrimmed, as the "text-unchanged" row shows.
    QTest::newRow("empty-text-falls-to-second") << QByteArray(R"({"a":"","b":"Lisbon"})") << std::optional<QString>(u"Lisbon"_qs);
    QTest::newRow("null-skipped") << QByteArray(R"({"a":null,"b":"y"})") << std::optional<QString>(u"y"_qs);
    QTest::newRow("text-unchanged") << QByteArray(R"({"a":"  x ","b":"y"})") << std::optional<QString>(u"  x "_qs);
    QTest::newRow("integer-digits") << QByteArray(R"({"a":12})") << std::optional<QString>(u"12"_qs);
    QTest::newRow("negative-integer") << QByteArray(R"({"a":-3})") << std::optional<QString>(u"-3"_qs);
    // The fraction marks the JSON type: 2.0 gives "2.0", while the integer 12 gives "12".
    QTest::newRow("whole-double-keeps-fraction") << QByteArray(R"({"a":2.0})") << std::optional<QString>(u"2.0"_qs);
    QTest::newRow("double-shortest") << QByteArray(R"({"a":0.1})") << std::optional<QString>(u"0.1"_qs);
    QTest::newRow("boolean") << QByteArray(R"({"a":false})") << std::optional<QString>(u"false"_qs);
    // A nested map is returned as compact JSON, with no spaces added.
    QTest::newRow("map-as-json-text") << QByteArray(R"({"a":{"k":1}})") << std::optional<QString>(u"{\"k\":1}"_qs);
    QTest::newRow("non-ascii") << QByteArray(R"({"a":"Zoë"})") << std::optional<QString>(u"Zoë"_qs);
    QTest::newRow("missing-keys") << QByteArray(R"({"c":"x"})") << noText;
    // The list does contain the text "a", but as an element and not as a key, so nothing is found.
    QTest::newRow("record-not-a-map") << QByteArray(R"(["a"])") << noText;
}

void TestJsonHelpers::pickStr()
{
    QFETCH(QByteArray, record);
    QFETCH(std::optional<QString>, expected);
    // The leading :: is required. Inside the class the plain name finds the test slot, which takes
    // no arguments, and hides the helper.
    QCOMPARE(::pickStr(parse(record), {"a", "b"}), expected);
}

void TestJsonHelpers::pickInt_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<std::optional<qint64>>("expected");
    QTest::newRow("integer") << QByteArray(R"({"a":42})") << std::optional<qint64>(42);
    QTest::newRow("text-digits") << QByteArray(R"({"a":"12"})") << std::optional<qint64>(12);
    QTest::newRow("text-with-spaces-and-sign") << QByteArray(R"({"a":" -7 "})") << std::optional<qint64>(-7);
    QTest::newRow("text-plus-sign") << QByteArray(R"({"a":"+7"})") << std::optional<qint64>(7);
    QTest::newRow("text-letter-after-digits-alone") << QByteArray(R"({"a":"12a"})") << noInt;
    // Text must be a decimal integer as a whole. "12a" is not cut down to 12; it is passed over
    // and "b" supplies 5.
    QTest::newRow("text-letter-passes-to-next") << QByteArray(R"({"a":"12a","b":5})") << std::optional<qint64>(5);
    QTest::newRow("text-hex-not-decimal") << QByteArray(R"({"a":"0x1F"})") << noInt;
    QTest::newRow("text-fraction") << QByteArray(R"({"a":"1.5"})") << noInt;
    // Twenty nines are about 1e20, above the qint64 maximum of about 9.22e18, so the text yields
    // nothing and is not clamped.
    QTest::newRow("text-overflow") << QByteArray(R"({"a":"99999999999999999999"})") << noInt;
    // A JSON double loses its fraction, toward zero, whereas the text "1.5" above is refused
    // outright.
    QTest::newRow("double-truncates") << QByteArray(R"({"a":2.9})") << std::optional<qint64>(2);
    QTest::newRow("negative-double-truncates-toward-zero") << QByteArray(R"({"a":-2.9})") << std::optional<qint64>(-2);
    // Converting an out-of-range double to an integer is undefined in C++, so the value has to be
    // rejected by range and the next key tried.
    QTest::newRow("huge-double-passes") << QByteArray(R"({"a":1e300,"b":3})") << std::optional<qint64>(3);
    // This is 2^64 - 1, which fits only an unsigned 64-bit integer. A plain cast would wrap it to
    // -1.
    QTest::newRow("unsigned-beyond-range-passes") << QByteArray(R"({"a":18446744073709551615})") << noInt;
    QTest::newRow("true-is-1") << QByteArray(R"({"a":true})") << std::optional<qint64>(1);
    QTest::newRow("false-is-0") << QByteArray(R"({"a":false})") << std::optional<qint64>(0);
    QTest::newRow("null-passes") << QByteArray(R"({"a":null,"b":"8"})") << std::optional<qint64>(8);
    QTest::newRow("list-passes") << QByteArray(R"({"a":[1]})") << noInt;
}

void TestJsonHelpers::pickInt()
{
    QFETCH(QByteArray, record);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(::pickInt(parse(record), {"a", "b"}), expected);
}

void TestJsonHelpers::pickBool_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    QTest::newRow("boolean-true") << QByteArray(R"({"a":true})") << false << true;
    // The fallback is true so that a false result can only have come from the stored value.
    QTest::newRow("boolean-false-beats-fallback") << QByteArray(R"({"a":false})") << true << false;
    QTest::newRow("text-1") << QByteArray(R"({"a":"1"})") << false << true;
    QTest::newRow("text-true") << QByteArray(R"({"a":"true"})") << false << true;
    // Matching is case-sensitive, and unrecognised text settles the answer as false. This differs
    // from pickInt, where unusable text lets the next key be tried: here "b" is true and is still
    // ignored.
    QTest::newRow("upper-TRUE-decides-false") << QByteArray(R"({"a":"TRUE","b":true})") << false << false;
    QTest::newRow("text-yes-decides-false") << QByteArray(R"({"a":"yes","b":true})") << true << false;
    QTest::newRow("number-nonzero") << QByteArray(R"({"a":2.5})") << false << true;
    QTest::newRow("number-zero") << QByteArray(R"({"a":0})") << true << false;
    QTest::newRow("null-passes") << QByteArray(R"({"a":null,"b":true})") << false << true;
    // A list decides nothing, even one holding true, so with no "b" present the fallback is
    // returned.
    QTest::newRow("list-passes-to-fallback") << QByteArray(R"({"a":[true]})") << true << true;
    QTest::newRow("nothing-gives-fallback") << QByteArray(R"({})") << true << true;
}

void TestJsonHelpers::pickBool()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    QCOMPARE(::pickBool(parse(record), {"a", "b"}, fallback), expected);
}

void TestJsonHelpers::pickDouble_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<std::optional<double>>("expected");
    QTest::newRow("integer") << QByteArray(R"({"a":3})") << std::optional<double>(3.0);
    QTest::newRow("fraction") << QByteArray(R"({"a":4.25})") << std::optional<double>(4.25);
    QTest::newRow("decimal-text") << QByteArray(R"({"a":" 2.5 "})") << std::optional<double>(2.5);
    QTest::newRow("exponent-text") << QByteArray(R"({"a":"1e3"})") << std::optional<double>(1000.0);
    QTest::newRow("bad-text-passes") << QByteArray(R"({"a":"abc","b":1.5})") << std::optional<double>(1.5);
    QTest::newRow("nan-text-refused") << QByteArray(R"({"a":"NaN"})") << noDouble;
    // 1e999 exceeds the largest double, about 1.8e308, and is refused so that infinity never comes
    // out.
    QTest::newRow("overflowing-text-refused") << QByteArray(R"({"a":"1e999"})") << noDouble;
    // Booleans are not numbers here, although pickInt reads true as 1.
    QTest::newRow("boolean-passes") << QByteArray(R"({"a":true})") << noDouble;
}

void TestJsonHelpers::pickDouble()
{
    QFETCH(QByteArray, record);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(::pickDouble(parse(record), {"a", "b"}), expected);
}

void TestJsonHelpers::asMapList()
{
    const auto list = ::asMapList(parse(R"([{"a":1},2,{"b":2},"x",null])"));
    // Non-map elements are dropped and the order is kept, so two of five remain. QCOMPARE returns
    // from the slot on failure, which keeps the indexing below from running on a shorter list.
    QCOMPARE(list.size(), size_t(2));
    QCOMPARE(list[0].dump(), std::string(R"({"a":1})"));
    QCOMPARE(list[1].dump(), std::string(R"({"b":2})"));
    // A map at the root is not treated as a list, even when its values are maps.
    QVERIFY(::asMapList(parse(R"({"a":{}})")).empty());
    QVERIFY(::asMapList(parse(R"("text")")).empty());
    QVERIFY(::asMapList(Json()).empty());
}

void TestJsonHelpers::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 2.0 << u"2.0"_qs;
    QTest::newRow("forty") << 40.0 << u"40.0"_qs;
    QTest::newRow("zero") << 0.0 << u"0.0"_qs;
    // Negative zero equals zero as a number, so only the text comparison can show that the sign
    // survives.
    QTest::newRow("negative-zero") << -0.0 << u"-0.0"_qs;
    QTest::newRow("latitude") << 48.5 << u"48.5"_qs;
    QTest::newRow("negative") << -73.98765 << u"-73.98765"_qs;
    QTest::newRow("tenth") << 0.1 << u"0.1"_qs;
    // The sum is not the double nearest 0.3, and all 17 digits are needed to tell the two apart.
    QTest::newRow("float-noise") << 0.1 + 0.2 << u"0.30000000000000004"_qs;
    // Plain notation still holds at 1e-6, while 1e-7 in the next row switches to an exponent.
    QTest::newRow("one-millionth-plain") << 1e-6 << u"0.000001"_qs;
    QTest::newRow("below-millionth-exponent") << 1e-7 << u"1e-7"_qs;
    QTest::newRow("below-millionth-fraction") << -1.5e-7 << u"-1.5e-7"_qs;
    QTest::newRow("tiny") << 5e-324 << u"5e-324"_qs;
    QTest::newRow("large-plain") << 1e20 << u"100000000000000000000.0"_qs;
    // The upper switch: 1e20 is written out in full with ".0", but 1e21 takes an exponent with an
    // explicit plus sign and no ".0".
    QTest::newRow("large-exponent") << 1e21 << u"1e+21"_qs;
    QTest::newRow("max") << std::numeric_limits<double>::max() << u"1.7976931348623157e+308"_qs;
    QTest::newRow("many-digits") << 123456789.125 << u"123456789.125"_qs;
}

void TestJsonHelpers::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(::formatNumber(value), expected);
}

void TestJsonHelpers::formatNumberRoundTrips()
{
    // The text reads back as the same number for awkward values across the whole range.
    for (const double v : {1.0 / 3, 2.0 / 3 * 1e-9, 9007199254740993.0, 6.02214076e23, -4.9406564584124654e-320}) {
        const QString text = ::formatNumber(v);
        // Comparing optionals uses exact equality, while QCOMPARE on two plain doubles allows a
        // small difference and could hide a lost last digit.
        QCOMPARE(parseDecimal(text), std::optional<double>(v));
    }
}

void TestJsonHelpers::encodeQuery_data()
{
    QTest::addColumn<QueryParams>("params");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("space-as-plus") << QueryParams{{u"name"_qs, u"Eiffel Tower"_qs}} << QByteArray("name=Eiffel+Tower");
    // The letter ë is two bytes in UTF-8, C3 and AB, and each is escaped separately with
    // upper-case hex.
    QTest::newRow("non-ascii-utf8") << QueryParams{{u"q"_qs, u"Zoë"_qs}} << QByteArray("q=Zo%C3%AB");
    QTest::newRow("order-kept") << QueryParams{{u"z"_qs, u"1"_qs}, {u"a"_qs, u"2"_qs}, {u"m"_qs, u"3"_qs}}
                                << QByteArray("z=1&a=2&m=3");
    QTest::newRow("unreserved-kept") << QueryParams{{u"k"_qs, u"A-z_0.9~"_qs}} << QByteArray("k=A-z_0.9~");
    // Keys are escaped as well as values. A literal plus must become %2B, since a bare plus stands
    // for a space.
    QTest::newRow("delimiters-encoded") << QueryParams{{u"a&b"_qs, u"c=d+e/f?"_qs}}
                                        << QByteArray("a%26b=c%3Dd%2Be%2Ff%3F");
    // A pair with no value keeps its equals sign.
    QTest::newRow("empty-value") << QueryParams{{u"x"_qs, QString()}} << QByteArray("x=");
}

void TestJsonHelpers::encodeQuery()
{
    QFETCH(QueryParams, params);
    QFETCH(QByteArray, expected);
    QCOMPARE(::encodeQuery(params), expected);
}

void TestJsonHelpers::dollarsToCents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");
    QTest::newRow("plain") << u"12.34"_qs << std::optional<qint64>(1234);
    QTest::newRow("trimmed") << u"  5 "_qs << std::optional<qint64>(500);
    // In doubles 0.29 * 100 is 28.999999999999996, so truncating would lose a cent; rounding gives
    // 29.
    QTest::newRow("double-precision-up") << u"0.29"_qs << std::optional<qint64>(29);
    // The nearest double to 1.005 lies slightly below it, so the product is just under 100.5 and
    // rounds to 100, not 101.
    QTest::newRow("double-precision-down") << u"1.005"_qs << std::optional<qint64>(100);
    // 0.125 is exact in binary, so this is a true tie: 12.5 goes to 13, and -37.5 in the next row
    // goes to -38.
    QTest::newRow("half-away-from-zero") << u"0.125"_qs << std::optional<qint64>(13);
    QTest::newRow("negative-half-away-from-zero") << u"-0.375"_qs << std::optional<qint64>(-38);
    QTest::newRow("exponent") << u"1e3"_qs << std::optional<qint64>(100000);
    QTest::newRow("leading-dot") << u".5"_qs << std::optional<qint64>(50);
    // The limit applies to the cents: 9e16 dollars is 9e18 cents and fits qint64, while 1e17
    // dollars would be 1e19 and does not.
    QTest::newRow("near-limit") << u"9e16"_qs << std::optional<qint64>(9000000000000000000);
    QTest::newRow("beyond-64-bits") << u"1e17"_qs << noInt;
    QTest::newRow("overflow") << u"1e400"_qs << noInt;
    QTest::newRow("nan") << u"NaN"_qs << noInt;
    QTest::newRow("infinity") << u"Infinity"_qs << noInt;
    QTest::newRow("empty") << QString() << noInt;
    // A comma is neither a decimal point nor a separator to skip; the whole text is refused.
    QTest::newRow("comma") << u"12,50"_qs << noInt;
    QTest::newRow("currency-sign") << u"$5"_qs << noInt;
    QTest::newRow("hex") << u"0x10"_qs << noInt;
}

void TestJsonHelpers::dollarsToCents()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(::dollarsToCents(text), expected);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc include after it is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJsonHelpers)
#include "tst_jsonhelpers.moc"
