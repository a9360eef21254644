// The budget's figures: money text, what is counted, payers, participants and the even share,
// category groups, the row texts, and the list model built from them.

#include "app/screens/budget/budgetfigures.h"
#include "app/screens/budget/budgetmodel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QtTest>

// Feeds expense records and a trip to the figures code and compares what comes back, from single
// money strings up to the rows of the list model. The data-driven tests pair a function ending in
// _data, which fills a table, with a test that runs once per row. The metatype declarations let
// Json and the optional share be table columns. The later tests share one JSON fixture: its
// records go through BudgetFigures::compute, and the result is checked directly and then again as
// BudgetModel rows.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Parses the file anew on each call, so a test can't be affected by what another did with the
// graph. A missing file aborts the whole run through qFatal, because the expected numbers mean
// nothing without it.
Json fixture()
{
    QFile file(QStringLiteral(SOURCE_DIR "/tests/data/budget/graph.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing budget fixture");
    return Json::parse(file.readAll().toStdString());
}

// Keeps the records in the order of the fixture's array. That order matters: payers are listed by
// first appearance, and the indices in the groups and the model count positions in it once
// excluded records are left out.
std::vector<Json> expensesOf(const Json &graph)
{
    return asMapList(graph["expenses"]);
}

// Carries no payer, category or exclusion flag, so a list holding just this record has a total
// equal to its cents.
Json expense(qint64 cents)
{
    return Json{{"amount_cents", cents}, {"name", "x"}};
}

} // namespace

class BudgetFiguresTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void money_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("text");
        // 1250 cents split into 12 whole units and 50 hundredths, with the currency code in front.
        QTest::newRow("dollars-and-cents") << qint64(1250) << QStringLiteral("USD") << QStringLiteral("USD 12.50");
        QTest::newRow("negative") << qint64(-300) << QStringLiteral("EUR") << QStringLiteral("EUR -3.00");
        // Dividing -5 by 100 in integers gives 0, which has no sign, so the minus has to be
        // carried separately to get -0.05.
        QTest::newRow("negative-below-one") << qint64(-5) << QStringLiteral("EUR") << QStringLiteral("EUR -0.05");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("GBP") << QStringLiteral("GBP 0.00");
        // 9007199254740993 is 2^53 + 1, the first whole number a double can't hold. Going through
        // floating point would end in .92 instead of .93.
        QTest::newRow("beyond-double-precision") << qint64(9007199254740993) << QStringLiteral("USD")
                                                 << QStringLiteral("USD 90071992547409.93");
        // The lowest qint64 has no positive counterpart, so text made by negating the cents first
        // would overflow on this row.
        QTest::newRow("most-negative") << std::numeric_limits<qint64>::min() << QStringLiteral("USD")
                                       << QStringLiteral("USD -92233720368547758.08");
    }
    void money()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, currency);
        QFETCH(QString, text);
        QCOMPARE(moneyText(cents, currency), text);
    }

    void figuresOfTheFixture()
    {
        const Json graph = fixture();
        // The last argument is the trip's member count, which stands in when the trip names no
        // number of participants.
        const auto figures = BudgetFigures::compute(expensesOf(graph), Trip(graph["trip"]), 3);
        QCOMPARE(figures.currency, QStringLiteral("EUR"));
        QCOMPARE(figures.budgetCents, std::optional<qint64>(250000));
        // The excluded 500.00 flight is nowhere.
        QCOMPARE(int(figures.counted.size()), 6);
        // The negative record is subtracted like any other amount, giving 19790 cents. The even
        // share further down starts from this sum.
        QCOMPARE(figures.total, qint64(8640 + 7200 + 1999 + 1001 + 1250 - 300));

        // Payers are flattened to "label=cents" strings so that one comparison covers names, sums
        // and order. Ana's 10639 is 8640 + 1999, from two separate expenses.
        QStringList payers;
        for (const auto &payer : figures.payers)
            payers << payer.label + u'=' + QString::number(payer.cents);
        // "payer_name", "payerName" and "payer" name the same person; first appearance orders.
        QCOMPARE(payers, QStringList({QStringLiteral("Ana=10639"), QStringLiteral("Sam=7200"),
                                      QStringLiteral("Payer —=1001"), QStringLiteral("Lee=1250"),
                                      QStringLiteral("Payer 12=-300")}));

        // No participants on the trip: the three members share; 197.90 / 3 rounds to 65.97.
        QCOMPARE(figures.participants, qint64(3));
        // 19790 / 3 is 6596.67 cents, so the share goes up to the nearest cent and three shares
        // add up to 19791, one cent more than the total.
        QCOMPARE(figures.evenShare, std::optional<qint64>(6597));

        QStringList groups;
        for (const auto &group : figures.groups) {
            QStringList members;
            // The group holds positions in figures.counted, not record ids, so each one is looked
            // up there before its id is printed. A record without an id would show as -1 and fail
            // the comparison readably.
            for (int i : group.expenses)
                members << QString::number(pickInt(figures.counted[std::size_t(i)], {"id"}).value_or(-1));
            groups << group.category + u'=' + QString::number(group.cents) + u'[' + members.join(u',') + u']';
        }
        // Rideshare gathers records that aren't neighbours in the list: ids 2 and 7 give 7200 -
        // 300 = 6900. Beach gear shows that a category keeps its own group even when the editor
        // doesn't offer it.
        QCOMPARE(groups, QStringList({QStringLiteral("Food=8640[1]"), QStringLiteral("Rideshare=6900[2,7]"),
                                      QStringLiteral("Tours & Tickets=1999[3]"), QStringLiteral("Other=1001[5]"),
                                      QStringLiteral("Beach gear=1250[6]")}));
    }

    // An empty optional in the share column means that no even share is worked out at all, which
    // differs from a share of 0.
    void participants_data()
    {
        QTest::addColumn<Json>("trip");
        QTest::addColumn<int>("members");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<std::optional<qint64>>("share");
        // The trip has no "participants" key, so the 3 members divide the total: 1000 / 3 is
        // 333.33, which goes down to 333.
        QTest::newRow("members-when-absent") << Json{{"id", 1}} << 3 << qint64(1000) << std::optional<qint64>(333);
        // Participants win over the 5 members: 1001 / 2 is 500.5, and the half goes up to 501.
        QTest::newRow("half-cent-up") << Json{{"participants", 2}} << 5 << qint64(1001) << std::optional<qint64>(501);
        // -1001 / 2 is -500.5 and must become -501. Adding a half and rounding down would give
        // -500 here, so negative totals need the mirrored rule.
        QTest::newRow("half-cent-away-from-zero")
            << Json{{"participants", 2}} << 0 << qint64(-1001) << std::optional<qint64>(-501);
        QTest::newRow("below-half-down") << Json{{"participants", 3}} << 0 << qint64(-1000) << std::optional<qint64>(-333);
        QTest::newRow("one-participant") << Json{{"participants", 1}} << 4 << qint64(1000) << std::optional<qint64>();
        // A stated 0 counts as an answer and isn't replaced by the 4 members. It leaves nobody to
        // divide by, so there is no share.
        QTest::newRow("zero-participants-beat-members")
            << Json{{"participants", 0}} << 4 << qint64(1000) << std::optional<qint64>();
        QTest::newRow("one-member") << Json::object() << 1 << qint64(1000) << std::optional<qint64>();
    }
    void participants()
    {
        QFETCH(Json, trip);
        QFETCH(int, members);
        QFETCH(qint64, total);
        QFETCH(std::optional<qint64>, share);
        // A single expense makes the total equal to the column's value, so the result depends on
        // the divisor and the rounding alone.
        const auto figures = BudgetFigures::compute({expense(total)}, Trip(trip), members);
        QCOMPARE(figures.evenShare, share);
    }

    void tripWithoutCurrencyIsUsd()
    {
        const auto figures = BudgetFigures::compute({expense(5)}, Trip(Json::object()), 0);
        QCOMPARE(figures.currency, QStringLiteral("USD"));
        // A trip without a budget gives an empty optional rather than 0, so a missing budget can
        // be told from a budget of nothing.
        QVERIFY(!figures.budgetCents);
    }

    void rowTexts_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("onlyMe");
        // With no "split" key the expense counts as split, so the word appears even for a record
        // that holds just a name.
        QTest::newRow("plain") << Json{{"name", "Lunch"}} << QStringLiteral("Lunch") << QStringLiteral("Split") << false;
        QTest::newRow("unnamed-not-split") << Json{{"split", false}} << QStringLiteral("Expense")
                                           << QStringLiteral("Not split") << false;
        // Pins the order of the subtitle's parts: shopping origin, receipt, date, split. The
        // "shareOverride" spelling is read here and "share_override" in the last row, so both must
        // be accepted.
        QTest::newRow("everything")
            << Json{{"name", "Sunscreen"}, {"shopping_item_id", 4}, {"documents", Json::array({{{"id", 1}}})},
                    {"expense_date", "2027-06-05"}, {"shareOverride", "dont_share"}}
            << QStringLiteral("Sunscreen")
            << QStringLiteral("From Shopping — edit it in the Shopping tab • Receipt attached • Jun 5, 2027 • Split")
            << true;
        // The array isn't empty, but neither entry is an object, so no receipt is claimed.
        QTest::newRow("documents-without-records")
            << Json{{"name", "A"}, {"documents", Json::array({1, "x"})}} << QStringLiteral("A") << QStringLiteral("Split")
            << false;
        // A date that is present but can't be read leaves a dash in its place, whereas a missing
        // date, as in the first row, leaves no part at all.
        QTest::newRow("unreadable-date") << Json{{"name", "A"}, {"expenseDate", "soon"}} << QStringLiteral("A")
                                         << QStringLiteral("— • Split") << false;
        QTest::newRow("shared-on-purpose") << Json{{"name", "A"}, {"share_override", "share"}} << QStringLiteral("A")
                                           << QStringLiteral("Split") << false;
    }
    void rowTexts()
    {
        QFETCH(Json, record);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, onlyMe);
        const ExpenseRowText row = ExpenseRowText::of(record);
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.onlyMe, onlyMe);
    }

    void modelRows()
    {
        BudgetModel model;
        // Attached before the first setFigures, so it checks the model's signals and indexes
        // through both changes of content. Declared after the model, it is destroyed before it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        using Kind = BudgetModel::RowKind;
        // Nothing counted: the summary, the empty card, the footer.
        model.setFigures(BudgetFigures::compute({Json{{"amount_cents", 4}, {"exclude_from_total", true}}},
                                                Trip(Json::object()), 0));
        // The one record is excluded from the total, so it must not get a row of its own either.
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.kindAt(1), Kind::Empty);
        QCOMPARE(model.index(1).data().toString(), QStringLiteral("No expenses yet — add the first one!"));

        const Json graph = fixture();
        // Fills the same model a second time. The rows of the empty state have to be replaced, not
        // added to, for the list below to match.
        model.setFigures(BudgetFigures::compute(expensesOf(graph), Trip(graph["trip"]), 3));
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            switch (model.kindAt(row)) {
            case Kind::Summary:
                rows << QStringLiteral("summary");
                break;
            case Kind::Empty:
                rows << QStringLiteral("empty");
                break;
            case Kind::Header:
                rows << u"# " + index.data().toString() + u" | " + index.data(BudgetModel::AmountRole).toString();
                break;
            // The "only me" suffix is added here from the role's value, so the expected strings
            // also prove which expenses carry the flag.
            case Kind::Expense:
                rows << index.data().toString() + u" | " + index.data(BudgetModel::AmountRole).toString()
                        + (index.data(BudgetModel::OnlyMeRole).toBool() ? QStringLiteral(" | only me") : QString());
                QVERIFY(model.flags(index) & Qt::ItemIsSelectable);
                break;
            case Kind::Footer:
                rows << QStringLiteral("footer");
                break;
            }
        }
        QCOMPARE(rows, QStringList({
                           QStringLiteral("summary"),
                           QStringLiteral("# Food | EUR 86.40"),
                           QStringLiteral("Dinner at Cervejaria | EUR 86.40"),
                           QStringLiteral("# Rideshare | EUR 69.00"),
                           QStringLiteral("Train tickets | EUR 72.00"),
                           QStringLiteral("Taxi | EUR -3.00"),
                           QStringLiteral("# Tours & Tickets | EUR 19.99"),
                           QStringLiteral("Museum | EUR 19.99 | only me"),
                           QStringLiteral("# Other | EUR 10.01"),
                           QStringLiteral("Expense | EUR 10.01"),
                           QStringLiteral("# Beach gear | EUR 12.50"),
                           QStringLiteral("Sunscreen | EUR 12.50"),
                           QStringLiteral("footer"),
                       }));
        // The argument is a position among the counted expenses: position 5 is the record with id
        // 7. Row numbers differ because of the headers, for example position 2, the museum, sits
        // in row 7.
        QCOMPARE(pickInt(model.expenseAt(model.rowOfExpense(5)), {"id"}), std::optional<qint64>(7));
        // Row 0 is the summary, which has no expense behind it, so a null Json comes back and
        // callers can test for that.
        QVERIFY(model.expenseAt(0).is_null());
        QVERIFY(!(model.flags(model.index(1)) & Qt::ItemIsSelectable));
    }
};

// Nothing here needs a window, so the tests run on a plain core application without a display.
QTEST_GUILESS_MAIN(BudgetFiguresTest)
#include "tst_budgetfigures.moc"
