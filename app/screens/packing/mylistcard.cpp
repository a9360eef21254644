#include "app/screens/packing/mylistcard.h"

#include "app/core/apiclient.h"
#include "app/screens/common/messages.h"
#include "app/screens/inventory/masteritemsheet.h"
#include "app/screens/packing/packingitemrow.h"
#include "app/screens/packing/packinglists.h"
#include "app/screens/shared/plainlabel.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chip.h"
#include "platform/ui/iconmark.h"
#include "platform/ui/icons.h"
#include "platform/ui/longlist.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringBuilder>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr QRgb kTeal = 0xFF14B8A6;

} // namespace

MyListCard::MyListCard(TripContext ctx, Json entry, ReloadCallback reload, QWidget *parent)
    : ui::Card(parent)
    , m_ctx(std::move(ctx))
    , m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("myListCard"));
    takeItems(packing::itemsOf(entry));
    m_entry = std::move(entry);
    m_listId = pickInt(packing::listRecordOf(m_entry), {"id"}).value_or(0);

    // Every part is made in its place, in the order it stands (which is also the Tab order):
    // made outside the card and then moved in, each would be styled twice.
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new ui::IconMark(QStringLiteral("checklist"), 24, QColor::fromRgba(kTeal), header));
    // The title, the group headings and the rows' lines take their colours and fonts from the
    // theme, by their names.
    m_title = plainLabel(QString(), QStringLiteral("listTitle"), nullptr, header);
    headerRow->addWidget(m_title, 1);
    m_count = new ui::Chip(QString(), QString(), header);
    m_count->setObjectName(QStringLiteral("packedChip"));
    headerRow->addWidget(m_count);
    addWidget(header);

    m_share = new ui::SwitchRow(QStringLiteral("Share this list with the trip"),
                                QStringLiteral("Off by default \u2014 inventory is private unless you opt in. When on, "
                                               "members see it as your separate list."),
                                this);
    m_share->setObjectName(QStringLiteral("shareSwitch"));
    m_share->switchButton()->setControlled(true);
    connect(m_share->switchButton(), &ui::Switch::changeRequested, this, [this](bool wanted) { setShared(wanted); });
    addWidget(m_share);

    // The rows stand as they would in a plain column of group headings and lists: the heading
    // carries the gap below it, each group but the first the gap above it.
    const int gap = std::max(0, style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    m_model = new ui::RecordListModel(this);
    m_list = new ui::LongList(this);
    m_list->setObjectName(QStringLiteral("groupRows"));
    m_list->setFitsContent(true);
    m_list->setPadding(0);
    m_list->setSpacing(0);
    m_list->setSectionSpacing(gap);
    m_list->setDragEnabled(true);
    m_list->setHeadingFactory([this](const QString &group) { return groupHeading(group); });
    m_list->setRowFactory([this](const QModelIndex &index) -> QWidget * {
        const PackingItem *item = itemById(index.data(ui::RecordListModel::KeyRole).toLongLong());
        return item ? itemRow(*item) : nullptr;
    });
    m_list->setRowKind([this](const QModelIndex &index) {
        const PackingItem *item = itemById(index.data(ui::RecordListModel::KeyRole).toLongLong());
        return item ? QVariant(PackingItemRow::kindOf(*item)) : QVariant();
    });
    // The list hands over only rows of the item's kind, so rows with its lines.
    m_list->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        static_cast<PackingItemRow *>(row)->bind(*itemById(index.data(ui::RecordListModel::KeyRole).toLongLong()));
        return true;
    });
    QPointer<MyListCard> self(this);
    connect(m_model, &QAbstractItemModel::rowsMoved, this,
            [self](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                if (!self)
                    return;
                // Rows move only inside their group: positions in the group count from its first row.
                const QString group = self->m_model->index(start, 0).data(ui::RecordListModel::SectionRole).toString();
                int first = 0;
                while (first < self->m_model->rowCount() &&
                       self->m_model->index(first, 0).data(ui::RecordListModel::SectionRole).toString() != group)
                    ++first;
                const int from = start - first;
                const int to = (row > start ? row - 1 : row) - first;
                self->reorderInGroup(group, from, to);
            });
    addWidget(m_list);

    column()->addSpacing(8);
    auto *add = ui::outlinedButton(QStringLiteral("Add item"), QStringLiteral("add"), this);
    add->setObjectName(QStringLiteral("addItemButton"));
    connect(add, &QPushButton::clicked, this, [this] {
        showPackingItemSheet(this, m_ctx, m_listId, m_reload);
    });
    addWidget(add);
    column()->addSpacing(8);
    auto *import = ui::outlinedButton(QStringLiteral("Add from Master Inventory"), QStringLiteral("inventory_2"), this);
    import->setObjectName(QStringLiteral("addFromMasterButton"));
    connect(import, &QPushButton::clicked, this, [this] {
        showMasterImportSheet(this, m_listId, m_reload, m_ctx.session());
    });
    addWidget(import);
    // The list grows and shrinks as rows scrolled into view are measured. Until the page has laid
    // the card out again the card keeps its old height: any room over goes below the buttons, so
    // the list does not jump down the page for that moment and make rows for the wrong place.
    column()->addStretch();

    rebuild();
}

void MyListCard::showEvent(QShowEvent *event)
{
    ui::Card::showEvent(event);
    // The list takes its rows once the card is shown in its place: made before, they would be
    // made and measured at a width the card does not have yet, and measured again.
    if (!m_list->model())
        m_list->setModel(m_model);
}

void MyListCard::setEntry(Json entry)
{
    // The reply's records are taken whole: a row shows what the server holds, never an older copy
    // that merely looks the same.
    takeItems(packing::itemsOf(entry));
    m_entry = std::move(entry);
    rebuild();
}

void MyListCard::takeItems(std::vector<PackingItem> items)
{
    m_revisions.update(m_items, items);
    m_items = std::move(items);
    m_itemIndex.clear();
    m_itemIndex.reserve(qsizetype(m_items.size()));
    for (size_t k = 0; k < m_items.size(); ++k) {
        const qint64 id = m_items[k].id();
        if (!m_itemIndex.contains(id))
            m_itemIndex.insert(id, qsizetype(k));
    }
}

void MyListCard::rebuild()
{
    const Json list = packing::listRecordOf(m_entry);
    m_title->setText(packing::ownListName(list));
    m_count->setText(QStringLiteral("%1/%2 packed").arg(packing::packedCount(m_items)).arg(m_items.size()));
    m_share->setChecked(pickBool(list, {"shared_to_trip", "sharedToTrip"}));

    // Groups in the order they first appear, each holding its items in list order.
    QStringList order;
    QHash<QString, QList<ui::RecordListModel::Row>> groups;
    for (const PackingItem &item : m_items) {
        const QString group = packing::groupOf(item);
        if (!groups.contains(group))
            order.append(group);
        groups[group].append({item.id(), group, QByteArray::number(m_revisions.of(item.id()))});
    }
    QList<ui::RecordListModel::Row> rows;
    rows.reserve(qsizetype(m_items.size()));
    for (const QString &group : std::as_const(order))
        rows.append(groups.value(group));
    m_model->setRows(std::move(rows));
}

QWidget *MyListCard::groupHeading(const QString &group) const
{
    // The heading carries the gap below it as a margin of its own. Made on its own, as the rows
    // are (see itemRow).
    QLabel *label = plainLabel(group, QStringLiteral("groupHeading"), nullptr, nullptr);
    label->setContentsMargins(0, 0, 0, std::max(0, style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing)));
    return label;
}

const PackingItem *MyListCard::itemById(qint64 id) const
{
    const auto it = m_itemIndex.constFind(id);
    return it == m_itemIndex.cend() ? nullptr : &m_items[size_t(it.value())];
}

QWidget *MyListCard::itemRow(const PackingItem &item)
{
    ApiClient *api = &m_ctx.api();
    // Made on its own and taken into the list before it is styled. Made under the list, each of its
    // widgets would have its style rules worked out while being made (for its layout margins)
    // against every widget of the page above it, and again when styled; on its own, against the
    // row alone. Moving a row that is not styled yet styles nothing.
    auto *row = new PackingItemRow(
        item,
        [api](qint64 id) -> PhotoThumb::Fetch {
            return [api, id]() { return api->getBytes(QStringLiteral("/packing/items/%1/photo").arg(id)); };
        },
        nullptr);
    // Each press acts on the item the row shows when pressed, not the one it was made for.
    connect(row, &PackingItemRow::packedClicked, this, [this, row](bool wanted) {
        put(row, row->item().id(), Json{{"packed", wanted}});
    });
    connect(row, &PackingItemRow::detailsClicked, this, [this, row] {
        showPackingItemSheet(this, m_ctx, std::nullopt, m_reload, row->item());
    });
    connect(row, &PackingItemRow::privacyClicked, this, [this, row] {
        const PackingItem &shown = row->item();
        if (shown.isPrivate())
            put(row, shown.id(), Json{{"is_private", false}});
        else
            togglePrivate(QPointer<QWidget>(row), shown);
    });
    connect(row, &PackingItemRow::quantityStepped, this, [this, row](int delta) {
        put(row, row->item().id(), Json{{"quantity", row->item().quantity() + delta}});
    });
    return row;
}

void MyListCard::put(QWidget *row, qint64 itemId, Json partial)
{
    putNow(QPointer<QWidget>(row), itemId, std::move(partial));
}

QCoro::Task<> MyListCard::putNow(QPointer<QWidget> row, qint64 itemId, Json partial)
{
    const ReloadCallback reload = m_reload;
    try {
        co_await m_ctx.api().updatePackingItem(itemId, partial);
    } catch (const std::exception &failure) {
        if (row && ui::Navigator::isMounted(row))
            showError(row, failure);
        co_return;
    }
    if (reload)
        co_await reload();
}

QCoro::Task<> MyListCard::togglePrivate(QPointer<QWidget> row, PackingItem item)
{
    const TripContext ctx = m_ctx;
    QPointer<MyListCard> self(this);
    const std::optional<QList<qint64>> viewers = co_await showPackingPrivateShareSheet(this, ctx, item);
    if (!viewers || !self || !row || !ui::Navigator::isMounted(row))
        co_return;
    Json ids = Json::array();
    for (qint64 id : *viewers)
        ids.push_back(id);
    Json body = Json::object();
    body["is_private"] = true;
    body["viewer_user_ids"] = ids;
    co_await self->putNow(row, item.id(), std::move(body));
}

QCoro::Task<> MyListCard::setShared(bool shared)
{
    QPointer<MyListCard> self(this);
    const ReloadCallback reload = m_reload;
    ApiClient &api = m_ctx.api();
    try {
        co_await api.setPackingListSharing(m_listId, shared);
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
        co_return;
    }
    if (reload)
        co_await reload();
}

QCoro::Task<> MyListCard::reorderInGroup(const QString &group, int from, int to)
{
    std::vector<PackingItem> members;
    for (const PackingItem &item : m_items) {
        if (packing::groupOf(item) == group)
            members.push_back(item);
    }
    takeItems(packing::reorderedInGroup(m_items, std::move(members), from, to));
    rebuild();

    QPointer<MyListCard> self(this);
    const ReloadCallback reload = m_reload;
    ApiClient &api = m_ctx.api();
    const std::vector<PackingItem> items = m_items;
    try {
        for (size_t k = 0; k < items.size(); ++k) {
            const auto order = packing::sortOrderOf(items[k]);
            if (order && *order == qint64(k))
                continue;
            Json body = Json::object();
            body["sort_order"] = qint64(k);
            const QString path = QStringLiteral("/packing/items/%1").arg(items[k].id());
            co_await api.put(path, std::move(body));
        }
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
    }
    if (reload)
        co_await reload();
}
