/*
 * Turns expense records into the budget's sums and into the texts of an expense row.
 * BudgetFigures::compute() passes once over the expenses, leaves out the excluded ones and adds
 * each other one to the total, its payer and its category, then works out the even share. Amounts
 * stay whole cents throughout; only centsText() turns them into decimals.
 */
#include "app/screens/budget/budgetfigures.h"

#include "app/core/dates.h"

#include <QStringList>

#include <QHash>

namespace {

// An expense without an amount counts as 0: it still appears in its group and under its payer but
// adds nothing.
qint64 amountOf(const Json &expense)
{
    return pickInt(expense, {"amount_cents", "amountCents"}).value_or(0);
}

// Falls back from a name to the id, as in "Payer 7", and then to a dash. compute() sums by this
// label, so expenses with neither share one entry.
QString payerLabel(const Json &expense)
{
    if (const auto name = pickStr(expense, {"payer_name", "payerName", "payer"}))
        return *name;
    const auto id = pickInt(expense, {"payer_participant_id", "payerParticipantId"});
    return QStringLiteral("Payer ") + (id ? QString::number(*id) : QStringLiteral("—"));
}

// total / parts to the nearest whole cent, halves away from zero, in integers so that no
// amount loses precision.
qint64 roundedShare(qint64 total, qint64 parts)
{
    // Integer division drops the fraction and the remainder takes the total's sign, so parts must
    // be above zero. 200 over 3 gives 66 remainder 2; twice that is 4, not below 3, so 67. -5 over
    // 2 gives -2 remainder -1, and the tie goes to -3.
    const qint64 quotient = total / parts;
    const qint64 remainder = total % parts;
    const qint64 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twice < parts)
        return quotient;
    return remainder < 0 ? quotient - 1 : quotient + 1;
}

// The value under the first key present with a value other than null.
const Json *firstPresent(const Json &record, JsonKeys keys)
{
    // The pointer returned further down leads into the record itself and is good only as long as
    // the record is.
    if (!record.is_object())
        return nullptr;
    for (std::string_view key : keys) {
        const auto it = record.find(key);
        if (it != record.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

} // namespace

QString centsText(qint64 cents)
{
    // NOTE: unsigned so that the most negative amount still has a magnitude.
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    // -1205 splits into 12 and 5, and the added zero makes it "-12.05" instead of "-12.5".
    const quint64 fraction = magnitude % 100;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.'
        + (fraction < 10 ? QStringLiteral("0") : QString()) + QString::number(fraction);
}

QString moneyText(qint64 cents, const QString &currency)
{
    return currency + u' ' + centsText(cents);
}

// Payers and groups come out in the order they first appear; the hashes only remember each label's
// place in its vector.
BudgetFigures BudgetFigures::compute(const std::vector<Json> &expenses, const Trip &trip, int memberCount)
{
    BudgetFigures figures;
    figures.currency = trip.currency().value_or(QStringLiteral("USD"));
    figures.budgetCents = trip.budgetCents();

    QHash<QString, std::size_t> payerIndex;
    QHash<QString, std::size_t> groupIndex;
    for (const Json &expense : expenses) {
        if (pickBool(expense, {"exclude_from_total", "excludeFromTotal"}, false))
            continue;
        // An index into counted, not into the expenses passed in: if the second of three is
        // excluded, the third gets position 1.
        const int position = int(figures.counted.size());
        figures.counted.push_back(expense);
        const qint64 cents = amountOf(expense);
        figures.total += cents;

        const QString payer = payerLabel(expense);
        auto payerIt = payerIndex.constFind(payer);
        if (payerIt == payerIndex.constEnd()) {
            // The size before the push is the index of the new entry. An index stays right when
            // the vector grows, where a pointer would not.
            payerIt = payerIndex.insert(payer, figures.payers.size());
            figures.payers.push_back({payer, 0});
        }
        figures.payers[*payerIt].cents += cents;

        const QString category = pickStr(expense, {"category"}).value_or(QStringLiteral("Other"));
        auto groupIt = groupIndex.constFind(category);
        if (groupIt == groupIndex.constEnd()) {
            groupIt = groupIndex.insert(category, figures.groups.size());
            figures.groups.push_back({category, 0, {}});
        }
        Group &group = figures.groups[*groupIt];
        group.cents += cents;
        group.expenses.push_back(position);
    }

    figures.participants = trip.participants().value_or(memberCount);
    // With one participant or none the share keeps its initial value, and roundedShare() never
    // divides by zero.
    if (figures.participants > 1)
        figures.evenShare = roundedShare(figures.total, figures.participants);
    return figures;
}

ExpenseRowText ExpenseRowText::of(const Json &expense)
{
    ExpenseRowText row;
    row.title = pickStr(expense, {"name"}).value_or(QStringLiteral("Expense"));
    row.cents = amountOf(expense);
    // A missing override compares unequal, so the flag is then false.
    row.onlyMe = pickStr(expense, {"share_override", "shareOverride"}) == QStringLiteral("dont_share");

    QStringList parts;
    if (isShoppingExpense(expense))
        parts << QStringLiteral("From Shopping — edit it in the Shopping tab");
    if (expense.is_object() && expense.contains("documents") && !asMapList(expense["documents"]).empty())
        parts << QStringLiteral("Receipt attached");
    if (const Json *date = firstPresent(expense, {"expense_date", "expenseDate"}))
        parts << fmtDate(parseDate(*date));
    // An expense that doesn't say counts as split.
    parts << (pickBool(expense, {"split"}, true) ? QStringLiteral("Split") : QStringLiteral("Not split"));
    row.subtitle = parts.join(QStringLiteral(" • "));
    return row;
}

bool isShoppingExpense(const Json &expense)
{
    return pickInt(expense, {"shopping_item_id", "shoppingItemId"}).has_value();
}
