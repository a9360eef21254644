/*
 * Loads a trip's packing reply and lays it out as one column: cards for the member's own lists
 * first, then read-only cards for shared ones. load() stores the reply or the error, hands the
 * state to the load switch and, on success, lets rebuild() fill the column now or once the page is
 * shown. Own cards are kept by list id and given their new entry, while shared cards are made
 * afresh at each rebuild. The cards get a callback that runs load() again, and so does the way
 * back from the master inventory.
 */
#include "app/screens/packing/packingscreen.h"

#include "app/core/apiclient.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/inventory/masterinventoryscreen.h"
#include "app/screens/packing/mylistcard.h"
#include "app/screens/packing/packinglists.h"
#include "app/screens/packing/shareditemrow.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/trip/tilescreens.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/longlist.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/scrollcolumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStringBuilder>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr QRgb kPurple = 0xFF8B5CF6;


// Returns a reference, so nothing is copied: it points into the reply, and is good only while that
// lives, or at a static null value. The camel-case key is tried when the snake-case one is missing
// or null.
const Json &listsOf(const Json &reply, const char *snake, const char *camel)
{
    static const Json none;
    if (!reply.is_object())
        return none;
    auto it = reply.find(snake);
    if (it == reply.end() || it->is_null())
        it = reply.find(camel);
    return it == reply.end() ? none : *it;
}

// A read-only list another member shares: a tile, closed at first, that opens onto its items,
// each made only when the page shows it.
QWidget *sharedListCard(const Json &entry, QWidget *parent)
{
    const Json list = packing::listRecordOf(entry);
    // The row callbacks below each hold this pointer, so the items live as long as the list can
    // still ask for a row.
    auto items = std::make_shared<const std::vector<PackingItem>>(packing::itemsOf(entry));
    const QString owner = pickStr(entry, {"owner_display_name", "ownerDisplayName"})
                              .value_or(pickStr(list, {"owner_name"}).value_or(QStringLiteral("A member")));
    QString name = QStringLiteral("List");
    if (list.is_object()) {
        // A missing or null name keeps "List". A string is taken as it is, even when empty, and
        // another JSON type is turned into text.
        if (const auto it = list.find("name"); it != list.end() && !it->is_null())
            name = it->is_string() ? QString::fromStdString(it->get<std::string>()) : jsonText(*it).value_or(QString());
    }

    auto *card = new ui::Card(parent);
    card->setObjectName(QStringLiteral("sharedListCard"));
    auto *header = new QToolButton;
    header->setObjectName(QStringLiteral("sharedListHeader"));
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setIcon(ui::icon(QStringLiteral("inventory_2"), QColor::fromRgba(kPurple)));
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->setAutoRaise(true);
    const QString title = owner % QStringLiteral("'s Inventory");
    // A list named Camping with three of five items packed reads "Camping • 3/5 packed • view
    // only".
    const QString subtitle = name % QStringLiteral(" \u2022 ") %
                             QStringLiteral("%1/%2 packed").arg(packing::packedCount(*items)).arg(items->size()) %
                             QStringLiteral(" \u2022 view only");
    // Qt reads "&" in a button's text as a shortcut mark, and the names come from members. The
    // accessible name needs no such care and leaves the subtitle out.
    header->setText(ui::literalText(title % u'\n' % subtitle));
    header->setAccessibleName(title);
    card->addWidget(header);

    // Made in the card and closed before it has rows: moved in or hidden afterwards, every row it
    // made would be styled again.
    auto *body = new ui::LongList(card);
    body->hide();
    body->setObjectName(QStringLiteral("sharedListBody"));
    body->setFitsContent(true);
    body->setPadding(0);
    // The rows stand as far apart as in a plain column.
    body->setSpacing(std::max(0, body->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing)));
    auto *model = new ui::RecordListModel(body);
    QList<ui::RecordListModel::Row> rows;
    // The model carries only the ids. The callbacks find an item by its row number, so the rows
    // must stand in the same order as the items.
    for (const PackingItem &item : *items)
        rows.append({item.id(), QString(), {}});
    model->setRows(std::move(rows));
    // Rows are made on their own and taken into the list before they are styled (see MyListCard).
    body->setRowFactory([items](const QModelIndex &index) -> QWidget * {
        return size_t(index.row()) < items->size() ? new SharedItemRow((*items)[size_t(index.row())], nullptr) : nullptr;
    });
    // Working out the style rules of the crossed-out name again costs most of showing an item, so
    // a row shows items packed as its own was.
    body->setRowKind([items](const QModelIndex &index) {
        return size_t(index.row()) < items->size() ? QVariant(SharedItemRow::packedOf((*items)[size_t(index.row())]))
                                                   : QVariant();
    });
    body->setRowBinder([items](QWidget *row, const QModelIndex &index) {
        // The cast holds because the factory above makes no other kind of widget.
        static_cast<SharedItemRow *>(row)->bind((*items)[size_t(index.row())]);
        return true;
    });
    if (items->empty())
        body->setHeader(plainLabel(QStringLiteral("This list has no items yet."), {}));
    body->setModel(model);
    card->addWidget(body);
    // Room over while the card waits for the page's layout goes below the list (see MyListCard).
    card->column()->addStretch();
    // The header starts unchecked and the body hidden, so the two agree from the first click on.
    QObject::connect(header, &QToolButton::toggled, body, &QWidget::setVisible);
    return card;
}

} // namespace

PackingScreen::PackingScreen(TripContext ctx, QWidget *parent)
    : ui::Page(parent)
    , m_ctx(std::move(ctx))
{
    setObjectName(QStringLiteral("packingScreen"));
    setTitle(QStringLiteral("Packing & Inventory"));
    setTitleBottom(tripHomeBarBottom());
    auto *master = ui::textButton(QStringLiteral("Master Inventory"));
    master->setObjectName(QStringLiteral("masterInventoryButton"));
    master->setIcon(ui::icon(QStringLiteral("inventory_2")));
    connect(master, &QPushButton::clicked, this, [this] { openMasterInventory(); });
    addTitleWidget(master);

    m_column = new ui::ScrollColumn;
    m_column->setObjectName(QStringLiteral("packingList"));
    m_column->setMaximumContentWidth(720);
    m_loader = new ui::LoadSwitch(m_column);
    // Shows the loading state until the first answer; the error is empty.
    m_loader->setState(true, std::nullopt);
    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    setBody(m_loader);
    setRefreshHandler([this]() -> QCoro::Task<> { co_await load(); });
    // Comes last because a QCoro task starts running at once, and load() needs the loader and the
    // column.
    load();
}

QCoro::Task<> PackingScreen::load()
{
    // The screen can be deleted during the request, so members are touched after the wait only
    // once this pointer and the mounted check have passed.
    QPointer<PackingScreen> self(this);
    ApiClient &api = m_ctx.api();
    const qint64 tripId = m_ctx.tripId();
    try {
        Json reply = co_await api.packing(tripId);
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_reply = std::move(reply);
        // Nothing sets this back to true, so a later load runs without the loading state.
        m_loading = false;
        m_error.reset();
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_loading = false;
        // m_reply keeps the last good reply, and the column is not rebuilt after a failure.
        m_error = QString::fromUtf8(failure.what());
    }
    m_loader->setState(m_loading, m_error);
    if (m_error)
        co_return;
    // A false result means the rebuild was not put off, so it runs here.
    if (!waitUntilShown([this] { rebuild(); }))
        rebuild();
}

void PackingScreen::rebuild()
{
    // The reply's lists are read where they are and each list record copied once, into its card.
    static const Json noReply = Json::object();
    const Json &reply = m_reply ? *m_reply : noReply;
    // Not const, unlike the shared lists, because each entry is moved into its card below.
    std::vector<Json> mine = asMapList(listsOf(reply, "my_lists", "myLists"));
    const std::vector<Json> shared = asMapList(listsOf(reply, "shared_lists", "sharedLists"));

    // Take the kept cards out before clearing, so that clear() does not delete them.
    QVBoxLayout *column = m_column->column();
    for (const auto &card : std::as_const(m_cards)) {
        // The pointer is null when the card has been deleted in the meantime.
        if (card) {
            column->removeWidget(card);
        }
    }
    m_column->clear();

    if (mine.empty()) {
        auto *none = new ui::Card;
        none->setObjectName(QStringLiteral("noListCard"));
        none->addWidget(plainLabel(QStringLiteral("You have no packing list for this trip yet. Lists are created from the "
                                                  "packing templates on the server; once one exists it shows here."),
                                   {}));
        m_column->addWidget(none);
    }
    QHash<qint64, QPointer<MyListCard>> kept;
    // Holds a guarded pointer, as a card may call this when the screen is already gone; it then
    // does nothing.
    const ReloadCallback reload = [self = QPointer<PackingScreen>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->load();
    };
    for (Json &entry : mine) {
        // Read before the entry is moved away. A list without an id is filed under 0.
        const qint64 id = pickInt(packing::listRecordOf(entry), {"id"}).value_or(0);
        MyListCard *card = kept.contains(id) ? nullptr : m_cards.value(id).data();
        // An existing card takes the new data in place, which lets it keep its own state.
        if (card)
            card->setEntry(std::move(entry));
        else
            card = new MyListCard(m_ctx, std::move(entry), reload, column->parentWidget());
        kept.insert(id, card);
        m_column->addWidget(card);
        // A child made under a parent that is already visible stays hidden until it is shown.
        card->show();
    }
    // Old cards whose list is no longer in the reply go. They are deleted later, not here, since
    // the reload that led to this may have been started by such a card and its code may still be
    // running.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (it.value() && kept.value(it.key()) != it.value())
            it.value()->deleteLater();
    }
    m_cards = kept;

    m_column->addSpacing(8);
    for (const Json &entry : shared) {
        QWidget *card = sharedListCard(entry, column->parentWidget());
        m_column->addWidget(card);
        card->show();
    }
    if (shared.empty()) {
        // Muted by the theme's rule for its name.
        auto *none = plainLabel(QStringLiteral("No one else has shared their inventory for this trip."),
                                QStringLiteral("noSharedText"));
        m_column->addWidget(none);
    }
    m_column->addStretch();
}

QCoro::Task<> PackingScreen::openMasterInventory()
{
    QPointer<PackingScreen> self(this);
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    // The screen may be gone when this wait ends, hence the check before the lists are loaded
    // again.
    co_await nav->push(new MasterInventoryScreen(m_ctx.session(), m_ctx), QStringLiteral("masterInventory"));
    if (self && ui::Navigator::isMounted(self))
        co_await self->load();
}

QWidget *createPackingScreen(const TripContext &context)
{
    // Made without a parent, so the caller has to give it one or delete it.
    return new PackingScreen(context);
}
