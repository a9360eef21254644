/*
 * Builds a shared item's row once and fills it through bind(), which the constructor and the
 * scrolling list both use. The mark is a layout item painted by the row itself, while the name and
 * detail line are labels. The row only displays; it changes nothing in the item.
 */
#include "app/screens/packing/shareditemrow.h"

#include "app/screens/packing/packinglists.h"
#include "app/screens/shared/plainlabel.h"
#include "platform/ui/iconmark.h"
#include "platform/ui/textlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringBuilder>
#include <QVBoxLayout>

namespace {

constexpr QRgb kTeal = 0xFF14B8A6;

QString markOf(bool packed)
{
    return packed ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank");
}

QString sharedItemLine(const PackingItem &item)
{
    const Json &raw = item.raw();
    QStringList parts;
    if (const auto detail = pickStr(raw, {"detail"}))
        parts.append(*detail);
    // A quantity of 1 goes unsaid; 3 gives "Qty 3".
    if (const auto quantity = pickInt(raw, {"quantity"}); quantity && *quantity != 1)
        parts.append(QStringLiteral("Qty ") % QString::number(*quantity));
    // Added even without a place, so the line is never empty: two unstored pieces with no other
    // details read "Qty 2 • Stored: —".
    parts.append(QStringLiteral("Stored: ") %
                 pickStr(raw, {"storage_location", "storageLocation"}).value_or(QStringLiteral("\u2014")));
    if (const auto serial = pickStr(raw, {"serial_number", "serialNumber"}))
        parts.append(QStringLiteral("Serial: ") % *serial);
    if (const auto loaned = pickStr(raw, {"loaned_to", "loanedTo"}))
        parts.append(QStringLiteral("Loaned to: ") % *loaned);
    return parts.join(QStringLiteral(" \u2022 "));
}

} // namespace

SharedItemRow::SharedItemRow(const PackingItem &item, QWidget *list) : QWidget(list)
{
    setObjectName(QStringLiteral("sharedItemRow"));
    auto *rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    // The packed mark is painted by the row, at the top of its place.
    m_mark = new ui::IconMarkItem(22, Qt::AlignTop);
    rowLayout->addItem(m_mark);
    auto *texts = new QVBoxLayout;
    const auto text = [this](const char *name) {
        // The row is passed as parent because a layout's addItem(), unlike addWidget(), does not
        // give a label one.
        return plainLabel({}, QLatin1String(name), nullptr, this);
    };
    // Placed by their heights for the column's width alone (see TextLabelItem).
    m_name = text("sharedItemName");
    texts->addItem(new ui::TextLabelItem(m_name));
    m_line = text("sharedItemLine");
    texts->addItem(new ui::TextLabelItem(m_line));
    rowLayout->addLayout(texts, 1);
    // Needs the mark and both labels, so it comes last.
    bind(item);
}

bool SharedItemRow::packedOf(const PackingItem &item)
{
    return pickBool(item.raw(), {"packed"});
}

void SharedItemRow::bind(const PackingItem &item)
{
    const bool packed = packedOf(item);
    m_mark->setIcon(markOf(packed), QColor::fromRgba(kTeal), devicePixelRatioF());
    // The mark is no widget, so the row has to ask for its own repaint.
    update();
    m_name->setText(item.name());
    // Costs no new styling when the row already showed an item with the same mark.
    packing::setPackedMark(m_name, packed);
    m_line->setText(sharedItemLine(item));
}

void SharedItemRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The layout has already placed the mark, which is one of its items.
    m_mark->paint(painter);
}
