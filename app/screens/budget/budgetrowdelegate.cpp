/*
 * Draws the budget list's rows from the model's roles and tells the view how high each one is. The
 * row kind picks the branch in both sizeHint and paint: the empty card, headers and expenses have
 * fixed heights and painted text, while the summary and footer paint nothing. The summary's height
 * is asked of the widget the view holds for that index, so the widget has to be set before the
 * layout that is to make room for it.
 */
#include "app/screens/budget/budgetrowdelegate.h"

#include "app/screens/budget/budgetmodel.h"
#include "app/screens/common/onlymechip.h"
#include "app/theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace {

BudgetModel::RowKind kindOf(const QModelIndex &index)
{
    return BudgetModel::RowKind(index.data(BudgetModel::KindRole).toInt());
}

QFont sized(const QFont &base, int pixelSize, int weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Four pixels stay free above and below, so neighbouring cards are 8 apart. The further half pixel
// puts the one-pixel outline on pixel centres, which keeps it sharp under antialiasing. A 400 by
// 76 row at the origin gives a box at (16.5, 4.5), 367 wide and 67 high.
QRectF cardRect(const QRect &row)
{
    return QRectF(row.adjusted(BudgetRowDelegate::kSideMargin, 4, -BudgetRowDelegate::kSideMargin, -4))
        .adjusted(0.5, 0.5, -0.5, -0.5);
}

void paintCard(QPainter *painter, const QRectF &box, bool hovered, bool focused)
{
    QColor fill = QColor::fromRgba(theme::card);
    if (hovered)
        fill = fill.darker(102);
    painter->setPen(QPen(QColor::fromRgba(focused ? theme::primary : theme::border), 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(box, 16, 16);
}

} // namespace

BudgetRowDelegate::BudgetRowDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QSize BudgetRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = m_view->viewport()->width();
    switch (kindOf(index)) {
    case BudgetModel::RowKind::Summary:
        if (QWidget *summary = m_view->indexWidget(index)) {
            const int height = summary->hasHeightForWidth() ? summary->heightForWidth(width)
                                                            : summary->sizeHint().height();
            return QSize(width, height);
        }
        // With no widget set the row takes no height; a layout has to run again once there is one.
        return QSize(width, 0);
    case BudgetModel::RowKind::Empty:
        return QSize(width, kEmptyHeight);
    case BudgetModel::RowKind::Header:
        return QSize(width, kHeaderHeight);
    case BudgetModel::RowKind::Expense:
        return QSize(width, kExpenseHeight);
    case BudgetModel::RowKind::Footer:
        return QSize(width, kFooterHeight);
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

void BudgetRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints many rows with one painter, so the pen, brush, font and hints changed here
    // are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect inner = option.rect.adjusted(kSideMargin + 4, 0, -kSideMargin - 4, 0);
    switch (kindOf(index)) {
    case BudgetModel::RowKind::Summary:
    case BudgetModel::RowKind::Footer:
        break;
    case BudgetModel::RowKind::Empty: {
        paintCard(painter, cardRect(option.rect), false, false);
        painter->setPen(QColor::fromRgba(theme::ink));
        painter->setFont(sized(option.font, 15, QFont::Normal));
        painter->drawText(cardRect(option.rect).adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap,
                          index.data().toString());
        break;
    }
    case BudgetModel::RowKind::Header: {
        const QRect text = inner.adjusted(0, 12, 0, -4);
        painter->setFont(sized(option.font, 13, QFont::Normal));
        const QString amount = index.data(BudgetModel::AmountRole).toString();
        // Measured while the amount's own font is set. The title is elided to what remains after
        // the amount and a gap of 12: a text area 360 wide with an amount of 70 leaves 278, and
        // qMax stops the width from going below zero.
        const int amountWidth = painter->fontMetrics().horizontalAdvance(amount);
        painter->setPen(QColor::fromRgba(theme::muted));
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, amount);
        painter->setFont(sized(option.font, 15, QFont::Bold));
        painter->setPen(QColor::fromRgba(theme::ink));
        const QString title = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight,
                                                                qMax(0, text.width() - amountWidth - 12));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title);
        break;
    }
    case BudgetModel::RowKind::Expense:
        paintExpense(painter, option, index);
        break;
    }
    painter->restore();
}

void BudgetRowDelegate::paintExpense(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QRectF box = cardRect(option.rect);
    paintCard(painter, box, option.state & QStyle::State_MouseOver, option.state & QStyle::State_HasFocus);
    QRect content = box.toAlignedRect().adjusted(16, 10, -16, -10);

    // Right side first: the amount, and the "Only me" mark before it.
    painter->setFont(sized(option.font, 15, QFont::Bold));
    const QString amount = index.data(BudgetModel::AmountRole).toString();
    const int amountWidth = painter->fontMetrics().horizontalAdvance(amount);
    painter->setPen(QColor::fromRgba(theme::ink));
    painter->drawText(content, Qt::AlignRight | Qt::AlignVCenter, amount);
    // `right` is the edge still free for the two text lines. The amount and a gap of 12 come off
    // it first, then the chip, if there is one, with 8 more.
    int right = content.right() - amountWidth - 12;
    if (index.data(BudgetModel::OnlyMeRole).toBool()) {
        const QPixmap &chip = onlyMeChip();
        // On a dense screen the pixmap holds more pixels than the space it covers; the
        // device-independent size is the one that fits the painter's coordinates.
        const QSizeF size = chip.deviceIndependentSize();
        const QPointF at(right - size.width(), content.center().y() - size.height() / 2 + 1);
        painter->drawPixmap(at, chip);
        right -= int(size.width()) + 8;
    }
    content.setRight(right);

    // A 76-pixel row leaves 48 for content: the title rests on the bottom of the upper 24, and the
    // subtitle starts 2 below the middle with 22 to itself.
    const int half = content.height() / 2;
    painter->setFont(sized(option.font, 15, QFont::DemiBold));
    painter->setPen(QColor::fromRgba(theme::ink));
    painter->drawText(QRect(content.left(), content.top(), content.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, content.width()));
    painter->setFont(sized(option.font, 13, QFont::Normal));
    painter->setPen(QColor::fromRgba(theme::muted));
    painter->drawText(QRect(content.left(), content.top() + half + 2, content.width(), half - 2),
                      Qt::AlignLeft | Qt::AlignTop,
                      painter->fontMetrics().elidedText(index.data(BudgetModel::SubtitleRole).toString(),
                                                        Qt::ElideRight, content.width()));
}

const QPixmap &BudgetRowDelegate::onlyMeChip() const
{
    // Drawn by the shared chip once, then only copied while scrolling.
    if (m_chip.isNull()) {
        // The chip is never shown, so nothing has polished or sized it yet. Polishing comes first
        // because the style can change the size hint.
        OnlyMeChip chip;
        chip.ensurePolished();
        chip.resize(chip.sizeHint());
        m_chip = chip.grab();
    }
    return m_chip;
}
