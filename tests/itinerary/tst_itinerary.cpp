// The itinerary and the idea board: what each card lists from the trip graph, which editor a
// row opens, the new-idea dialog, and redrawing after a reload.

#include "app/screens/common/onlymechip.h"
#include "app/screens/itinerary/activitysheet.h"
#include "app/screens/itinerary/entryrow.h"
#include "app/screens/itinerary/itineraryscreen.h"
#include "app/screens/trip/tilescreens.h"
#include "app/core/dates.h"
#include "itinerarytest.h"
#include "platform/ui/card.h"
#include "platform/ui/modal.h"
#include "platform/ui/longlist.h"
#include "platform/ui/textfield.h"
#include "tests/support/rowreuse.h"
#include "tests/support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

namespace {

// A row as "title|subtitle", with " [only me]" when it carries the chip and " [icon]" when it
// has a marker.
QString describe(const EntryRow *row)
{
    // With both markers the icon comes first, as in "Tram 28|Jun 6, 2027 • Baixa [event_note]
    // [only me]". A marker counts by being there, whether or not it is visible.
    QString text = row->title() + QLatin1Char('|') + row->subtitle();
    if (row->findChild<QLabel *>(QStringLiteral("rowIcon")))
        text += QStringLiteral(" [") + row->findChild<QLabel *>(QStringLiteral("rowIcon"))->property("iconName").toString()
            + QLatin1Char(']');
    if (row->findChild<OnlyMeChip *>())
        text += QStringLiteral(" [only me]");
    return text;
}

// Widgets of the list in the order they are shown, top first.
template<typename T>
QList<T *> byTop(QList<T *> widgets)
{
    // findChildren() follows the object tree, which need not match the screen once a list makes
    // and reuses rows while scrolling. Mapping to the window gives widgets with different parents
    // a common scale to be compared on.
    std::sort(widgets.begin(), widgets.end(), [](const QWidget *a, const QWidget *b) {
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    return widgets;
}

QStringList rowsOf(const QWidget *card)
{
    QStringList out;
    for (const EntryRow *row : card->findChildren<EntryRow *>())
        out.append(describe(row));
    return out;
}

} // namespace

// Tests find cards and rows by object name and compare rows as the text from describe(). After the
// graph is replaced or the list scrolled, most lookups come after the pending deferred deletes are
// delivered, because a widget given up with deleteLater() can still be found until then.
class ItineraryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ItineraryHarness> m_h;

    ItineraryScreen *openScreen(bool ideas)
    {
        auto *screen = qobject_cast<ItineraryScreen *>(createItineraryScreen(m_h->context(), ideas));
        m_h->nav->open(screen);
        return screen;
    }

    // These come in object-tree order, which the tests take as the order on screen: with the
    // fixture, 0 is Lisbon's card and 1 is Porto's.
    static QList<ui::Card *> cards(const QWidget *screen)
    {
        return screen->findChildren<ui::Card *>();
    }
    // Gives the first card of that name, or null. Stop cards share one name, so the tests tell
    // them apart through cards() instead.
    static ui::Card *card(const QWidget *screen, const char *name)
    {
        return screen->findChild<ui::Card *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void init()
    {
        m_h = std::make_unique<ItineraryHarness>(itineraryFixture(QStringLiteral("trip.json")));
        m_h->answerAll(200, Json{{"id", 99}});
    }
    void cleanup() { m_h.reset(); }

    // Pins the sections and their order. An entry is listed under its stop when that stop has a
    // card; the rest go to the lodging and other plans cards further down.
    void itineraryCards()
    {
        ItineraryScreen *screen = openScreen(false);
        QCOMPARE(screen->title(), QStringLiteral("Itinerary"));
        QCOMPARE(screen->floatingButton()->text(), QStringLiteral("Activity"));
        QVERIFY(!card(screen, "noStopsCard"));

        QStringList names;
        for (const ui::Card *c : cards(screen))
            names.append(c->objectName());
        QCOMPARE(names, QStringList({QStringLiteral("stopCard"), QStringLiteral("stopCard"), QStringLiteral("lodgingCard"),
                                     QStringLiteral("travelCard"), QStringLiteral("otherPlansCard")}));

        // The expected dates come from the same trip context the screen is given, so Lisbon's are
        // checked against fixed text as well: June 5 plus 3 nights is June 8.
        const auto stops = m_h->context().derivedLocations();
        const QString lisbonDates = fmtDate(stops.at(0).start()) + QStringLiteral(" \u2192 ") + fmtDate(stops.at(0).end());
        QCOMPARE(lisbonDates, QStringLiteral("Jun 5, 2027 \u2192 Jun 8, 2027"));
        const QString portoDates = fmtDate(stops.at(1).start()) + QStringLiteral(" \u2192 ") + fmtDate(stops.at(1).end());
        QCOMPARE(rowsOf(cards(screen).at(0)),
                 QStringList({QStringLiteral("Lisbon|") + lisbonDates + QStringLiteral("  \u2022  3 night(s) [place]"),
                              QStringLiteral("Tram 28|Jun 6, 2027 \u2022 Baixa [event_note] [only me]"),
                              QStringLiteral("Hotel Lis|Unit 4B \u00B7 Rua A 1 [hotel]")}));
        // The stop id stored as text still matches; an unparsable date shows a dash.
        QCOMPARE(rowsOf(cards(screen).at(1)),
                 QStringList({QStringLiteral("Porto|") + portoDates + QStringLiteral("  \u2022  2 night(s) [place] [only me]"),
                              QStringLiteral("Palace|\u2014 [event_note]"), QStringLiteral("Porto flat| [hotel]")}));
        QCOMPARE(rowsOf(card(screen, "lodgingCard")), QStringList({QStringLiteral("Airport inn|Near LIS [hotel]")}));
        // These rows run from full to bare: route, time and author; a route whose missing start
        // becomes a dash; and a row with no second line at all.
        QCOMPARE(rowsOf(card(screen, "travelCard")),
                 QStringList({QStringLiteral("Flight TP123|JFK \u2192 LIS\nJun 5, 2027 \u00B7 8:30 AM\nAdded by me [flight]"),
                              QStringLiteral("Train|\u2014 \u2192 Porto [train] [only me]"),
                              QStringLiteral("Ferry| [more_horiz]")}));
        // Loose plans show their date as stored and carry no marker.
        QCOMPARE(rowsOf(card(screen, "otherPlansCard")),
                 QStringList({QStringLiteral("Fado|2027-06-07"), QStringLiteral("Activity|Alfama")}));
        screenshot(m_h->nav.get(), QStringLiteral("itinerary"));
    }

    // The stop has nights but no start date, so it gets no card. Its hike and cabin must not
    // vanish with it: they move to other plans and lodging. The graph has no legs either, which
    // leaves the travel card with its placeholder text.
    void withoutDatedStops()
    {
        m_h->source->replace(Json{{"trip", {{"name", "Loose"}}},
                                  {"locations", {{{"id", 5}, {"name", "Undated"}, {"nights", 2}}}},
                                  {"activities", {{{"id", 1}, {"name", "Hike"}, {"location_id", 5}, {"act_date", "2027-01-02"}}}},
                                  {"stays", {{{"id", 2}, {"name", "Cabin"}, {"location_id", 5}}}}});
        ItineraryScreen *screen = openScreen(false);
        QVERIFY(card(screen, "noStopsCard"));
        QVERIFY(!card(screen, "stopCard"));
        QCOMPARE(rowsOf(card(screen, "lodgingCard")), QStringList({QStringLiteral("Cabin| [hotel]")}));
        QCOMPARE(rowsOf(card(screen, "otherPlansCard")), QStringList({QStringLiteral("Hike|2027-01-02")}));
        auto *travel = card(screen, "travelCard");
        QVERIFY(travel->findChild<QLabel *>(QStringLiteral("noTravelText")));
        QVERIFY(rowsOf(travel).isEmpty());
    }

    void aRowsLineTellsItsWholeTextOverIt_data()
    {
        QTest::addColumn<bool>("subtitle");
        QTest::newRow("title") << false;
        QTest::newRow("subtitle, cut to the row") << true;
    }

    // Hovering over the title or the subtitle has to show the whole of that line, even where the
    // row cuts it short to fit the narrow window.
    void aRowsLineTellsItsWholeTextOverIt()
    {
        QFETCH(bool, subtitle);
        ItineraryScreen *screen = openScreen(false);
        EntryRow *porto = cards(screen).at(1)->findChildren<EntryRow *>().at(0);
        QVERIFY(QTest::qWaitForWindowExposed(porto->window()));
        const QString whole = subtitle ? porto->subtitle() : porto->title();
        QVERIFY(whole.endsWith(subtitle ? QStringLiteral("2 night(s)") : QStringLiteral("Porto")));
        // Past the icon, on the line: the title's at the top of the row, the subtitle's at the bottom.
        const QPoint at(80, subtitle ? porto->height() - 14 : 14);
        // childAt() is null where no child covers the point, and the row itself then gets the
        // event. A help event carries its position in the receiver's own coordinates, hence the
        // mapping from row to target.
        QWidget *target = porto->childAt(at) ? porto->childAt(at) : porto;
        QHelpEvent hover(QEvent::ToolTip, target->mapFrom(porto, at), porto->mapToGlobal(at));
        QApplication::sendEvent(target, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        // The qt element makes the tooltip rich text, which Qt can wrap, and the escaping keeps
        // characters in a name from being read as markup.
        QCOMPARE(QToolTip::text(), QStringLiteral("<qt>") + whole.toHtmlEscaped() + QStringLiteral("</qt>"));
        // The tooltip is shared by the whole application, so one left up could satisfy the wait in
        // the next data row.
        QToolTip::hideText();
    }

    void rowsOpenTheActivityEditor()
    {
        ItineraryScreen *screen = openScreen(false);
        auto *fado = card(screen, "otherPlansCard")->findChildren<EntryRow *>().at(0);
        QTest::mouseClick(fado, Qt::LeftButton);
        auto *sheet = findShown<ActivitySheet>(QStringLiteral("activitySheetBody"));
        QVERIFY(sheet);
        QCOMPARE(sheet->name(), QStringLiteral("Fado"));
        QCOMPARE(sheet->locationId(), std::optional<qint64>(99));
        findShown<ui::Modal>(QStringLiteral("activitySheet"))->dismiss();
        // findShown() returns the first match, so the old sheet has to be gone before the next one
        // is looked up.
        QTRY_VERIFY(!findShown<ActivitySheet>(QStringLiteral("activitySheetBody")));

        QTest::mouseClick(screen->floatingButton(), Qt::LeftButton);
        sheet = findShown<ActivitySheet>(QStringLiteral("activitySheetBody"));
        QVERIFY(sheet);
        QCOMPARE(sheet->name(), QString());
        sheet->findChild<ui::TextField *>(QStringLiteral("nameField"))->setText(QStringLiteral("Tiles museum"));
        // Save belongs to the modal's action row, not to the sheet's own widgets, so the search
        // starts at the modal.
        QTest::mouseClick(ui::Modal::of(sheet)->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(m_h->reloads, 1);
        // A single request in the list also shows that dismissing Fado's sheet sent nothing.
        QCOMPARE(m_h->calls(), QStringList({QStringLiteral("POST /travel/api/v1/trips/7/items/activities")}));
    }

    // Recorders take the place of both editors, to show which one a click asks for and with what
    // record: the add button passes none, a row passes its own. They finish without suspending, so
    // opened is complete as soon as the clicks return.
    void travelAndStayRowsUseTheirEditors()
    {
        ItineraryScreen *screen = openScreen(false);
        QStringList opened;
        screen->setTravelSheetOpener([&opened](QWidget *, TripContext, std::optional<Json> existing) -> QCoro::Task<> {
            opened.append(QStringLiteral("travel ") + (existing ? QString::number(existing->value("id", 0)) : QStringLiteral("new")));
            co_return;
        });
        screen->setLodgingSheetOpener([&opened](QWidget *, TripContext, std::optional<Json> existing) -> QCoro::Task<> {
            opened.append(QStringLiteral("stay ") + QString::number(existing->value("id", 0)));
            co_return;
        });
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("addFlightButton")), Qt::LeftButton);
        QTest::mouseClick(card(screen, "travelCard")->findChildren<EntryRow *>().at(1), Qt::LeftButton);
        QTest::mouseClick(card(screen, "lodgingCard")->findChildren<EntryRow *>().at(0), Qt::LeftButton);
        QCOMPARE(opened, QStringList({QStringLiteral("travel new"), QStringLiteral("travel 42"), QStringLiteral("stay 53")}));
    }

    void redrawsAfterAReload()
    {
        ItineraryScreen *screen = openScreen(false);
        Json graph = itineraryFixture(QStringLiteral("trip.json"));
        graph["activities"].push_back(Json{{"id", 65}, {"name", "Night tram"}, {"location_id", 32}});
        m_h->source->replace(graph);
        // Cards of the old graph may still await deferred deletion. Delivering it now keeps
        // cards() from finding them beside the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Stop 32 is Lisbon. Its card has the stop at 0, Tram 28 at 1 and now the added activity
        // at 2, ahead of the hotel.
        QCOMPARE(rowsOf(cards(screen).at(0)).at(2), QStringLiteral("Night tram| [event_note]"));
    }

    // A list of 1500 loose plans must not need 1500 row widgets. The fixture's own activities are
    // removed first, so the number in each name is also the plan's position.
    void longListsAreMadeAsTheyScroll()
    {
        Json graph = itineraryFixture(QStringLiteral("trip.json"));
        graph["activities"] = Json::array();
        for (int i = 0; i < 1500; ++i)
            graph["activities"].push_back(Json{{"id", 1000 + i}, {"name", "Plan " + std::to_string(i)}});
        m_h->source->replace(graph);
        ItineraryScreen *screen = openScreen(false);
        // Rows kept hidden for showing other entries later are not shown.
        const auto plans = [screen] {
            QList<EntryRow *> rows = screen->findChildren<EntryRow *>(QStringLiteral("otherPlanRow"));
            rows.removeIf([](const EntryRow *row) { return !row->isVisible(); });
            return rows;
        };
        QVERIFY(!plans().isEmpty());
        QVERIFY(plans().size() < 500);

        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("itineraryList"));
        QScrollBar *bar = list->verticalScrollBar();
        // The bar's maximum can change as rows are made and measured, so one jump may stop short
        // of the end. It is repeated until the end is reached, at most 200 times, so that a list
        // which keeps growing fails the test instead of hanging it.
        for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the rows around the end are made now, the last among them.
        QVERIFY(plans().size() < 500);
        QCOMPARE(byTop(plans()).constLast()->title(), QStringLiteral("Plan 1499"));
        // In these names mid(5) leaves the number, 1499 for "Plan 1499". Each has to be one more
        // than the number above it, which rules out gaps, repeats and swapped rows together.
        const QList<EntryRow *> shown = byTop(plans());
        QVERIFY(std::none_of(shown.cbegin(), shown.cend(), [](const EntryRow *row) { return row->title() == u"Plan 0"; }));
        // Every card keeps its rows in graph order.
        for (int i = 1; i < shown.size(); ++i)
            QCOMPARE(shown.at(i)->title().mid(5).toInt(), shown.at(i - 1)->title().mid(5).toInt() + 1);
    }

    // Here a single card is too long to make whole. It is split into pieces, each a ui::Card with
    // the same object name, and just the pieces around the view should exist.
    void aLongCardIsMadeOnlyWhereItIsInView()
    {
        Json graph = itineraryFixture(QStringLiteral("trip.json"));
        for (int i = 0; i < 2000; ++i)
            graph["activities"].push_back(Json{{"id", 1000 + i}, {"name", "Stop plan " + std::to_string(i)}, {"location_id", 32}});
        m_h->source->replace(graph);
        ItineraryScreen *screen = openScreen(false);
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("itineraryList"));
        QVERIFY(list);
        // Counts the rows that exist, hidden ones included. Deferred deletes are delivered first,
        // since rows already given up would otherwise count towards the limit.
        const auto made = [screen] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen->findChildren<EntryRow *>(QStringLiteral("activityRow"));
        };
        QVERIFY(!made().isEmpty());
        QVERIFY(made().size() < 200);
        // The pieces of the card join: each follows the one above without a gap.
        const QList<ui::Card *> pieces = byTop(screen->findChildren<ui::Card *>(QStringLiteral("stopCard")));
        QVERIFY(pieces.size() > 2);
        // QRect::bottom() is the last line of pixels inside the rectangle, so the next piece
        // starts one below it: at y 0 with height 300, bottom is 299 and the neighbour sits at
        // 300.
        QCOMPARE(pieces.at(1)->y(), pieces.at(0)->geometry().bottom() + 1);
        QCOMPARE(pieces.at(0)->property("continuesBelow").toBool(), true);
        QCOMPARE(pieces.at(1)->property("continuesAbove").toBool(), true);
        screenshot(m_h->nav.get(), QStringLiteral("itinerary-long-card"));

        // A page at a time to the end: rows come and go, never all of them at once.
        QScrollBar *bar = list->verticalScrollBar();
        int most = 0;
        // The maximum is read again on each step because it may move while rows are made. Taking
        // the peak after each page catches a surge halfway that a count at the end would miss.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            most = std::max<int>(most, int(made().size()));
        }
        QVERIFY(most < 200);
        // The cards after the long one are reached and made.
        QVERIFY(card(screen, "otherPlansCard"));
        QVERIFY(!made().isEmpty() && made().size() < 200);
        // Scrolling back makes the first rows again, in their place.
        list->scrollToRow(0);
        // The part before the first bar is the title alone, so the check does not depend on the
        // stop's dates.
        QCOMPARE(rowsOf(byTop(screen->findChildren<ui::Card *>(QStringLiteral("stopCard"))).at(0)).at(0).section(u'|', 0, 0),
                 QStringLiteral("Lisbon"));
    }

    // A piece that is reused must look like a new one made for the same entries. Leftovers show
    // when entries differ in shape, so dates, places and sharing follow periods of 3, 4 and 5.
    // These repeat together after 60 entries, and 150 activities thus cover each combination.
    void piecesShownAgainShowTheirEntriesAsNewPiecesDo()
    {
        Json graph = itineraryFixture(QStringLiteral("trip.json"));
        for (int i = 0; i < 150; ++i) {
            // The day below is 5 + i % 4, from 5 to 8, so one digit after the zero is enough: i =
            // 3 gives 2027-06-08.
            Json activity{{"id", 1000 + i}, {"name", "Stop plan " + std::to_string(i)}, {"location_id", 32}};
            // Shapes mix: dated or not, with a place, kept to oneself.
            if (i % 3 == 0)
                activity["act_date"] = "2027-06-0" + std::to_string(5 + i % 4);
            if (i % 4 == 0)
                activity["place"] = "Place " + std::to_string(i);
            if (i % 5 == 0)
                activity["share_override"] = "dont_share";
            graph["activities"].push_back(activity);
        }
        for (int i = 0; i < 100; ++i) {
            // The identifier carries the offset of the id, so leg 3012 is RW12. The click at the
            // end of the test works out its expected id from the title this way.
            Json leg{{"id", 3000 + i}, {"mode", i % 2 == 0 ? "flight" : "train"}, {"identifier", "RW" + std::to_string(i)}};
            if (i % 3 != 0) {
                leg["from_place"] = "From " + std::to_string(i);
                leg["to_place"] = "To " + std::to_string(i);
            }
            if (i % 4 == 0)
                leg["depart_at"] = "2027-06-05T0" + std::to_string(i % 10) + ":30";
            if (i % 7 == 0)
                leg["share_override"] = "dont_share";
            graph["legs"].push_back(leg);
        }
        for (int i = 0; i < 100; ++i)
            graph["activities"].push_back(Json{{"id", 5000 + i}, {"name", "Plan " + std::to_string(i)}});
        m_h->source->replace(graph);
        ItineraryScreen *screen = openScreen(false);
        auto *list = screen->findChild<ui::LongList *>(QStringLiteral("itineraryList"));
        QTRY_VERIFY(list->rowWidget(0));
        // An empty text means that no difference was found; otherwise QVERIFY2 prints it as the
        // reason.
        const QString failure = rowreuse::reuseFailure(list, 10, 2);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // A row of a piece shown again opens the entry it shows now.
        m_h = std::make_unique<ItineraryHarness>(graph);
        screen = openScreen(false);
        QStringList opened;
        screen->setTravelSheetOpener([&opened](QWidget *, TripContext, std::optional<Json> existing) -> QCoro::Task<> {
            opened.append(QString::number(existing->value("id", 0)));
            co_return;
        });
        list = screen->findChild<ui::LongList *>(QStringLiteral("itineraryList"));
        QTRY_VERIFY(list->rowWidget(0));
        EntryRow *leg = nullptr;
        // The callback decides whether a piece will do: it must have a leg row in view, and the
        // last such row is left in leg for the click. The check on row fails the test if no piece
        // qualified.
        const int row = rowreuse::reboundRowInView(list, rowreuse::page(list, false), [list, &leg](QWidget *piece) {
            for (EntryRow *entry : piece->findChildren<EntryRow *>(QStringLiteral("legRow"))) {
                if (rowreuse::inView(list, entry))
                    leg = entry;
            }
            return leg != nullptr;
        });
        QVERIFY(row >= 0);
        QTest::mouseClick(leg, Qt::LeftButton);
        // The expected id is read from the title shown now. A row that was given a new look but
        // still opened its earlier entry would report another number.
        QCOMPARE(opened, QStringList{QString::number(3000 + leg->title().section(u"RW"_qs, 1).toInt())});
    }

    void ideaBoard()
    {
        ItineraryScreen *screen = openScreen(true);
        QCOMPARE(screen->title(), QStringLiteral("Idea Board"));
        QCOMPARE(screen->floatingButton()->text(), QStringLiteral("Idea"));
        // Rows are gathered over the cards in turn, so the check holds however the ideas are
        // divided among them. An idea without a name is titled "Idea".
        QStringList rows;
        for (const ui::Card *c : cards(screen))
            rows.append(rowsOf(c));
        QCOMPARE(rows, QStringList({QStringLiteral("Surf lesson|Ericeira [lightbulb] [only me]"),
                                    QStringLiteral("Idea|Belém [lightbulb]")}));
        // Ideas are not edited here.
        QTest::mouseClick(screen->findChildren<EntryRow *>().at(0), Qt::LeftButton);
        QVERIFY(!findShown<ui::Modal>(QStringLiteral("activitySheet")));

        // A graph with no ideas key counts as an empty board, and the open screen has to switch to
        // its placeholder.
        m_h->source->replace(Json{{"trip", {{"name", "Empty"}}}});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(screen->findChildren<EntryRow *>().isEmpty());
        auto *empty = screen->findChild<QLabel *>(QStringLiteral("noIdeasText"));
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("No ideas yet \u2014 add one!"));
    }

    // Where sent is left empty, the dialog has to close without a request or a reload.
    void newIdea_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sent");
        QTest::newRow("trimmed") << QStringLiteral("  Night kayak ") << QStringLiteral("addButton") << QStringLiteral(R"({"name":"Night kayak"})");
        QTest::newRow("spaces-only") << QStringLiteral("   ") << QStringLiteral("addButton") << QString();
        QTest::newRow("cancel") << QStringLiteral("Museum") << QStringLiteral("cancelButton") << QString();
    }

    void newIdea()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, sent);
        ItineraryScreen *screen = openScreen(true);
        QTest::mouseClick(screen->floatingButton(), Qt::LeftButton);
        auto *dialog = findShown<ui::Modal>(QStringLiteral("newIdeaDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("modalTitle"))->text(), QStringLiteral("New idea"));
        dialog->findChild<ui::TextField *>(QStringLiteral("ideaField"))->setText(typed);
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        // Either button closes the dialog, even for a blank name, so this wait serves each data
        // row before the outcomes part.
        QTRY_VERIFY(!findShown<ui::Modal>(QStringLiteral("newIdeaDialog")));
        if (sent.isEmpty()) {
            QVERIFY(m_h->calls().isEmpty());
            QCOMPARE(m_h->reloads, 0);
            return;
        }
        // The reload follows the request, so once it is counted the request is there to be read.
        QTRY_COMPARE(m_h->reloads, 1);
        QCOMPARE(m_h->calls(), QStringList({QStringLiteral("POST /travel/api/v1/trips/7/items/ideas")}));
        QCOMPARE(QString::fromStdString(m_h->lastBody().dump()), sent);
    }

    // The server's own text reaches the snack bar, and the graph is not reloaded because the idea
    // was refused.
    void failedIdeaIsShown()
    {
        m_h->answerAll(403, Json{{"error", "Viewers cannot add ideas"}});
        ItineraryScreen *screen = openScreen(true);
        QTest::mouseClick(screen->floatingButton(), Qt::LeftButton);
        auto *dialog = findShown<ui::Modal>(QStringLiteral("newIdeaDialog"));
        dialog->findChild<ui::TextField *>(QStringLiteral("ideaField"))->setText(QStringLiteral("Surf"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("addButton")), Qt::LeftButton);
        QTRY_COMPARE(m_h->snackBars, QStringList({QStringLiteral("Viewers cannot add ideas")}));
        QCOMPARE(m_h->reloads, 0);
    }
};

QTEST_MAIN(ItineraryTest)
#include "tst_itinerary.moc"
