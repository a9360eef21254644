/*
 * Flattens the grouped expense figures into one list of rows and serves them to a list view.
 * setFigures builds the rows, texts included, in one pass; the lookups and data() only read the
 * result. An expense row keeps its position in `counted`, which is how a pressed row leads back to
 * its record.
 */
#include "app/screens/budget/budgetmodel.h"

BudgetModel::BudgetModel(QObject *parent)
    : QAbstractListModel(parent)
{
    setFigures(BudgetFigures());
}

void BudgetModel::setFigures(BudgetFigures figures)
{
    // Rows refer into m_figures by position, so both are replaced inside one reset and a view
    // cannot pair old rows with new figures.
    beginResetModel();
    m_figures = std::move(figures);
    m_rows.clear();
    // The three extra places are for the summary, the footer and, when nothing is counted, the
    // empty card.
    m_rows.reserve(m_figures.counted.size() + m_figures.groups.size() + 3);
    m_rows.push_back({RowKind::Summary, {}, {}, {}, false, -1});
    if (m_figures.counted.empty())
        m_rows.push_back({RowKind::Empty, QStringLiteral("No expenses yet — add the first one!"), {}, {}, false, -1});
    for (const BudgetFigures::Group &group : m_figures.groups) {
        m_rows.push_back({RowKind::Header, group.category, {}, moneyText(group.cents, m_figures.currency), false, -1});
        for (int position : group.expenses) {
            const ExpenseRowText text = ExpenseRowText::of(m_figures.counted[std::size_t(position)]);
            m_rows.push_back({RowKind::Expense, text.title, text.subtitle, moneyText(text.cents, m_figures.currency),
                              text.onlyMe, position});
        }
    }
    m_rows.push_back({RowKind::Footer, {}, {}, {}, false, -1});
    endResetModel();
}

// A row outside the list, such as the -1 of an invalid index, reads as Footer, so callers that
// look for Expense need no range check of their own.
BudgetModel::RowKind BudgetModel::kindAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].kind : RowKind::Footer;
}

Json BudgetModel::expenseAt(int row) const
{
    if (kindAt(row) != RowKind::Expense)
        return Json();
    return m_figures.counted[std::size_t(m_rows[std::size_t(row)].expense)];
}

int BudgetModel::rowOfExpense(int counted) const
{
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (m_rows[std::size_t(row)].kind == RowKind::Expense && m_rows[std::size_t(row)].expense == counted)
            return row;
    }
    return -1;
}

int BudgetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BudgetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        // An expense is read out with its amount, for example "Lunch, USD 12.50".
        return row.kind == RowKind::Expense ? row.title + u", " + row.amount : row.title;
    case KindRole:
        return int(row.kind);
    case SubtitleRole:
        return row.subtitle;
    case AmountRole:
        return row.amount;
    case OnlyMeRole:
        return row.onlyMe;
    default:
        return QVariant();
    }
}

Qt::ItemFlags BudgetModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // Only expenses are pressed; the other rows are there to be read.
    return kindAt(index.row()) == RowKind::Expense ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}
