#pragma once

#include "app/screens/budget/budgetfigures.h"

#include <QAbstractListModel>

#include <vector>

// The rows of the budget list: the summary, the empty-list card, then per category a header
// and its expenses, then free room for the floating button. Row texts are made once per
// reload, so scrolling through thousands of expenses only paints.
class BudgetModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class RowKind { Summary, Empty, Header, Expense, Footer };
    enum Role {
        KindRole = Qt::UserRole + 1, // RowKind as int
        SubtitleRole,                // expense rows
        AmountRole,                  // moneyText of the header's sum or the expense's amount
        OnlyMeRole,                  // expense rows: bool
    };

    explicit BudgetModel(QObject *parent = nullptr);

    void setFigures(BudgetFigures figures);
    const BudgetFigures &figures() const { return m_figures; }

    RowKind kindAt(int row) const;
    // The expense record of an expense row; null for other rows.
    Json expenseAt(int row) const;
    // The row of the n-th counted expense in list order (tests and keyboard use).
    int rowOfExpense(int counted) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        RowKind kind;
        QString title;
        QString subtitle;
        QString amount;
        bool onlyMe = false;
        int expense = -1;
    };

    BudgetFigures m_figures;
    std::vector<Row> m_rows;
};
