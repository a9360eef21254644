// Reading the sharing switches from a settings reply: where the preference list is found, how
// each received value becomes on or off, and the defaults that fill the rest.

#include "app/screens/sharing/sharingsections.h"

#include <QtTest>

using Switches = QMap<QString, bool>;
// Qt Test keeps table cells in QVariant, so a Json column needs its type declared to the
// meta-object system. Switches needs no such line, since Qt registers a QMap of known types by
// itself.
Q_DECLARE_METATYPE(Json)

namespace {

// The nine defaults with the given entries changed.
Switches defaultsWith(std::initializer_list<std::pair<const char *, bool>> changes)
{
    // Expected maps start from the real defaults, so a row names just what differs. Inserting a
    // key that exists replaces its value, and a new key would be added as a tenth entry.
    Switches out = defaultSharingSwitches();
    for (const auto &[key, on] : changes)
        out.insert(QString::fromLatin1(key), on);
    return out;
}

} // namespace

class SharingSectionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsInOrder()
    {
        // Label and subtitle are joined so that one list checks both, along with the order. A
        // subtitle gained by a section other than inventory would fail here too.
        QStringList labels;
        for (const SharingSection &section : sharingSections())
            labels.append(section.label + (section.subtitle.isEmpty() ? QString() : u" / "_qs + section.subtitle));
        QCOMPARE(labels, (QStringList{u"Itinerary & Calendar"_qs, u"Activities"_qs, u"Stays & Bookings"_qs,
                                      u"Flights & Travel legs"_qs, u"Expenses & Budget"_qs, u"Documents & Attachments"_qs,
                                      u"Ideas"_qs, u"Photos"_qs, u"Inventory (packing) / Private by default"_qs}));
        // The size and two values are pinned because readSwitches builds its expected maps from
        // the same defaults and would not notice them changing.
        QCOMPARE(defaultSharingSwitches().size(), 9);
        QCOMPARE(defaultSharingSwitches().value(u"inventory"_qs), false);
        QCOMPARE(defaultSharingSwitches().value(u"photos"_qs), true);
    }

    void sharedValue_data()
    {
        // The section counts when the value is neither a boolean nor a number. For those that are,
        // the section is one whose default is the opposite of the expected result, so a wrong fall
        // back to the default is seen.
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << Json(true) << u"inventory"_qs << true;
        QTest::newRow("false") << Json(false) << u"photos"_qs << false;
        QTest::newRow("one") << Json(1) << u"inventory"_qs << true;
        QTest::newRow("two") << Json(2) << u"inventory"_qs << true;
        // A fraction is on as well: cutting 0.5 down to an integer would give 0 and turn it off.
        QTest::newRow("half") << Json(0.5) << u"inventory"_qs << true;
        QTest::newRow("zero") << Json(0) << u"photos"_qs << false;
        QTest::newRow("zero-point-zero") << Json(0.0) << u"photos"_qs << false;
        // Text is not read for its meaning. "false" still gives on for photos, and "true" gives
        // off for inventory, as those are their defaults.
        QTest::newRow("text-gives-default-on") << Json("false") << u"photos"_qs << true;
        QTest::newRow("text-gives-default-off") << Json("true") << u"inventory"_qs << false;
        QTest::newRow("null-gives-default") << Json() << u"activities"_qs << true;
    }

    void sharedValue()
    {
        QFETCH(Json, value);
        QFETCH(QString, section);
        QFETCH(bool, expected);
        // The leading colons are needed because this test function has the same name and would
        // hide the free function.
        QCOMPARE(::sharedValue(&value, section), expected);
    }

    void readSwitches_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<Json>("graphPrefs");
        QTest::addColumn<Switches>("expected");

        QTest::newRow("nothing-gives-defaults") << Json::object() << Json() << defaultSharingSwitches();
        // Once a list is found, switches at the top level are ignored: photos stays on although
        // the reply says false beside the list.
        QTest::newRow("list-wins-over-top-level-keys")
            << Json{{"preferences", {{{"section", "ideas"}, {"shared", false}}}}, {"photos", false}} << Json()
            << defaultsWith({{"ideas", false}});
        // A null list counts as absent, so the next place is tried. The graph's entry for ideas
        // must leave no trace, as my_sharing_preferences comes before it.
        QTest::newRow("null-list-falls-back-to-my-prefs")
            << Json{{"preferences", nullptr}, {"my_sharing_preferences", {{{"section", "photos"}, {"shared", 0}}}}}
            << Json::array({{{"section", "ideas"}, {"shared", false}}}) << defaultsWith({{"photos", false}});
        QTest::newRow("then-the-graph")
            << Json{{"preferences", nullptr}, {"my_sharing_preferences", nullptr}}
            << Json::array({{{"section", "inventory"}, {"shared", 1}}}) << defaultsWith({{"inventory", true}});
        // Activities goes off and then on again, so the last record for a section wins. "yes"
        // gives inventory its default, off. The record without a section and the bare string are
        // skipped, while an unknown section is kept. That leaves photos off and custom_section
        // added.
        Json records = Json::array();
        records.push_back({{"section", "activities"}, {"shared", 0}});
        records.push_back({{"section", "inventory"}, {"shared", "yes"}});
        records.push_back({{"shared", false}});
        records.push_back("not a record");
        records.push_back({{"section", "custom_section"}, {"shared", true}});
        records.push_back({{"section", "activities"}, {"shared", true}});
        records.push_back({{"section", "photos"}, {"shared", 0}});
        Switches withCustom = defaultsWith({{"photos", false}});
        withCustom.insert(u"custom_section"_qs, true);
        QTest::newRow("records-skip-and-override") << Json{{"preferences", records}} << Json() << withCustom;
        // With no list anywhere, the section names are read from the reply itself. Null for
        // activities gives its default, on.
        QTest::newRow("top-level-keys") << Json{{"inventory", 1}, {"activities", nullptr}, {"photos", false}} << Json()
                                        << defaultsWith({{"inventory", true}, {"photos", false}});
        // One pair of braces fewer than in the list rows makes preferences an object here, not an
        // array of records. Its photos entry is ignored, and since it is not null the graph is not
        // tried either: inventory stays off and ideas is read from the top level.
        QTest::newRow("list-not-an-array-reads-top-level")
            << Json{{"preferences", {{"photos", false}}}, {"ideas", 0}}
            << Json::array({{{"section", "inventory"}, {"shared", true}}}) << defaultsWith({{"ideas", false}});
    }

    void readSwitches()
    {
        QFETCH(Json, reply);
        QFETCH(Json, graphPrefs);
        QFETCH(Switches, expected);
        // Whole maps are compared, so a stray extra section fails as surely as a wrong value.
        QCOMPARE(readSharingSwitches(reply, graphPrefs), expected);
    }
};

QTEST_GUILESS_MAIN(SharingSectionsTest)
#include "tst_sharingsections.moc"
