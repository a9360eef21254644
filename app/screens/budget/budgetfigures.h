#pragma once

#include "app/core/json.h"
#include "app/core/trip.h"

#include <QString>

#include <optional>
#include <vector>

// An amount for the budget screen: the currency code, a space and the cents as a decimal with
// exactly two places ("USD 12.50", "EUR -3.00").
QString moneyText(qint64 cents, const QString &currency);
// The decimal part of moneyText alone ("12.50"), as the expense editor shows a saved amount.
QString centsText(qint64 cents);

// What the budget screen shows, worked out from the trip's expenses in whole cents. Expenses
// left out of the total are left out of everything.
struct BudgetFigures
{
    struct PayerTotal
    {
        QString label;
        qint64 cents = 0;
    };
    struct Group
    {
        QString category;
        qint64 cents = 0;
        // Positions in `counted`, in list order.
        std::vector<int> expenses;
    };

    QString currency;
    std::vector<Json> counted;
    qint64 total = 0;
    std::optional<qint64> budgetCents;
    // Payers in the order they first appear.
    std::vector<PayerTotal> payers;
    qint64 participants = 0;
    // Only when more than one person shares the trip.
    std::optional<qint64> evenShare;
    // Categories in the order they first appear.
    std::vector<Group> groups;

    static BudgetFigures compute(const std::vector<Json> &expenses, const Trip &trip, int memberCount);
};

// The parts of one expense row.
struct ExpenseRowText
{
    QString title;
    QString subtitle;
    bool onlyMe = false;
    qint64 cents = 0;

    static ExpenseRowText of(const Json &expense);
};

// Whether the expense came from the shopping list (and is edited there).
bool isShoppingExpense(const Json &expense);
