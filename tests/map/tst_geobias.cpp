// The US-state hints used to geocode trip stops: finding a state in free text, reading state names
// and codes, qualifying queries and the short labels of places.

#include "app/geobias.h"

#include <QSet>
#include <QtTest>

namespace {

using OptText = std::optional<QString>;

// The rows stream this typed empty value because a column accepts its own type alone; a bare
// std::nullopt would have a different type from the OptText column.
OptText none()
{
    return std::nullopt;
}

// An empty literal gives an optional that holds an empty string, which is not the same input as
// none(); the rows named "empty" rely on that difference.
OptText text(const char *value)
{
    return QString::fromUtf8(value);
}

} // namespace

// Lets the optional be a test column and be read back with QFETCH. It has to stand at global
// scope, before its first use as a column type.
Q_DECLARE_METATYPE(std::optional<QString>)

class GeoBiasTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stateTable()
    {
        // Collects the codes as a set, so a code used twice would leave it short of the 50 counted
        // below.
        QSet<QString> codes;
        QString previous;
        for (const UsState &state : usStateCodes) {
            const QString name = QString::fromLatin1(state.name);
            // A strict comparison keeps the table sorted and also rejects a repeated name. The
            // first round compares with a null string, which sorts before any name.
            QVERIFY2(previous < name, qPrintable(name));
            previous = name;
            codes.insert(QString::fromLatin1(state.code));
            QCOMPARE(QString::fromLatin1(state.code).size(), 2);
            QCOMPARE(stateNameForCode(QString::fromLatin1(state.code)), name);
            // Every state can be found by its own name.
            QCOMPARE(usStateHintIn(QStringLiteral("trip to ") + name.toUpper()), name);
        }
        QCOMPARE(codes.size(), 50);
        QVERIFY(!codes.contains(QStringLiteral("DC")));
        QCOMPARE(stateNameForCode(QStringLiteral("WV")), QStringLiteral("West Virginia"));
    }

    void hintIn_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<OptText>("expected");
        // "Virginia" also stands here as a whole word, so the longer name must win over the
        // shorter one inside it.
        QTest::newRow("longer-name-first") << QStringLiteral("Charleston, West Virginia") << text("West Virginia");
        QTest::newRow("lower-case") << QStringLiteral("arkansas") << text("Arkansas");
        QTest::newRow("digit-is-a-boundary") << QStringLiteral("Texas2024") << text("Texas");
        QTest::newRow("letter-is-no-boundary") << QStringLiteral("Texan") << none();
        // Just ASCII letters count as part of a word, so an accented letter on either side does
        // not hide the name.
        QTest::newRow("non-ascii-letter-is-a-boundary") << QStringLiteral("\u00e9Utah\u00e9") << text("Utah");
        QTest::newRow("punctuation") << QStringLiteral("(ohio)") << text("Ohio");
        // The first "Maine" is followed by an "s" and is refused; the search must go on to the
        // next occurrence instead of giving up on the name.
        QTest::newRow("second-occurrence-counts") << QStringLiteral("Maines Maine") << text("Maine");
        // Idaho and Texas are equally long, and Texas stands first in the text, so position in the
        // text does not decide.
        QTest::newRow("idaho-before-texas") << QStringLiteral("Texas then Idaho") << text("Idaho");
        QTest::newRow("maine-before-texas") << QStringLiteral("Texas and Maine") << text("Maine");
        // Both names have six letters, and Kansas comes first in the text as well as in the
        // alphabet, yet Oregon is the answer.
        QTest::newRow("oregon-over-kansas") << QStringLiteral("Kansas City and Oregon") << text("Oregon");
        QTest::newRow("inner-space-literal") << QStringLiteral("NewYork") << none();
        // Two-letter codes are read by normalizeState, not by the free-text search.
        QTest::newRow("codes-ignored") << QStringLiteral("Vail, CO") << none();
        QTest::newRow("empty") << QString() << none();
        QTest::newRow("colorado") << QStringLiteral("Ski week Colorado Vail") << text("Colorado");
    }
    void hintIn()
    {
        QFETCH(QString, input);
        QFETCH(OptText, expected);
        QCOMPARE(usStateHintIn(input), expected);
    }

    void normalize_data()
    {
        QTest::addColumn<OptText>("input");
        QTest::addColumn<OptText>("expected");
        QTest::newRow("code-with-spaces") << text(" co ") << text("Colorado");
        QTest::newRow("name-lower-case") << text("colorado") << text("Colorado");
        QTest::newRow("name-with-inner-space") << text(" new hampshire ") << text("New Hampshire");
        QTest::newRow("dc") << text("DC") << none();
        QTest::newRow("province") << text("Ontario") << none();
        QTest::newRow("nothing") << none() << none();
        // An empty string and a missing value both end as no state.
        QTest::newRow("empty") << text("") << none();
    }
    void normalize()
    {
        QFETCH(OptText, input);
        QFETCH(OptText, expected);
        QCOMPARE(normalizeState(input), expected);
    }

    void qualify_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<OptText>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("adds-state") << QStringLiteral(" Vail ") << text("Colorado") << QStringLiteral("Vail, Colorado");
        // The state is not appended a second time, which would give "Vail, Colorado, Colorado".
        QTest::newRow("already-named") << QStringLiteral("Vail, Colorado") << text("Colorado") << QStringLiteral("Vail, Colorado");
        QTest::newRow("other-state-still-qualified")
            << QStringLiteral("Portland, Oregon") << text("Maine") << QStringLiteral("Portland, Oregon, Maine");
        // Without a query there is nothing to qualify; the result is empty rather than ",
        // Colorado".
        QTest::newRow("blank") << QStringLiteral("   ") << text("Colorado") << QString();
        QTest::newRow("no-state") << QStringLiteral(" Vail ") << none() << QStringLiteral("Vail");
    }
    void qualify()
    {
        QFETCH(QString, query);
        QFETCH(OptText, state);
        QFETCH(QString, expected);
        QCOMPARE(qualifiedQuery(query, state), expected);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<OptText>("locality");
        QTest::addColumn<OptText>("state");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<OptText>("area");
        // The two labels differ: the resolved one puts the state after the name and leaves the
        // locality out, while the area label joins locality and state.
        QTest::newRow("state-code") << QStringLiteral("Vail") << text("Avon") << text("CO")
                                    << QStringLiteral("Vail, Colorado") << text("Avon, Colorado");
        // Ontario is no US state, so it is dropped and the locality takes its place after the
        // name.
        QTest::newRow("foreign-region") << QStringLiteral("Vail") << text("Avon") << text("Ontario")
                                        << QStringLiteral("Vail, Avon") << text("Avon");
        // A locality equal to the name is not repeated, so the label is not "Vail, Vail".
        QTest::newRow("locality-is-name") << QStringLiteral("Vail") << text("Vail") << none()
                                          << QStringLiteral("Vail") << text("Vail");
        // An empty locality counts as missing; otherwise the area label would start with a comma.
        QTest::newRow("empty-locality") << QStringLiteral("Vail") << text("") << text("co")
                                        << QStringLiteral("Vail, Colorado") << text("Colorado");
        QTest::newRow("both-named") << QStringLiteral("Denver") << text("Denver") << text("Colorado")
                                    << QStringLiteral("Denver, Colorado") << text("Denver, Colorado");
        QTest::newRow("nothing-known") << QStringLiteral("Lisbon") << none() << text("Ontario")
                                       << QStringLiteral("Lisbon") << none();
    }
    void labels()
    {
        QFETCH(QString, name);
        QFETCH(OptText, locality);
        QFETCH(OptText, state);
        QFETCH(QString, resolved);
        QFETCH(OptText, area);
        QCOMPARE(resolvedLabel(name, locality, state), resolved);
        QCOMPARE(areaLabel(locality, state), area);
    }
};

QTEST_GUILESS_MAIN(GeoBiasTest)
#include "tst_geobias.moc"
