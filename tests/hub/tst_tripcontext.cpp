// The trip context's accessors over fixture graphs: lists, the trip record, derived stops, the
// counts the hub's tiles show and the "added by" label.

#include "app/core/dates.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/core/testing/recordingtransport.h"
#include "app/core/testing/taskresult.h"
#include "hubtest.h"

#include <QSignalSpy>
#include <QtTest>

// Each test builds its own session and graph source. The graphs are set by hand through
// TripGraphSource::replace(), so the transport is there for the sign-in and to show that no
// request was sent.
class TripContextTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingTransport> m_transport = std::make_shared<RecordingTransport>();

    // A session, signed in as user 1 when asked.
    std::unique_ptr<TestSession> sessionFor(bool signedIn)
    {
        auto session = std::make_unique<TestSession>(m_transport);
        if (signedIn) {
            // The reply is queued before signIn() runs, so the request finds it waiting.
            m_transport->enqueue(200, bodyOf(signInReply(1, QStringLiteral("Ana"))));
            if (!runTask((*session)->signIn(QStringLiteral("ana@example.test"), QStringLiteral("pw"))).value)
                qFatal("sign-in failed");
        }
        // Forgets the sign-in request, so that a test which looks at requests() starts from an
        // empty list.
        m_transport->clear();
        return session;
    }

    // Builds a context whose source has already received one graph. The session is passed by
    // reference and must outlive the context, so the tests declare it first. Trip id 7 matches the
    // trip in graph.json.
    TripContext contextOver(Session &session, const Json &graph)
    {
        auto source = std::make_shared<TripGraphSource>();
        source->replace(graph);
        return TripContext(session, 7, source);
    }

private Q_SLOTS:
    void beforeTheFirstLoadEverythingIsEmpty()
    {
        auto session = sessionFor(false);
        // Built directly, because contextOver() would already put a graph into the source.
        const TripContext ctx(**session, 7, std::make_shared<TripGraphSource>());
        // Before any load the graph is an empty object, not a null value, so keys can be looked up
        // without a special case.
        QVERIFY(ctx.graph()->is_object());
        QVERIFY(ctx.graph()->empty());
        QCOMPARE(ctx.generation(), quint64(0));
        QVERIFY(ctx.locations().empty());
        // A trip without a name reads as this placeholder.
        QCOMPARE(ctx.trip().name(), QStringLiteral("Untitled trip"));
        QCOMPARE(ctx.documentCount(), 0);
        QCOMPARE(ctx.photoCount(), qint64(0));
        QVERIFY(ctx.derivedLocations().empty());
        // Nothing to run yet: completes at once without a request.
        QVERIFY(runTask(ctx.reload()).value);
        QVERIFY(m_transport->requests().isEmpty());
    }

    void listsKeepOnlyRecords()
    {
        auto session = sessionFor(false);
        const TripContext ctx = contextOver(**session, fixtureGraph(QStringLiteral("graph.json")));
        // This id comes from the constructor, while trip().id() at the end is read from the graph;
        // the two must agree.
        QCOMPARE(ctx.tripId(), qint64(7));
        QCOMPARE(int(ctx.locations().size()), 3);
        QCOMPARE(ctx.countOf("locations"), 3);
        QCOMPARE(int(ctx.legs().size()), 2);
        QCOMPARE(int(ctx.stays().size()), 2);
        QCOMPARE(int(ctx.activities().size()), 5);
        QCOMPARE(int(ctx.ideas().size()), 2);
        QCOMPARE(int(ctx.expenses().size()), 1);
        QCOMPARE(int(ctx.shopping().size()), 2);
        QCOMPARE(int(ctx.connections().size()), 1);
        QCOMPARE(int(ctx.members().size()), 4);
        QCOMPARE(int(ctx.albums().size()), 3);
        QCOMPARE(int(ctx.timelines().size()), 4);
        QCOMPARE(int(ctx.attachments().size()), 3);
        QCOMPARE(int(ctx.addressBook().size()), 3);
        // A key holding a map, a missing key, a scalar: all read as empty lists.
        QVERIFY(ctx.listOf("my_sharing_preferences").empty());
        QVERIFY(ctx.listOf("no_such_key").empty());
        // The value under "trip" is a map, so it counts as no list at all; its keys are not
        // counted.
        QCOMPARE(ctx.countOf("trip"), 0);
        QCOMPARE(ctx.tripRaw()["name"].get<std::string>(), std::string("Lisbon & Porto"));
        QCOMPARE(ctx.trip().id(), qint64(7));
    }

    void tripThatIsNotAnObjectReadsTheGraphItself()
    {
        auto session = sessionFor(false);
        // "trip" holds a text here, so the trip record falls back to the whole graph, which has a
        // name and start date at its top level.
        const Json graph = {{"trip", "Lisbon"}, {"name", "Whole graph"}, {"start_date", "2027-03-01"},
                            {"locations", Json::array({{{"name", "Faro"}, {"nights", 2}}})}};
        const TripContext ctx = contextOver(**session, graph);
        QCOMPARE(ctx.trip().name(), QStringLiteral("Whole graph"));
        QCOMPARE(ctx.tripRaw(), graph);
        const auto stops = ctx.derivedLocations();
        QCOMPARE(int(stops.size()), 1);
        // The derived stops use the same fallback: the first stop starts on the top-level
        // start_date.
        QCOMPARE(stops[0].start(), QDate(2027, 3, 1));
    }

    void derivedStopsFollowSortOrderAndTheTripStart()
    {
        auto session = sessionFor(false);
        const TripContext ctx = contextOver(**session, fixtureGraph(QStringLiteral("graph.json")));
        const auto stops = ctx.derivedLocations();
        QCOMPARE(int(stops.size()), 3);
        QCOMPARE(stops[0].name(), QStringLiteral("Lisbon"));
        // Lisbon runs from 5 to 8 June and Sintra starts on the 9th, so a stop's end is its last
        // day and neighbouring stops share no day.
        QCOMPARE(stops[0].start(), QDate(2027, 6, 5));
        QCOMPARE(stops[0].end(), QDate(2027, 6, 8));
        QCOMPARE(stops[1].name(), QStringLiteral("Sintra"));
        QCOMPARE(stops[1].start(), QDate(2027, 6, 9));
        QCOMPARE(stops[2].name(), QStringLiteral("Porto"));

        // The 8th and 9th test both sides of that border.
        QCOMPARE(ctx.locationCovering(QDate(2027, 6, 8))->name(), QStringLiteral("Lisbon"));
        QCOMPARE(ctx.locationCovering(QDate(2027, 6, 9))->name(), QStringLiteral("Sintra"));
        // The day before the first stop and a day after the last one are covered by nothing.
        QVERIFY(!ctx.locationCovering(QDate(2027, 6, 4)));
        QVERIFY(!ctx.locationCovering(QDate(2027, 7, 1)));

        // Without a trip start the stops have no dates to run from.
        const TripContext undated = contextOver(**session, Json{{"trip", {{"name", "T"}}},
                                                               {"locations", Json::array({{{"name", "A"}, {"nights", 1}}})}});
        QVERIFY(undated.derivedLocations().empty());
    }

    void countsForTheTiles()
    {
        auto session = sessionFor(false);
        const TripContext ctx = contextOver(**session, fixtureGraph(QStringLiteral("graph.json")));
        // Trip-scoped and unscoped attachments (2, not the stay's), stay 1, legs 2, shopping 2,
        // expenses 1; a non-list "documents" and a non-map entry count nothing.
        QCOMPARE(ctx.documentCount(), 8);
        // 2.7 is cut to 2; an album without a count adds nothing.
        QCOMPARE(ctx.photoCount(), qint64(5));
        // Only the boolean true counts: not the text "true", not 1.
        QCOMPARE(ctx.unreadTimelineCount(), 1);
    }

    void photoCountIgnoresWhatIsNotANumber()
    {
        auto session = sessionFor(false);
        const Json graph = {{"albums", Json::array({{{"photo_count", "4"}}, {{"photo_count", nullptr}},
                                                    {{"photo_count", -1.5}}, {{"photo_count", 1e300}}, {{"photo_count", 6}}})}};
        // The text and the null add nothing, -1.5 is cut to -1, and 1e300 does not fit a qint64
        // and is left out. With the 6 that makes -1 + 6 = 5.
        QCOMPARE(contextOver(**session, graph).photoCount(), qint64(5));
    }

    void addedByLabel_data()
    {
        QTest::addColumn<bool>("signedIn");
        // Index into the fixture's activities; each entry there has a different kind of author.
        QTest::addColumn<int>("activity");
        QTest::addColumn<QString>("label");
        // The user is also a named member: the label still says "me".
        QTest::newRow("mine") << true << 0 << QStringLiteral("Added by me");
        // It is the same activity as in the row above. With nobody signed in there is no "me", so
        // the name comes from the member list.
        QTest::newRow("mine-signed-out") << false << 0 << QStringLiteral("Added by Ana Souza");
        QTest::newRow("camel-case-member") << true << 1 << QStringLiteral("Added by Ben");
        // The first member with id 3 has no name; the walk goes on to the next.
        QTest::newRow("nameless-member-passed-over") << true << 2 << QStringLiteral("Added by Cleo");
        // An empty label in this table stands for no label at all.
        QTest::newRow("not-a-member") << true << 3 << QString();
        QTest::newRow("no-author") << true << 4 << QString();
    }

    void addedByLabel()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, activity);
        QFETCH(QString, label);
        auto session = sessionFor(signedIn);
        const TripContext ctx = contextOver(**session, fixtureGraph(QStringLiteral("graph.json")));
        const auto got = ctx.addedByLabel(ctx.activities().at(size_t(activity)));
        // value_or() turns a missing label into an empty text for this comparison. The next check
        // then tells the two apart, so a label that is present but empty would fail.
        QCOMPARE(got.value_or(QString()), label);
        QCOMPARE(got.has_value(), !label.isEmpty());
    }

    void everyCopyAnswersFromTheLatestGraph()
    {
        auto session = sessionFor(false);
        auto source = std::make_shared<TripGraphSource>();
        // Made before the source has any graph, to show that a context looks the graph up in the
        // source when asked and keeps no copy from its construction.
        const TripContext early(**session, 7, source);
        source->replace(Json{{"ideas", Json::array({{{"id", 1}}})}});
        const TripContext copy = early;
        const auto first = early.graph();
        QCOMPARE(early.generation(), quint64(1));
        // Compares the pointers, so both contexts must hand out the very same graph object, not
        // just an equal one.
        QCOMPARE(copy.graph(), first);

        // The spy is attached after the first replace, so the one signal it counts belongs to the
        // second.
        QSignalSpy replaced(source.get(), &TripGraphSource::graphReplaced);
        source->replace(Json{{"ideas", Json::array({{{"id", 1}}, {{"id", 2}}})}});
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(early.ideas().size(), size_t(2));
        // The copy was made at generation 1 and still reports 2, because the number belongs to the
        // shared source.
        QCOMPARE(copy.generation(), quint64(2));
        // A replacement brings a new graph object and leaves the old one unedited. Code that keeps
        // the pointer from graph() therefore has a stable snapshot, and has to call graph() again
        // to see newer data.
        QVERIFY(early.graph() != first);
        // The old object stays valid for whoever still holds it.
        QCOMPARE((*first)["ideas"].size(), size_t(1));
    }
};

QTEST_MAIN(TripContextTest)
#include "tst_tripcontext.moc"
