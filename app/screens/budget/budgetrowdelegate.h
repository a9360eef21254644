#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Paints the rows of the budget list (category headers, expense cards, the empty card). The
// summary row holds a widget of its own; its height is that widget's.
class BudgetRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kSideMargin = 16;
    static constexpr int kExpenseHeight = 76;
    static constexpr int kHeaderHeight = 44;
    static constexpr int kEmptyHeight = 84;
    static constexpr int kFooterHeight = 96;

    explicit BudgetRowDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintExpense(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    const QPixmap &onlyMeChip() const;

    QAbstractItemView *m_view;
    mutable QPixmap m_chip;
};
