// The trip calendar over fixture graphs: which months show, how each day is drawn, the legend,
// the day sheet and the activity editor it opens, and redrawing after a reload.

#include "app/core/apiclient.h"
#include "app/core/dates.h"
#include "app/core/testing/recordingtransport.h"
#include "app/screens/calendar/calendarscreen.h"
#include "app/screens/calendar/monthgrid.h"
#include "app/screens/calendar/stoplegend.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/textfield.h"
#include "tests/hub/hubtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Opens a CalendarScreen over trip graphs and checks its month grids, legend, day sheet and
// activity editor. A test puts the graph into a shared TripGraphSource before the screen is built;
// a later replace() on that source makes the open screen rebuild itself. Days are tapped with real
// mouse clicks on grid cells, and saves go to a recording transport that answers from a queue, so
// requests can be compared exactly. Today is passed in as a fixed date, which keeps the results
// the same on any day. The macro below lets Json be used as a column of test data.
Q_DECLARE_METATYPE(Json)

namespace {

// Stops the whole run when the file cannot be opened, as an empty graph would only make the tests
// fail later in confusing ways.
Json calendarFixture(const QString &name)
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/calendar/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

// Lies outside the dates of the trips built here, so a December 2026 heading can only come from
// the fallback to today's month.
const QDate kToday(2026, 12, 17);

// Children are found in the order they were added, so this checks the order of the months as well
// as their names.
QStringList headingsOf(const CalendarScreen *screen)
{
    QStringList headings;
    for (const MonthGrid *grid : screen->findChildren<MonthGrid *>())
        headings.append(grid->heading());
    return headings;
}

// Collects by object name, so an empty list proves that no such label was made, which is stronger
// than finding one without text.
QStringList textsOf(const QWidget *root, const QString &objectName)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(objectName))
        texts.append(label->text());
    return texts;
}

} // namespace

class CalendarScreenTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingTransport> m_transport;
    // Renewed for each test and built on the recording transport, which the test also keeps in
    // order to read the requests.
    std::unique_ptr<TestSession> m_session;
    // Shared with the open screen. Calling replace() on it is how a test plays a reload.
    std::shared_ptr<TripGraphSource> m_source;
    std::unique_ptr<ui::Navigator> m_nav;
    // Messages shown since init(). Tests check that it is empty to prove that no error was
    // announced.
    QStringList m_snacks;

    // The calendar over the graph, opened above a home page as the hub would open it.
    CalendarScreen *open(const Json &graph)
    {
        // Done before the screen exists, so its first build already sees the whole graph.
        m_source->replace(graph);
        // The first star opens the unique_ptr, the second gets the session out of TestSession. The
        // 7 is the trip's id, which comes back in the path of the save request.
        auto *screen = new CalendarScreen(TripContext(**m_session, 7, m_source), [] { return kToday; });
        m_nav->open(screen, QStringLiteral("calendar"));
        // Layouts are worked out in posted events. Delivering them now gives the cells their final
        // places; otherwise a click could miss its day.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return screen;
    }

    // Compares the year too, so the same month of another year does not match. Null means the
    // month is not shown.
    static MonthGrid *monthOf(const CalendarScreen *screen, const QDate &day)
    {
        for (MonthGrid *grid : screen->findChildren<MonthGrid *>()) {
            if (grid->month().year() == day.year() && grid->month().month() == day.month())
                return grid;
        }
        return nullptr;
    }

    // The sheet is looked up right after the click, so the screen has to create it within the
    // click itself, though it may become visible later. Returns null when the month is not shown
    // or no sheet opened.
    static ui::Modal *tapDay(CalendarScreen *screen, const QDate &day)
    {
        MonthGrid *grid = monthOf(screen, day);
        if (!grid)
            return nullptr;
        QTest::mouseClick(grid->dayGrid(), Qt::LeftButton, {}, grid->cellRect(day).center());
        return screen->findChild<ui::Modal *>(QStringLiteral("daySheet"));
    }

    // A null date leaves its key out of the trip altogether. The single stop has its own dates, so
    // the legend has an entry whatever the trip's dates are.
    static Json tripWith(const Json &start, const Json &end)
    {
        Json trip = {{"id", 7}, {"name", "Dates"}};
        if (!start.is_null())
            trip["start_date"] = start;
        if (!end.is_null())
            trip["end_date"] = end;
        return Json{{"trip", trip}, {"locations", Json::array({{{"id", 1}, {"name", "Faro"}, {"start_date", "2028-03-01"}, {"nights", 2}}})}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The theme goes on once for the whole run, before any widget is made, because later tests
        // compare colours with it.
        applyTheme(*qApp, buildTheme());
    }

    void init()
    {
        m_transport = std::make_shared<RecordingTransport>();
        m_session = std::make_unique<TestSession>(m_transport);
        m_source = std::make_shared<TripGraphSource>();
        m_nav = std::make_unique<ui::Navigator>();
        m_nav->resize(520, 1400);
        m_nav->setHome(new QWidget);
        m_snacks.clear();
        connect(m_nav->snackBars(), &ui::SnackBarHost::messageShown, this, [this](const QString &text) { m_snacks.append(text); });
        m_nav->show();
    }

    void cleanup()
    {
        // The navigator goes first, since its pages were built over the session and must not
        // outlive it.
        m_nav.reset();
        m_session.reset();
    }

    void monthsFollowTheTripDates_data()
    {
        QTest::addColumn<Json>("graph");
        QTest::addColumn<QStringList>("headings");
        // February holds neither the start nor the end but still gets its month.
        QTest::newRow("jan-30-to-mar-2") << tripWith("2028-01-30", "2028-03-02")
                                         << QStringList{u"January 2028"_qs, u"February 2028"_qs, u"March 2028"_qs};
        QTest::newRow("across-new-year") << tripWith("2027-12-31", "2028-01-01")
                                         << QStringList{u"December 2027"_qs, u"January 2028"_qs};
        // Months are compared, not days: an end 15 days before the start still shows March, as
        // both lie in it.
        QTest::newRow("end-earlier-day-same-month") << tripWith("2028-03-20", "2028-03-05") << QStringList{u"March 2028"_qs};
        // Both dates can be read here, so there is no fallback to today; the range of months is
        // simply empty.
        QTest::newRow("end-month-before-start") << tripWith("2028-03-10", "2028-02-20") << QStringList{};
        // One missing date is enough to drop the range and show the current month, even when the
        // other date is good.
        QTest::newRow("no-start-shows-today") << tripWith(nullptr, "2028-03-02") << QStringList{u"December 2026"_qs};
        QTest::newRow("no-end-shows-today") << tripWith("2028-01-30", nullptr) << QStringList{u"December 2026"_qs};
        // A date that cannot be read is treated like a missing one.
        QTest::newRow("unreadable-end-shows-today") << tripWith("2028-01-30", "soon") << QStringList{u"December 2026"_qs};
    }

    void monthsFollowTheTripDates()
    {
        QFETCH(Json, graph);
        QFETCH(QStringList, headings);
        CalendarScreen *screen = open(graph);
        QCOMPARE(screen->title(), u"Calendar"_qs);
        QCOMPARE(headingsOf(screen), headings);
        // The legend shows whether or not any month does.
        auto *legend = screen->findChild<StopLegend *>();
        QVERIFY(legend);
        QCOMPARE(legend->entries().size(), 1);
    }

    void withoutTripDatesEveryDayIsInside()
    {
        CalendarScreen *screen = open(tripWith(nullptr, nullptr));
        MonthGrid *grid = monthOf(screen, kToday);
        QVERIFY(grid);
        for (int day = 1; day <= 31; ++day) {
            const QDate date(2026, 12, day);
            // With no dates there is no outside, so all 31 days take the normal ink colour and
            // none is muted.
            QVERIFY(screen->inTrip(date));
            QCOMPARE(grid->lookOf(date).text, QColor::fromRgba(theme::ink));
        }
    }

    void gridStartsOnMonday_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("days");
        // 1 August 2027 is a Sunday, the last column, so six blanks come before it: the largest
        // number possible.
        QTest::newRow("first-is-sunday") << QDate(2027, 8, 1) << 6 << 31;
        QTest::newRow("first-is-monday") << QDate(2028, 5, 1) << 0 << 31;
        QTest::newRow("leap-february") << QDate(2028, 2, 1) << 1 << 29;
        // 28 days starting on a Monday fill exactly four rows, the smallest grid there is.
        QTest::newRow("common-february") << QDate(2027, 2, 1) << 0 << 28;
    }

    void gridStartsOnMonday()
    {
        QFETCH(QDate, month);
        QFETCH(int, blanks);
        QFETCH(int, days);
        // Passes the 10th of the month on purpose: the grid has to go back to the 1st by itself.
        MonthGrid grid(month.addDays(9), {});
        grid.resize(7 * 48 + 32, 600);
        grid.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(grid.month(), month);
        QCOMPARE(grid.leadingBlanks(), blanks);

        const QRect first = grid.cellRect(month);
        const QRect second = grid.cellRect(month.addDays(1));
        const int side = first.width();
        QVERIFY(side > 0);
        QCOMPARE(first.height(), side);
        // The 1st sits in the column after the blanks; the week wraps after Sunday.
        const QRect monday = grid.cellRect(month.addDays((7 - blanks) % 7));
        QCOMPARE(first.left() - monday.left(), blanks * side);
        // With six blanks the 1st is a Sunday, so the 2nd starts the next row under Monday.
        if (blanks < 6)
            QCOMPARE(second.left(), first.left() + side);
        else
            QCOMPARE(second.left(), monday.left());

        const QDate last(month.year(), month.month(), days);
        QVERIFY(grid.cellRect(last).isValid());
        // Days of the next month get no cell, and asking for one gives an invalid rectangle.
        QVERIFY(!grid.cellRect(last.addDays(1)).isValid());
        // Adding 6 rounds the division up. August 2027 gives (6 + 31 + 6) / 7 = 6 rows, February
        // 2027 gives (0 + 28 + 6) / 7 = 4.
        const int rows = (blanks + days + 6) / 7;
        // QRect::bottom() is the last row of pixels inside the rectangle, so 1 is added to reach
        // the edge.
        QCOMPARE(grid.cellRect(last).bottom() + 1, grid.cellRect(month).top() + rows * side);
        QVERIFY(grid.dayGrid()->height() >= grid.cellRect(last).bottom());
    }

    void daysTakeTheirStopsLook_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QRgb>("fill"); // 0: no fill
        QTest::addColumn<int>("opacityPercent");
        QTest::addColumn<QRgb>("text");
        QTest::addColumn<bool>("dot");
        const QRgb white = 0xFFFFFFFF;
        // A stop's day outside the trip keeps the stop's colour, but at 25 percent instead of 85.
        QTest::newRow("stop-before-trip-start") << QDate(2028, 1, 28) << theme::primary << 25 << white << false;
        QTest::newRow("stop-inside-with-plans") << QDate(2028, 1, 31) << theme::primary << 85 << white << true;
        QTest::newRow("undated-stop-runs-on") << QDate(2028, 2, 2) << QRgb(0xFF0EA5E9) << 85 << white << false;
        QTest::newRow("plan-under-alternative-key") << QDate(2028, 2, 3) << QRgb(0xFF0EA5E9) << 85 << white << true;
        // Sintra runs to 5 February and Porto starts on the 4th, so both cover this day. The
        // earlier stop in the list gives the colour.
        QTest::newRow("overlap-first-stop-wins") << QDate(2028, 2, 5) << QRgb(0xFF0EA5E9) << 85 << white << false;
        QTest::newRow("second-of-overlap-alone") << QDate(2028, 2, 6) << QRgb(0xFF14B8A6) << 85 << white << false;
        QTest::newRow("unnamed-fourth-stop") << QDate(2028, 2, 21) << QRgb(0xFF8B5CF6) << 85 << white << false;
        // The dot depends on plans alone, so a day without a stop can have one.
        QTest::newRow("no-stop-inside-with-plan") << QDate(2028, 2, 10) << QRgb(0) << 0 << theme::ink << true;
        QTest::newRow("no-stop-inside") << QDate(2028, 2, 11) << QRgb(0) << 0 << theme::ink << false;
        // The end day still belongs to the trip and keeps the ink colour; the day after it is
        // muted.
        QTest::newRow("trip-end-day") << QDate(2028, 3, 2) << QRgb(0) << 0 << theme::ink << false;
        QTest::newRow("after-trip-end") << QDate(2028, 3, 3) << QRgb(0) << 0 << theme::muted << false;
    }

    void daysTakeTheirStopsLook()
    {
        QFETCH(QDate, day);
        QFETCH(QRgb, fill);
        QFETCH(int, opacityPercent);
        QFETCH(QRgb, text);
        QFETCH(bool, dot);
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        MonthGrid *grid = monthOf(screen, day);
        QVERIFY(grid);
        const MonthGrid::DayLook look = grid->lookOf(day);
        QCOMPARE(look.text, QColor::fromRgba(text));
        QCOMPARE(look.dot, dot);
        if (fill == 0) {
            // No fill is an invalid colour, not a transparent one. There is nothing painted to
            // measure, so the test ends here.
            QVERIFY(!look.fill.isValid());
            return;
        }
        // rgb() leaves the alpha out, so the opacity is checked by itself, rounded to whole
        // percent because QColor stores alpha in limited steps.
        QCOMPARE(look.fill.rgb(), QColor::fromRgba(fill).rgb());
        QCOMPARE(qRound(look.fill.alphaF() * 100), opacityPercent);

        // What is painted: the cell's edge (clear of the number) blends the colour over the
        // background, read beside the weekday initials.
        const QRect cell = grid->cellRect(day);
        const QImage image = grid->dayGrid()->grab().toImage();
        // Cells are measured in logical pixels but the grabbed image may have more, so both
        // coordinates are scaled by its pixel ratio.
        const QColor painted = image.pixelColor(int((cell.left() + 5) * image.devicePixelRatio()),
                                                int(cell.center().y() * image.devicePixelRatio()));
        const QColor card = image.pixelColor(1, 1);
        const qreal a = look.fill.alphaF();
        const QColor color = QColor::fromRgba(fill);
        // Ordinary blending of a colour over its background. Over a white card, a red of 14 at 85
        // percent gives 14 * 0.85 + 255 * 0.15, about 50. The margin of 3 allows for rounding
        // while painting.
        QVERIFY2(qAbs(painted.red() - (color.red() * a + card.red() * (1 - a))) <= 3, qPrintable(painted.name()));
        QVERIFY2(qAbs(painted.blue() - (color.blue() * a + card.blue() * (1 - a))) <= 3, qPrintable(painted.name()));
    }

    void activitiesKeepGraphOrderAndSkipUnreadableDates()
    {
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        const auto onJan31 = screen->activitiesOn(QDate(2028, 1, 31));
        QCOMPARE(int(onJan31.size()), 2);
        // Ids 1 and 3 come back in the order of the graph, which is also the order of the rows on
        // the day sheet.
        QCOMPARE(onJan31[0]["id"].get<int>(), 1);
        QCOMPARE(onJan31[1]["id"].get<int>(), 3);
        QCOMPARE(int(screen->activitiesOn(QDate(2028, 2, 3)).size()), 1);
        // A date with a time still counts for its day.
        QCOMPARE(screen->activitiesOn(QDate(2028, 2, 10)).at(0)["name"].get<std::string>(), std::string("Dinner"));

        // Adds up each day from January to March: two plans on 31 January, one on 3 February and
        // one on 10 February make 4. A plan with an unreadable date must not slip onto some
        // default day.
        int listed = 0;
        for (QDate day(2028, 1, 1); day <= QDate(2028, 3, 31); day = day.addDays(1))
            listed += int(screen->activitiesOn(day).size());
        QCOMPARE(listed, 4); // "after the rain" is on no day
    }

    void legendNamesEachStopInOrder()
    {
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        auto *legend = screen->findChild<StopLegend *>();
        QVERIFY(legend);
        QStringList labels;
        QList<QRgb> colors;
        for (const auto &entry : legend->entries()) {
            labels.append(entry.label);
            colors.append(entry.color.rgba());
        }
        // Each stop shows its own full range, even where Sintra and Porto overlap. A stop without
        // a name is listed as "Stop".
        QCOMPARE(labels, (QStringList{u"Lisbon: Jan 28, 2028 → Feb 1, 2028"_qs, u"Sintra: Feb 2, 2028 → Feb 5, 2028"_qs,
                                      u"Porto: Feb 4, 2028 → Feb 6, 2028"_qs, u"Stop: Feb 20, 2028 → Feb 21, 2028"_qs}));
        QCOMPARE(colors, (QList<QRgb>{theme::primary, 0xFF0EA5E9, 0xFF14B8A6, 0xFF8B5CF6}));
        // The chips wrap rather than run off a narrow screen.
        legend->resize(240, legend->heightForWidth(240));
        const auto rects = legend->chipRects();
        QCOMPARE(rects.size(), 4);
        for (const QRect &rect : rects)
            QVERIFY(rect.right() < 240);
        // The last chip sits lower than the first, so the row wrapped at least once.
        QVERIFY(rects.last().top() > rects.first().top());
    }

    void legendIsAsTallAsItsChips_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("four lines") << 480;
        QTest::newRow("two lines") << 900;
    }

    // Laid out by the page, the legend holds every chip whole at the width it is given.
    void legendIsAsTallAsItsChips()
    {
        QFETCH(int, width);
        // Resized before the screen opens, so the legend's first layout already uses this width.
        m_nav->resize(width, 900);
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *legend = screen->findChild<StopLegend *>();
        QVERIFY(legend);
        // The page has to give the legend the height its width calls for. With less, the lower
        // rows of chips would be cut off.
        QCOMPARE(legend->height(), legend->heightForWidth(legend->width()));
        const auto rects = legend->chipRects();
        QCOMPARE(rects.size(), 4);
        for (const QRect &rect : rects)
            QVERIFY2(legend->rect().contains(rect), qPrintable(QStringLiteral("chip at %1,%2").arg(rect.x()).arg(rect.y())));
    }

    void eighthStopSharesTheFirstColour()
    {
        Json stops = Json::array();
        for (int i = 0; i < 9; ++i)
            stops.push_back({{"id", i + 1}, {"name", "S" + std::to_string(i + 1)}, {"nights", 0}, {"sort_order", i}});
        CalendarScreen *screen = open(Json{{"trip", {{"start_date", "2028-04-01"}, {"end_date", "2028-04-09"}}}, {"locations", stops}});
        const auto &palette = CalendarScreen::stopPalette();
        QCOMPARE(int(palette.size()), 7);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(screen->colorFor(QDate(2028, 4, 1 + i)), palette[i % 7]);
        QCOMPARE(screen->colorFor(QDate(2028, 4, 8)), QColor::fromRgba(theme::primary));
        // No stop covers the day after the last one, so there is no colour at all, not a default
        // one.
        QVERIFY(!screen->colorFor(QDate(2028, 4, 10)));
    }

    void daySheetListsStopAndPlans()
    {
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        ui::Modal *sheet = tapDay(screen, QDate(2028, 1, 31));
        QVERIFY(sheet);
        // The sheet exists at once but may need the event loop before it is visible.
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(textsOf(sheet, u"daySheetDate"_qs), QStringList{u"Jan 31, 2028"_qs});
        QCOMPARE(textsOf(sheet, u"stayingIn"_qs), QStringList{u"Staying in: Lisbon"_qs});
        QCOMPARE(textsOf(sheet, u"planTitle"_qs), (QStringList{u"Tram 28"_qs, u"Plan"_qs}));
        QCOMPARE(textsOf(sheet, u"planPlace"_qs), (QStringList{u"Alfama"_qs, u"Belém"_qs}));
        QVERIFY(textsOf(sheet, u"nothingPlanned"_qs).isEmpty());
        QCOMPARE(sheet->findChild<QPushButton *>(u"addPlanButton"_qs)->text(), u"Add a plan for this day"_qs);

        // Dismissed: nothing else opens and nothing is sent.
        QPointer<ui::Modal> gone(sheet);
        sheet->dismiss();
        QTRY_VERIFY(gone.isNull());
        QVERIFY(m_transport->requests().isEmpty());
        QVERIFY(m_snacks.isEmpty());
        QCOMPARE(m_nav->currentPage(), screen);
    }

    void daySheetOfAnEmptyDayWithoutStop()
    {
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        ui::Modal *sheet = tapDay(screen, QDate(2028, 2, 15));
        QVERIFY(sheet);
        QCOMPARE(textsOf(sheet, u"daySheetDate"_qs), QStringList{u"Feb 15, 2028"_qs});
        // Between stops the "Staying in" line is left out entirely, not shown with an empty name.
        QVERIFY(textsOf(sheet, u"stayingIn"_qs).isEmpty());
        QVERIFY(sheet->findChildren<QAbstractButton *>(u"planRow"_qs).isEmpty());
        QCOMPARE(textsOf(sheet, u"nothingPlanned"_qs), QStringList{u"Nothing planned this day yet."_qs});
        sheet->dismiss();
    }

    void keyboardTapsTheFocusedDay()
    {
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        MonthGrid *grid = monthOf(screen, QDate(2028, 2, 1));
        QWidget *days = grid->dayGrid();
        days->setFocus();
        QSignalSpy tapped(grid, &MonthGrid::dayTapped);
        // From the 1st: one week down, two days right.
        QTest::keyClick(days, Qt::Key_Down);
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Return);
        // Return sends the same signal as a click, once, so the sheet opens by the same path.
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.at(0).at(0).toDate(), QDate(2028, 2, 10));
        ui::Modal *sheet = screen->findChild<ui::Modal *>(u"daySheet"_qs);
        QVERIFY(sheet);
        QCOMPARE(textsOf(sheet, u"planTitle"_qs), QStringList{u"Dinner"_qs});
        sheet->dismiss();
    }

    void reloadRedrawsFromTheNewGraph()
    {
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        QCOMPARE(headingsOf(screen).size(), 3);
        QVERIFY(!screen->activitiesOn(QDate(2028, 2, 11)).size());

        Json changed = calendarFixture(QStringLiteral("winter.json"));
        // The trip used to end in March; with this end, the March grid has to go.
        changed["trip"]["end_date"] = "2028-02-29";
        changed["activities"].push_back({{"id", 9}, {"name", "Fado"}, {"act_date", "2028-02-11"}});
        QSignalSpy rebuilt(screen, &CalendarScreen::rebuilt);
        m_source->replace(changed);
        // Checked without running the event loop, so the rebuild must happen inside replace(), and
        // only once.
        QCOMPARE(rebuilt.size(), 1);
        // Old grids that wait for deletion are still children and would be counted with the new
        // ones. This deletes them before the headings are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(headingsOf(screen), (QStringList{u"January 2028"_qs, u"February 2028"_qs}));
        QVERIFY(monthOf(screen, QDate(2028, 2, 11))->lookOf(QDate(2028, 2, 11)).dot);
        QCOMPARE(screen->findChildren<StopLegend *>().size(), 1);
    }

    void addPlanOpensTheEditorOnThatDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("body");
        // Sintra comes before Porto, which also covers the day.
        QTest::newRow("covered-by-a-stop") << QDate(2028, 2, 4) << u"Sintra"_qs
                                           << uR"({"name":"Boat","location_id":12,"act_date":"2028-02-04","share_override":null})"_qs;
        // Without a stop the location key is missing from the body, while share_override is still
        // sent as null.
        QTest::newRow("no-stop") << QDate(2028, 2, 15) << u"No location"_qs
                                 << uR"({"name":"Boat","act_date":"2028-02-15","share_override":null})"_qs;
    }

    void addPlanOpensTheEditorOnThatDay()
    {
        QFETCH(QDate, day);
        QFETCH(QString, location);
        QFETCH(QString, body);
        const Json graph = calendarFixture(QStringLiteral("winter.json"));
        // What a reload after the save would bring: the same graph plus the new plan on the tapped
        // day.
        Json reloaded = graph;
        reloaded["activities"].push_back({{"id", 9}, {"name", "Boat"}, {"act_date", ymd(day).toStdString()}});
        int reloads = 0;
        // Stands in for the reload from the server, putting the new graph into the source without
        // using the transport. The co_return makes the lambda a coroutine, which the loader's type
        // requires.
        m_source->setLoader([this, reloaded, &reloads]() -> QCoro::Task<> {
            ++reloads;
            m_source->replace(reloaded);
            co_return;
        });
        // Queued before the save button is clicked, so the answer is ready when the request goes
        // out.
        m_transport->enqueue(200, R"({"id":9})");

        CalendarScreen *screen = open(graph);
        // No dot yet, so the dot seen at the end can only come from the reloaded graph.
        QVERIFY(!monthOf(screen, day)->lookOf(day).dot);
        ui::Modal *daySheet = tapDay(screen, day);
        QVERIFY(daySheet);
        QTest::mouseClick(daySheet->findChild<QPushButton *>(u"addPlanButton"_qs), Qt::LeftButton);

        ui::Modal *editor = nullptr;
        // The editor may open only after the event loop has run, so the lookup is repeated until
        // it is found. The extra parentheses mark the assignment inside the check as intended.
        QTRY_VERIFY((editor = screen->findChild<ui::Modal *>(u"activitySheet"_qs)));
        QCOMPARE(editor->findChild<QLabel *>(u"modalTitle"_qs)->text(), u"Add activity"_qs);
        QCOMPARE(editor->findChild<QComboBox *>(u"locationBox"_qs)->currentText(), location);
        QCOMPARE(editor->findChild<QPushButton *>(u"dateRow"_qs)->text(), u"Date: "_qs + fmtDate(day));
        editor->findChild<ui::TextField *>(u"nameField"_qs)->setText(u"Boat"_qs);
        QTest::mouseClick(editor->findChild<QPushButton *>(u"saveButton"_qs), Qt::LeftButton);

        // The reload follows the save's answer, so waiting for it also means the request has been
        // recorded.
        QTRY_COMPARE(reloads, 1);
        // Only the save reaches the transport; a second request here would mean it was sent twice.
        QCOMPARE(m_transport->requests().size(), 1);
        const HttpRequest &request = m_transport->requests().at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.url.path().endsWith(u"/trips/7/items/activities"_qs));
        QCOMPARE(QString::fromUtf8(request.body), body);
        // The reloaded graph is drawn at once: the new plan's dot is there.
        QVERIFY(monthOf(screen, day)->lookOf(day).dot);
        QCOMPARE(screen->activitiesOn(day).size(), size_t(1));
        QVERIFY(m_snacks.isEmpty());
    }

    void planRowOpensTheEditorOnThatPlan()
    {
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        ui::Modal *daySheet = tapDay(screen, QDate(2028, 1, 31));
        QVERIFY(daySheet);
        const auto rows = daySheet->findChildren<QAbstractButton *>(u"planRow"_qs);
        QCOMPARE(rows.size(), 2);
        // The second row is the second plan of the day, the one in Belém, so the place field shows
        // whether the right plan was opened.
        QTest::mouseClick(rows.at(1), Qt::LeftButton);

        ui::Modal *editor = nullptr;
        QTRY_VERIFY((editor = screen->findChild<ui::Modal *>(u"activitySheet"_qs)));
        QCOMPARE(editor->findChild<QLabel *>(u"modalTitle"_qs)->text(), u"Edit activity"_qs);
        QCOMPARE(editor->findChild<ui::TextField *>(u"placeField"_qs)->text(), u"Belém"_qs);
        // Its own date, under the alternative key.
        QCOMPARE(editor->findChild<QPushButton *>(u"dateRow"_qs)->text(), u"Date: Jan 31, 2028"_qs);
        QPointer<ui::Modal> gone(editor);
        editor->dismiss();
        QTRY_VERIFY(gone.isNull());
        // Opening and closing the editor without saving sends nothing.
        QVERIFY(m_transport->requests().isEmpty());
    }

    // With ROAMWELL_SCREENSHOT_DIR set, saves the calendar and a day sheet for a look by eye.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("ROAMWELL_SCREENSHOT_DIR");
        // QSKIP leaves the test function and lists it as skipped, so a normal run writes no
        // images.
        if (dir.isEmpty())
            QSKIP("ROAMWELL_SCREENSHOT_DIR is not set");
        m_nav->resize(480, 900);
        CalendarScreen *screen = open(calendarFixture(QStringLiteral("winter.json")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(m_nav->grab().save(dir + u"/calendar.png"_qs));
        ui::Modal *sheet = tapDay(screen, QDate(2028, 1, 31));
        QVERIFY(sheet);
        // Before grabbing, the sheet has to be visible, then laid out, then given its remaining
        // events; an earlier grab could catch it half drawn.
        QTRY_VERIFY(sheet->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QVERIFY(sheet->grab().save(dir + u"/calendar-day.png"_qs));
        sheet->dismiss();
    }
};

// Creates the QApplication for the widgets. A slot ending in _data runs first and feeds its rows
// to the test of the same name, one call for each row.
QTEST_MAIN(CalendarScreenTest)
#include "tst_calendarscreen.moc"
