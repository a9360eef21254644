// The offline gazetteer: what it finds for real place names (a table in tests/data/gazetteer),
// its index reader refusing damaged files, text folding, map labels and which searches it
// leaves to the online source.

#include "platform/places/fakeplacesource.h"
#include "platform/places/gazetteer.h"
#include "platform/places/gazetteerindex.h"
#include "platform/places/gazetteerplacesource.h"
#include "platform/places/pointofinterestquery.h"
#include "platform/places/textfold.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

// Gives back an empty array when the file cannot be opened, so a missing file and an empty one
// look the same to the caller; initTestCase checks for that before it parses anything.
QByteArray indexBytes()
{
    QFile file(QStringLiteral(SOURCE_DIR "/data/gazetteer.bin"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites four bytes in place, lowest byte first, and never grows the array, so at + 3 must lie
// inside it. The value 0x0000ffff is stored as ff ff 00 00, which means a narrower field's
// neighbours are overwritten too.
void putU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// Reads what putU32 writes. The step through quint8 matters where char is signed: a byte of 0xff
// would otherwise widen to 0xffffffff and set all the higher bits of the result.
quint32 getU32(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes[at + i])) << (8 * i);
    return value;
}

// Offset of section n (0 strings, 1 countries, 2 regions, 3 places, 4 keys, 5 ZIP codes).
quint32 sectionOffset(const QByteArray &bytes, int n)
{
    // The section table starts after eight header bytes and has eight bytes per section, the
    // offset first and the size four bytes later. Section 3 has its offset at 8 + 24 = 32 and its
    // size at 36.
    return getU32(bytes, 8 + n * 8);
}

} // namespace

// Qt Test runs initTestCase first and skips the tests if it fails, so they can rely on both
// members being set. Where a test name has a _data twin, that slot fills the table and the test
// runs once per row.
class GazetteerTest : public QObject
{
    Q_OBJECT

private:
    // The intact index file, shared by the tests. Those that damage it work on a copy, so the
    // order in which they run does not matter.
    QByteArray m_bytes;
    std::shared_ptr<places::Gazetteer> m_gazetteer;

private Q_SLOTS:
    void initTestCase()
    {
        m_bytes = indexBytes();
        QVERIFY2(!m_bytes.isEmpty(), "data/gazetteer.bin is missing");
        // Shows that the undamaged file is accepted. Without this the refusal tests below would
        // also pass with a parser that turns everything down.
        auto index = places::GazetteerIndex::parse(m_bytes);
        QVERIFY(index);
        // These floors catch a file that is well formed but was built from a much smaller set of
        // data.
        QVERIFY(index->placeCount() > 100000);
        QVERIFY(index->zipCount() > 30000);
        // Loads by path, so opening the file is exercised too; flippedBytesNeverBreakTheReader
        // uses the constructor that takes a parsed index instead.
        m_gazetteer = std::make_shared<places::Gazetteer>(QStringLiteral(SOURCE_DIR "/data/gazetteer.bin"));
    }

    // Turns the table into test rows of eight tab-separated columns. The two bias columns have a
    // second use: in a reverse row they are the point to look up. A name of "-" means that nothing
    // may be found.
    void quality_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("biasLatitude");
        QTest::addColumn<QString>("biasLongitude");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("postalCode");

        QFile file(QStringLiteral(SOURCE_DIR "/tests/data/gazetteer/quality.tsv"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            // Cuts off the line feed, so the last line of the table needs one as well: without it
            // a final postal code of 81620 would be read as 8162.
            const QString text = QString::fromUtf8(file.readLine()).chopped(1);
            if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = text.split(QLatin1Char('\t'));
            // Empty columns survive the split, so a row without a postal code still needs the tab
            // in front of it. Skipped lines are counted as well, which keeps the reported number
            // equal to the one an editor shows.
            QVERIFY2(f.size() == 8, qPrintable(QStringLiteral("line %1 has %2 columns").arg(line).arg(f.size())));
            // A reverse row is titled by its point, for example "reverse 39.64,-106.37", and other
            // rows by their query text.
            const QString row = f[0] + QLatin1Char(' ') + (f[0] == u"reverse" ? f[2] + QLatin1Char(',') + f[3] : f[1]);
            QTest::newRow(row.toUtf8().constData()) << f[0] << f[1] << f[2] << f[3] << f[4] << f[5] << f[6] << f[7];
        }
    }

    // Both branches reduce their answer to found and itemName, so the comparisons at the end serve
    // searches and reverse lookups alike.
    void quality()
    {
        QFETCH(QString, kind);
        QFETCH(QString, query);
        QFETCH(QString, biasLatitude);
        QFETCH(QString, biasLongitude);
        QFETCH(QString, name);
        QFETCH(QString, area);
        QFETCH(QString, country);
        QFETCH(QString, postalCode);

        places::Placemark found;
        // Kept apart from found because a search item has a name of its own beside its placemark.
        // Being optional, a missing name fails the comparison even where the table expects an
        // empty one.
        std::optional<QString> itemName;
        if (kind == u"reverse") {
            const places::ReverseResult result =
                m_gazetteer->reverse(places::Coordinate{biasLatitude.toDouble(), biasLongitude.toDouble()});
            QVERIFY(!result.error);
            if (name == u"-") {
                QVERIFY(result.placemarks.empty());
                return;
            }
            QCOMPARE(result.placemarks.size(), std::size_t(1));
            found = result.placemarks.front();
            itemName = found.name;
        } else {
            std::optional<places::CoordinateRegion> region;
            // An empty latitude column means a search without bias, and the longitude is then
            // ignored. Otherwise the bias is a box of 300 km, given in metres, around the point.
            if (!biasLatitude.isEmpty())
                region = places::CoordinateRegion{{biasLatitude.toDouble(), biasLongitude.toDouble()}, 300000, 300000};
            const places::SearchResult result = m_gazetteer->search(query, region, 5);
            QVERIFY(!result.error);
            if (name == u"-") {
                QVERIFY(result.items.empty());
                return;
            }
            QVERIFY(!result.items.empty());
            // Up to five items come back but the first alone is compared, so the rows test the
            // ranking as well as the match.
            found = result.items.front().placemark;
            itemName = result.items.front().name;
        }
        QCOMPARE(itemName, std::optional<QString>(name));
        // Qt treats a null and an empty QString as equal, so an empty column in the table matches
        // a field that was never filled in.
        QCOMPARE(found.administrativeArea, area);
        QCOMPARE(found.country, country);
        QCOMPARE(found.postalCode, postalCode);
    }

    void searchHonoursTheLimitAndListsEachPlaceOnce()
    {
        const places::SearchResult five = m_gazetteer->search(QStringLiteral("Springfield"), std::nullopt, 5);
        QCOMPARE(five.items.size(), std::size_t(5));
        const places::SearchResult many = m_gazetteer->search(QStringLiteral("Springfield"), std::nullopt, 100);
        // Shows that the first search was cut off by its limit and had not simply run out of
        // matches.
        QVERIFY(many.items.size() > 5);
        // A larger limit may lengthen the list but not reorder its start. Latitude is compared
        // because places with the same name cannot be told apart by it.
        for (std::size_t i = 0; i < 5; ++i)
            QCOMPARE(five.items[i].placemark.coordinate.latitude, many.items[i].placemark.coordinate.latitude);
        // "Zurich" is both the city's other name and the canton: the city comes once.
        const places::SearchResult zurich = m_gazetteer->search(QStringLiteral("Zurich"), std::nullopt, 10);
        QCOMPARE(std::count_if(zurich.items.begin(), zurich.items.end(),
                               [](const places::MapItem &i) { return i.name == QStringLiteral("Zürich"); }),
                 1);
        QVERIFY(m_gazetteer->search(QStringLiteral("Paris"), std::nullopt, 0).items.empty());
        // Commas and blanks leave no text to look up. That has to give no items, not a match with
        // everything.
        QVERIFY(m_gazetteer->search(QStringLiteral(" ,, "), std::nullopt, 5).items.empty());
    }

    // Constructing a gazetteer on a missing file succeeds, and the failure shows up in the calls.
    // Search and reverse carry an error, so callers can tell it from a place that is not known;
    // largestIn returns a bare list and can merely be empty.
    void missingIndexIsAnErrorNotAnEmptyAnswer()
    {
        places::Gazetteer missing(QStringLiteral(SOURCE_DIR "/no-such-index.bin"));
        QVERIFY(!missing.isAvailable());
        QVERIFY(missing.search(QStringLiteral("Paris"), std::nullopt, 5).error);
        QVERIFY(missing.reverse(places::Coordinate{48.85, 2.35}).error);
        QVERIFY(missing.largestIn(-90, -180, 90, 180, 10).empty());
    }

    void truncatedIndexIsRefused()
    {
        // Every cut inside the header and the first records, then cuts across the whole file.
        for (qsizetype size = 0; size < 4096; ++size)
            QVERIFY2(!places::GazetteerIndex::parse(m_bytes.left(size)), qPrintable(QString::number(size)));
        // Carries on where the first loop stopped, in steps of roughly one percent of the file.
        // The message of a failed check is the length that was wrongly accepted.
        for (qsizetype size = 4096; size < m_bytes.size(); size += m_bytes.size() / 97)
            QVERIFY2(!places::GazetteerIndex::parse(m_bytes.left(size)), qPrintable(QString::number(size)));
        // The steps above need not land near the end, so the smallest possible cut, one missing
        // byte, is tried by itself.
        QVERIFY(!places::GazetteerIndex::parse(m_bytes.left(m_bytes.size() - 1)));
    }

    // Each row overwrites four bytes and leaves the rest intact, so a wrongly accepted file points
    // to one particular check. Record offsets are read from the section table, so they follow the
    // data when sections change size.
    void corruptIndexIsRefused_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<quint32>("value");
        const quint32 countries = sectionOffset(m_bytes, 1);
        const quint32 regions = sectionOffset(m_bytes, 2);
        const quint32 placesAt = sectionOffset(m_bytes, 3);
        const quint32 keys = sectionOffset(m_bytes, 4);
        const quint32 zips = sectionOffset(m_bytes, 5);
        QTest::newRow("magic") << 0 << quint32(0x5a475758);
        QTest::newRow("version") << 4 << quint32(2);
        QTest::newRow("section-past-the-end") << 8 + 3 * 8 << quint32(0x7fffffff);
        // Added to an offset in 32 bits this size wraps around: 1000 + 0xffffffff gives 999, which
        // looks as if the section ended inside the file.
        QTest::newRow("section-size-overflows") << 12 + 3 * 8 << quint32(0xffffffff);
        // Offset 4 is inside the header, where the version is stored, so the section would overlap
        // it.
        QTest::newRow("section-inside-header") << 8 << quint32(4);
        QTest::newRow("country-name-ref") << int(countries + 4) << quint32(0xfffffff0);
        QTest::newRow("region-country") << int(regions) << quint32(0x0000ffff);
        // Latitudes are stored in units of 1e-5 degrees, so the pole is 9000000 and this is the
        // first value beyond it.
        QTest::newRow("place-latitude") << int(placesAt) << quint32(9000001);
        QTest::newRow("place-name-ref") << int(placesAt + 12) << quint32(0x7ffffff0);
        QTest::newRow("place-region") << int(placesAt + 16) << quint32(0xfffe);
        // This value sets the top three bits and clears the other 29, and the next row does the
        // reverse. One row therefore strikes the kind of target and the other the index.
        QTest::newRow("key-target-kind") << int(keys + 4) << quint32(0xe0000000);
        QTest::newRow("key-place-index") << int(keys + 4) << quint32(0x1fffffff);
        // Gives the first key the leading word of key 5000, at eight bytes a key. The word is a
        // valid one taken from the same file, so what is wrong is its place in the order.
        QTest::newRow("keys-out-of-order") << int(keys) << getU32(m_bytes, keys + 8 * 5000);
        QTest::newRow("zips-out-of-order") << int(zips + 12) << quint32(0);
    }

    // The write goes to a detached copy, so the next row starts from the intact bytes again.
    void corruptIndexIsRefused()
    {
        QFETCH(int, at);
        QFETCH(quint32, value);
        QByteArray bytes = m_bytes;
        putU32(bytes, at, value);
        QVERIFY(!places::GazetteerIndex::parse(bytes));
    }

    void flippedBytesNeverBreakTheReader()
    {
        // Whatever a damaged file holds, the reader either refuses it or serves it safely.
        QRandomGenerator random(1234);
        // The fixed seed produces the same 60 damaged files on each run over the same index, so a
        // crash can be reproduced.
        for (int round = 0; round < 60; ++round) {
            QByteArray bytes = m_bytes;
            for (int flips = 0; flips < 8; ++flips) {
                const qsizetype at = random.bounded(qsizetype(0), qsizetype(bytes.size()));
                // The new byte may equal the old one, or a position may be drawn twice, so a round
                // changes at most eight bytes.
                bytes[at] = char(random.bounded(256));
            }
            // The answers are not checked, since damaged data may yield any names. The test passes
            // if lookup by name, by point and by box all return without crashing.
            if (auto index = places::GazetteerIndex::parse(bytes)) {
                places::Gazetteer gazetteer(std::move(*index));
                gazetteer.search(QStringLiteral("Paris"), std::nullopt, 5);
                gazetteer.reverse(places::Coordinate{38.7, -9.1});
                gazetteer.largestIn(30, -10, 60, 30, 20);
            }
        }
    }

    // The expected keys spell out the rules: case and accents go, punctuation and blanks between
    // words become one blank, and none is left at the ends. "Washington, D.C." thus becomes
    // "washington d c".
    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("accents") << QStringLiteral("São Paulo") << QByteArray("sao paulo");
        QTest::newRow("case-umlaut") << QStringLiteral("ZÜRICH") << QByteArray("zurich");
        QTest::newRow("hyphen-and-blanks") << QStringLiteral("  Saint-Denis  ") << QByteArray("saint denis");
        // An apostrophe vanishes without leaving a blank, so the name stays one word, unlike the
        // hyphen in the row above.
        QTest::newRow("apostrophe") << QStringLiteral("L’Aquila") << QByteArray("laquila");
        QTest::newRow("sharp-s") << QStringLiteral("Straße") << QByteArray("strasse");
        // Unicode does not decompose ø, nor the ł in the next row, into a letter and a mark.
        // Stripping accents after decomposition would leave both unchanged, so they need a mapping
        // of their own.
        QTest::newRow("slashed-o") << QStringLiteral("København") << QByteArray("kobenhavn");
        QTest::newRow("stroke-l") << QStringLiteral("Łódź") << QByteArray("lodz");
        QTest::newRow("comma-and-dots") << QStringLiteral("Washington, D.C.") << QByteArray("washington d c");
        QTest::newRow("non-latin-kept") << QStringLiteral("京都") << QString::fromUtf8("京都").toUtf8();
        QTest::newRow("only-punctuation") << QStringLiteral(" ,.- ") << QByteArray();
    }

    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, key);
        QCOMPARE(places::foldForSearch(text), key);
    }

    void pointOfInterestWords_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("pointOfInterest");
        for (const char *chip : {"restaurants", "coffee", "bars", "hotels", "attractions", "shops", "gas station", "parking"})
            QTest::newRow(chip) << QString::fromLatin1(chip) << true;
        // Qt Test converts a plain literal streamed into a row to QString, so it fits the column
        // declared above.
        QTest::newRow("things-to-do") << "Things to do" << true;
        QTest::newRow("museums") << "museums" << true;
        QTest::newRow("pharmacies") << "Pharmacies" << true;
        QTest::newRow("beaches") << "beaches" << true;
        // Bar is also a town in Montenegro; the amenity has to win.
        QTest::newRow("bar-is-the-amenity") << "Bar" << true;
        QTest::newRow("place-name") << "Paris" << false;
        // "beaches" counts as a category above, yet a name that merely contains such a word must
        // not. The query has to be judged as a whole.
        QTest::newRow("place-with-amenity-word") << "Palm Beach" << false;
        QTest::newRow("address") << "12 Bridge Street" << false;
        QTest::newRow("blank") << "  " << false;
    }

    void pointOfInterestWords()
    {
        QFETCH(QString, query);
        QFETCH(bool, pointOfInterest);
        QCOMPARE(places::isPointOfInterestQuery(query), pointOfInterest);
    }

    void placeSourceSendsWhatTheGazetteerDoesNotKnowOnline_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("online");
        QTest::newRow("category") << "coffee" << true;
        QTest::newRow("address") << "1600 Pennsylvania Avenue" << true;
        QTest::newRow("unknown-name") << "Qwertyuiopville" << true;
        QTest::newRow("city") << "Paris, TX" << false;
        QTest::newRow("zip") << "81620" << false;
        // Five digits count as a ZIP code even if no such code exists, so the request is answered
        // here and not passed on.
        QTest::newRow("unknown-zip-stays-offline") << "00000" << false;
        QTest::newRow("country") << "Portugal" << false;
    }

    // The fake records a request without answering it, so exactly one of two things may happen: a
    // recorded search or a callback. The callback is checked without running an event loop, which
    // requires offline answers to arrive before search returns.
    void placeSourceSendsWhatTheGazetteerDoesNotKnowOnline()
    {
        QFETCH(QString, query);
        QFETCH(bool, online);
        auto fake = std::make_shared<places::FakePlaceSource>();
        places::GazetteerPlaceSource source(m_gazetteer, fake);
        bool answered = false;
        places::SearchRequest request;
        request.query = query;
        request.resultLimit = 5;
        source.search(request, [&](places::SearchResult) { answered = true; });
        QCOMPARE(fake->searches.size(), std::size_t(online ? 1 : 0));
        QCOMPARE(answered, !online);
        if (online) {
            // The online source must get the text as typed, not a folded form, along with the
            // caller's limit.
            QCOMPARE(fake->searches.front().request.query, query);
            QCOMPARE(fake->searches.front().request.resultLimit, 5);
        }
    }

    // Built without an online source, the place source has nowhere to pass a category search. It
    // must still call back, with an empty list and no error, or the caller would wait for ever.
    void offlinePointOfInterestSearchFindsNothingWithoutError()
    {
        places::GazetteerPlaceSource source(m_gazetteer);
        for (const QString &query : {QStringLiteral("coffee"), QStringLiteral("Things to do"), QStringLiteral("Bar")}) {
            std::optional<places::SearchResult> result;
            places::SearchRequest request;
            request.query = query;
            request.region = places::CoordinateRegion{{38.72, -9.14}, 16000, 16000};
            request.purpose = places::SearchRequest::Purpose::Nearby;
            source.search(request, [&](places::SearchResult r) { result = std::move(r); });
            QVERIFY(result);
            QVERIFY(!result->error);
            QVERIFY(result->items.empty());
        }
        // The same source still finds a town by name, so the empty answers above come from the
        // kind of query and not from a source that finds nothing at all.
        std::optional<places::SearchResult> city;
        source.search(places::SearchRequest{QStringLiteral("Sintra"), std::nullopt, places::SearchRequest::Purpose::Geocode, 5},
                      [&](places::SearchResult r) { city = std::move(r); });
        QVERIFY(city && !city->items.empty());
    }

    void labelsAreTheLargestPlacesInTheBox_data()
    {
        QTest::addColumn<double>("south");
        QTest::addColumn<double>("west");
        QTest::addColumn<double>("north");
        QTest::addColumn<double>("east");
        QTest::addColumn<int>("limit");
        QTest::newRow("world") << -90.0 << -180.0 << 90.0 << 180.0 << 30;
        QTest::newRow("europe") << 35.0 << -10.0 << 60.0 << 30.0 << 40;
        QTest::newRow("colorado-small-box") << 39.0 << -107.0 << 40.0 << -105.5 << 15;
        // West is greater than east here, which marks a box across the 180th meridian: 20 degrees
        // wide, from 170 to 180 and on from -180 to -170.
        QTest::newRow("across-the-antimeridian") << -25.0 << 170.0 << -10.0 << -170.0 << 20;
        QTest::newRow("open-sea") << 20.0 << -40.0 << 25.0 << -35.0 << 10;
        QTest::newRow("edge-of-the-world") << 89.0 << 179.0 << 90.0 << 180.0 << 10;
    }

    void labelsAreTheLargestPlacesInTheBox()
    {
        QFETCH(double, south);
        QFETCH(double, west);
        QFETCH(double, north);
        QFETCH(double, east);
        QFETCH(int, limit);

        // The same answer as looking at every place.
        const auto index = places::GazetteerIndex::parse(m_bytes);
        std::vector<std::pair<std::int64_t, QString>> expected;
        // Takes the first matches in index order, so the expected list is right as long as the
        // index stores its places by falling population. The check at the end of the loop below
        // would reveal another order.
        for (std::size_t i = 0; i < index->placeCount() && expected.size() < std::size_t(limit); ++i) {
            const auto p = index->place(i);
            const double lat = p.latitudeE5 / 1e5, lon = p.longitudeE5 / 1e5;
            // With west 170 and east -170, longitude 175 passes the first test and -175 the
            // second, while 0 fails both. An ordinary box needs both conditions at once.
            const bool inLon = west > east ? (lon >= west || lon <= east) : (lon >= west && lon <= east);
            if (lat >= south && lat <= north && inLon)
                expected.emplace_back(p.population, QString::fromUtf8(p.name));
        }
        const std::vector<mapkit::MapLabel> labels = m_gazetteer->largestIn(south, west, north, east, std::size_t(limit));
        // Must come before the loop, which uses positions in labels to index expected. In a box
        // without places both lists are empty and the row passes.
        QCOMPARE(labels.size(), expected.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i].name, expected[i].second);
            QCOMPARE(labels[i].population, expected[i].first);
            if (i > 0)
                QVERIFY(labels[i - 1].population >= labels[i].population);
        }
    }
};

// Starts a core application without a GUI, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(GazetteerTest)
#include "tst_gazetteer.moc"
