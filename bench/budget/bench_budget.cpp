// How long the budget screen takes to take in a trip with thousands of expenses, and to paint
// its list while scrolling through it. Run with QT_QPA_PLATFORM=offscreen.

#include "app/core/testing/recordingtransport.h"
#include "app/screens/budget/budgetfigures.h"
#include "app/screens/budget/budgetmodel.h"
#include "app/screens/budget/budgetscreen.h"
#include "app/screens/trip/tripcontext.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "platform/ui/navigator.h"
#include "tests/hub/hubtest.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QtTest>

namespace {

// Builds a made-up trip graph of a chosen size and times two things with it: computing the budget
// figures and handing them to the model, and replacing the graph under an open budget screen and
// then scrolling its list. Both tests take their sizes from the same rows of 1000, 5000 and 20000
// expenses.
const char *const kCategories[] = {"Food", "Airfare", "Lodging", "Fuel", "Tours & Tickets", "Souvenirs"};
const char *const kPayers[] = {"Ana", "Sam", "Lee", "Kai"};

// Everything follows from the index, so equal sizes give equal graphs. Expense 35, for example,
// costs 1395 cents, falls under Souvenirs, is paid by Kai and dated 2027-06-27, and has both a
// document and a share override, as 35 divides by 5 and by 7. Days run from 10 to 27, so they need
// no zero padding.
Json bigGraph(int n)
{
    Json expenses = Json::array();
    for (int i = 0; i < n; ++i) {
        Json e = {{"id", i + 1},
                  {"name", "Expense number " + std::to_string(i)},
                  {"amount_cents", 100 + (i * 37) % 20000},
                  {"category", kCategories[i % 6]},
                  {"payer_name", kPayers[i % 4]},
                  {"split", i % 3 != 0},
                  {"expense_date", "2027-06-" + std::to_string(10 + i % 18)}};
        if (i % 5 == 0)
            e["documents"] = Json::array({{{"id", i}, {"name", "r.jpg"}}});
        if (i % 7 == 0)
            e["share_override"] = "dont_share";
        expenses.push_back(e);
    }
    return Json{{"trip", {{"id", 1}, {"name", "Big"}, {"currency", "EUR"}, {"budget_cents", 5000000}}},
                {"members", Json::array({{{"user_id", 1}}, {{"user_id", 2}}})},
                {"expenses", expenses}};
}

} // namespace

class BudgetBench : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp, buildTheme()); }

    void figuresAndModel_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1000") << 1000;
        QTest::newRow("5000") << 5000;
        QTest::newRow("20000") << 20000;
    }
    void figuresAndModel()
    {
        QFETCH(int, count);
        const Json graph = bigGraph(count);
        // Taken out of the graph beforehand, so the timing covers only the computing and the model
        // update.
        const std::vector<Json> expenses = asMapList(graph["expenses"]);
        BudgetModel model;
        QBENCHMARK {
            model.setFigures(BudgetFigures::compute(expenses, Trip(graph["trip"]), 2));
        }
        // The model has to hold more rows than there are expenses, so one row per expense is not
        // enough to pass.
        QVERIFY(model.rowCount() > count);
    }

    // A reload of the open screen (new graph in place) and a full scroll from top to bottom,
    // painting each screenful.
    void screenReloadAndScroll_data() { figuresAndModel_data(); }
    void screenReloadAndScroll()
    {
        QFETCH(int, count);
        auto transport = std::make_shared<RecordingTransport>();
        TestSession session(transport);
        auto source = std::make_shared<TripGraphSource>();
        const Json graph = bigGraph(count);
        // The graph is in the source before the screen is built on it; the replacements in the
        // benchmark then act on a screen that is already open.
        source->replace(graph);
        ui::Navigator nav;
        nav.resize(480, 900);
        nav.setHome(new QWidget);
        auto *screen = new BudgetScreen(TripContext(*session, 1, source));
        nav.open(screen);
        nav.show();
        // Waits for the window to be shown by the platform, so the timed repaints go to an exposed
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QScrollBar *bar = screen->list()->verticalScrollBar();

        QBENCHMARK {
            source->replace(graph);
            for (int value = 0; value <= bar->maximum(); value += bar->pageStep() * 20) {
                // Each turn moves twenty page steps, so the scroll paints samples along the list.
                // The loop reads the maximum again each time and follows a range that changes.
                bar->setValue(value);
                // Paints before returning, unlike update(), which would only schedule it and leave
                // the painting outside the measurement.
                screen->list()->viewport()->repaint();
            }
        }
    }
};

QTEST_MAIN(BudgetBench)
#include "bench_budget.moc"
