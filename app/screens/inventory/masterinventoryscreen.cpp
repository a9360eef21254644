/*
 * Shows the master list, lets the user arrange, edit and remove its items, and copies items into a
 * packing list of the trip. Two independent requests start with the screen: load fills m_items and
 * loadTripLists fills m_targets, and each ends in rebuild, so they may finish in either order.
 * rebuild turns m_items, the mode and the revisions into model rows, and the list then asks rowFor
 * or showRow for the widgets. Changes of order are made locally first and saved afterwards, while
 * edits and removals go to the server and are followed by a fresh load. Methods that wait hold a
 * QPointer, since the page can close meanwhile.
 */
#include "app/screens/inventory/masterinventoryscreen.h"

#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/inventory/masteritemsheet.h"
#include "app/screens/inventory/masterrow.h"
#include "app/screens/packing/packinglists.h"
#include "app/screens/packing/photothumb.h"
#include "app/screens/shared/plainlabel.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/longlist.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/textlabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringBuilder>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Ink is the theme's colour of labels and muted that of its secondary text, so neither needs a
// style sheet of its own.
enum class Tone { Ink, Muted };

QLabel *toneLabel(const QString &text, Tone tone = Tone::Ink, QWidget *parent = nullptr)
{
    return plainLabel(text, {}, tone == Tone::Muted ? "secondary" : nullptr, parent);
}

} // namespace

// Both spellings of a key are offered, so records in either style give the same line. An item with
// the detail "Blue" and the storage place "Attic" gives "Blue", a bullet and "Stored: Attic"; an
// item with none of the four gives an empty string.
QString masterSubtitleOf(const PackingItem &item)
{
    const Json &raw = item.raw();
    QStringList parts;
    if (const auto detail = pickStr(raw, {"detail"}))
        parts.append(*detail);
    if (const auto stored = pickStr(raw, {"storage_location", "storageLocation"}))
        parts.append(QStringLiteral("Stored: ") % *stored);
    if (const auto serial = pickStr(raw, {"serial_number", "serialNumber"}))
        parts.append(QStringLiteral("Serial: ") % *serial);
    if (const auto loaned = pickStr(raw, {"loaned_to", "loanedTo"}))
        parts.append(QStringLiteral("Loaned to: ") % *loaned);
    return parts.join(QStringLiteral("  \u2022  "));
}

// The session is kept by pointer and must outlive the screen, while the trip context is owned. The
// widgets have to exist before updateChrome and the two loads at the end, because a QCoro task
// starts running at once, up to its first wait, and these methods use the widgets without checking
// them.
MasterInventoryScreen::MasterInventoryScreen(Session &session, TripContext ctx, QWidget *parent)
    : ui::Page(parent)
    , m_session(&session)
    , m_ctx(std::move(ctx))
{
    setObjectName(QStringLiteral("masterInventoryScreen"));
    setTitle(QStringLiteral("Master Inventory"));
    setTitleBottom(tripHomeBarBottom());

    auto *select = new QAction(ui::icon(QStringLiteral("checklist")), QStringLiteral("Add to this trip"), this);
    m_selectAction = addTitleAction(select);
    m_selectAction->setObjectName(QStringLiteral("master-select-mode"));
    m_selectAction->setToolTip(QStringLiteral("Add to this trip"));
    connect(select, &QAction::triggered, this, [this] { setSelectMode(true); });
    auto *cancel = new QAction(ui::icon(QStringLiteral("close")), QStringLiteral("Cancel"), this);
    m_cancelAction = addTitleAction(cancel);
    m_cancelAction->setObjectName(QStringLiteral("master-select-cancel"));
    m_cancelAction->setToolTip(QStringLiteral("Cancel"));
    connect(cancel, &QAction::triggered, this, [this] { setSelectMode(false); });

    m_fab = new QPushButton(ui::icon(QStringLiteral("add")), QStringLiteral("Add item"));
    m_fab->setObjectName(QStringLiteral("addMasterItemButton"));
    connect(m_fab, &QPushButton::clicked, this, [this] {
        QPointer<MasterInventoryScreen> self(this);
        // The sheet may finish after this screen has gone, so the reload goes through the guarded
        // pointer and then does nothing.
        showMasterItemSheet(this, *m_session, [self]() -> QCoro::Task<> {
            if (self)
                co_await self->load();
        });
    });
    setFloatingButton(m_fab);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    // Every part is made in its place in the page, so that none is moved, and told its style
    // changed, once made.
    setBody(body);
    m_model = new ui::RecordListModel(this);
    m_loader = new ui::LoadSwitch(nullptr, body);
    m_list = new ui::LongList(m_loader);
    m_list->setObjectName(QStringLiteral("masterList"));
    m_list->setMaximumContentWidth(720);
    m_list->setFooterSpace(96);
    // The rows below the view are made after the screen first shows, not before.
    m_list->setRowsAroundAfterFirstPaint(true);
    m_list->setRowFactory([this](const QModelIndex &index) { return rowFor(index.row()); });
    // A row that scrolled out shows an item scrolling in, when both are of one kind.
    m_list->setRowKind([this](const QModelIndex &index) {
        // A row of -1 becomes a huge number here, so the single comparison below rejects negative
        // positions as well as those past the end. That matters when m_items has been replaced but
        // the model still holds the earlier rows.
        const size_t position = size_t(index.row());
        return position < m_items.size()
                   ? QVariant::fromValue(MasterRow::kindOf(m_items[position], m_selectMode, !m_targets.isEmpty()))
                   : QVariant();
    });
    m_list->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        // The cast holds because rowFor, the list's only row factory, makes nothing but MasterRow
        // widgets.
        showRow(static_cast<MasterRow *>(row), index.row());
        return true;
    });
    m_list->setModel(m_model);
    m_list->setDragEnabled(true);
    connect(m_model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                // Qt reports the destination as it was before the row was taken out, so a move
                // downwards counts one too many. Dragging the first of three rows to the end
                // reports start 0 and row 3, which becomes position 2; dragging the last to the
                // top reports 2 and 0, and 0 stands.
                onDragged(start, row > start ? row - 1 : row);
            });
    m_loader->setContent(m_list);
    m_loader->setState(true, std::nullopt);
    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    bodyColumn->addWidget(m_loader, 1);

    m_bottomBar = new QWidget(body);
    m_bottomBar->setObjectName(QStringLiteral("masterBottomBar"));
    auto *bar = new QHBoxLayout(m_bottomBar);
    auto *barCancel = ui::textButton(QStringLiteral("Cancel"), m_bottomBar);
    barCancel->setObjectName(QStringLiteral("bottomCancelButton"));
    connect(barCancel, &QPushButton::clicked, this, [this] { setSelectMode(false); });
    bar->addWidget(barCancel);
    m_addSelected = ui::filledButton(QString(), m_bottomBar);
    m_addSelected->setObjectName(QStringLiteral("master-add-selected"));
    m_addSelected->setIcon(ui::icon(QStringLiteral("playlist_add")));
    connect(m_addSelected, &QPushButton::clicked, this, [this] { addSelected(); });
    bar->addWidget(m_addSelected, 1);
    bodyColumn->addWidget(m_bottomBar);

    // Nothing is known about the trip's lists yet, so this hides the select action until
    // loadTripLists has found one.
    updateChrome();
    load();
    loadTripLists();
}

QString MasterInventoryScreen::tripName() const
{
    return m_ctx.trip().name();
}

// Fetches the whole list again and replaces what is shown; it also runs after an edit, a removal
// and a failed save of the order. On failure m_items keeps its former content, but the loader
// shows the error in place of the rows.
QCoro::Task<> MasterInventoryScreen::load()
{
    QPointer<MasterInventoryScreen> self(this);
    ApiClient &api = m_session->api();
    try {
        Json reply = co_await api.masterItems();
        // The items are gathered apart from m_items, so one malformed element fails the load as a
        // whole and never leaves a half-filled list.
        std::vector<PackingItem> items;
        items.reserve(reply.size());
        // The reply is not kept: its records move into the items.
        for (Json &element : reply) {
            if (!element.is_object())
                throw MalformedReplyError(QStringLiteral("The master inventory came back in a form the app cannot read."));
            items.emplace_back(std::move(element));
        }
        // The page may have been closed or destroyed during the request, so no member may be
        // touched before this check. The failure path needs the same one.
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        takeItems(std::move(items));
        m_loading = false;
        m_error.reset();
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_loading = false;
        m_error = QString::fromUtf8(failure.what());
    }
    rebuild();
}

// Finds the lists the selection can be copied into. They only add features: until this succeeds
// with at least one list, the select action stays hidden and the rows are made for a screen
// without targets.
QCoro::Task<> MasterInventoryScreen::loadTripLists()
{
    QPointer<MasterInventoryScreen> self(this);
    ApiClient &api = m_ctx.api();
    QList<TargetList> targets;
    try {
        const Json reply = co_await api.packing(m_ctx.tripId());
        Json lists;
        if (reply.is_object()) {
            auto it = reply.find("my_lists");
            // The second spelling is tried when the first is missing and also when it is null; if
            // neither exists, lists stays null.
            if (it == reply.end() || it->is_null())
                it = reply.find("myLists");
            if (it != reply.end())
                lists = *it;
        }
        for (const Json &entry : asMapList(lists)) {
            const Json list = packing::listRecordOf(entry);
            const auto id = pickInt(list, {"id"});
            // An import is addressed by list id, so an entry without one cannot be a target.
            if (!id)
                continue;
            targets.append(TargetList{*id, packing::ownListName(list)});
        }
    } catch (const std::exception &) {
        // Without target lists the screen is a plain master-list editor.
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    m_targets = targets;
    // The rows are made again too, since having targets is part of their kind and of their
    // revision. If the items are still loading, rebuild stops early and the end of load picks the
    // targets up.
    updateChrome();
    rebuild();
}

// The selection is emptied on entering as well as on leaving, so ticks never carry over from one
// round to the next. Dragging is off while selecting, and the changed mode gives each row a new
// revision, which makes it again.
void MasterInventoryScreen::setSelectMode(bool on)
{
    m_selectMode = on;
    m_selection.clear();
    m_list->setDragEnabled(!on);
    updateChrome();
    rebuild();
}

// Hiding always goes through and marks the part as explicitly hidden, so a later show passes the
// test below even before the page is visible. The cancel action takes this path: hidden in the
// constructor, shown by select mode.
void MasterInventoryScreen::showPart(QWidget *part, bool shown)
{
    // While the page is being made, a part not hidden shows with it: shown (and so styled) now, it
    // would be styled all over again once the navigator takes the page into its window.
    if (shown && !isVisible() && !part->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    part->setVisible(shown);
}

// Brings the actions, floating button and bottom bar in line with the mode, the targets and the
// selection. Call it after changing any of these; it leaves the rows alone, so a tick costs no
// rebuild.
void MasterInventoryScreen::updateChrome()
{
    const bool inTrip = !m_targets.isEmpty();
    showPart(m_selectAction, !m_selectMode && inTrip);
    showPart(m_cancelAction, m_selectMode);
    showPart(m_fab, !m_selectMode);
    showPart(m_bottomBar, m_selectMode);
    if (m_selection.isEmpty())
        m_addSelected->setText(ui::literalText(QStringLiteral("Add selected to ") % tripName()));
    else
        m_addSelected->setText(ui::literalText(QStringLiteral("Add %1 selected to ").arg(m_selection.size()) % tripName()));
    m_addSelected->setEnabled(!m_selection.isEmpty());
}

// Passes the current state to the loader and the model. It can be called at any time: while
// loading or after an error only the loader changes, and the model keeps its former rows.
void MasterInventoryScreen::rebuild()
{
    m_loader->setState(m_loading, m_error);
    if (m_loading || m_error)
        return;
    // When the work is put off, the callback starts this method from the top, so it reads the
    // state of that moment and not of this one.
    if (waitUntilShown([this] { rebuild(); }))
        return;
    // The header depends on these two values alone and is replaced only when one changes.
    // m_introFor starts without a value, so the first pass makes it.
    const std::pair<bool, bool> intro(m_selectMode, m_items.empty());
    if (m_introFor != intro) {
        m_introFor = intro;
        m_list->setHeader(introFor(m_selectMode, m_items.empty()));
    }
    // A row shows its record, where it stands (its arrows) and the mode of the screen; any change
    // of these makes it again.
    const char mode = char(int(m_selectMode) | int(!m_targets.isEmpty()) << 1);
    QList<ui::RecordListModel::Row> rows;
    rows.reserve(qsizetype(m_items.size()));
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Bit 0 marks the first row and bit 1 the last: in a list of three the values are 1, 0 and
        // 2, and a sole item gets 3. A move therefore also renews rows that stop or start being at
        // an end.
        const char place = char(int(i == 0) | int(i + 1 == m_items.size()) << 1);
        QByteArray revision = QByteArray::number(m_revisions.of(m_items[i].id()));
        // The mode and place always take the last two bytes, so they cannot be confused with the
        // number before them, however long it grows. Revision 7 on the first of three rows, with
        // targets and outside select mode, is the digit 7 followed by the bytes 2 and 1.
        revision.append(mode).append(place);
        rows.append({m_items[i].id(), QString(), std::move(revision)});
    }
    m_model->setRows(std::move(rows));
}

void MasterInventoryScreen::takeItems(std::vector<PackingItem> items)
{
    // The revisions compare the old records with the new, so this must come before the move that
    // overwrites the old ones.
    m_revisions.update(m_items, items);
    m_items = std::move(items);
}

// The target is the position after the item has been taken out, which is what onDragged works out.
// With A, B, C, moving 0 to 2 erases A and inserts it at the end of B, C, giving B, C, A. Both
// positions must be valid; the callers check them.
void MasterInventoryScreen::moveItem(int from, int to)
{
    PackingItem moved = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(moved));
}

QWidget *MasterInventoryScreen::introFor(bool selectMode, bool empty) const
{
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *intro = toneLabel(
        selectMode ? QStringLiteral("Tick the items to add to ") % tripName() %
                         QStringLiteral(" \u2014 they are copied over in this order, packed unchecked.")
                   : QStringLiteral("Your master list builds itself: anything you add to a trip or kit lands here too. "
                                    "Drag items so things that travel together sit together, then pick a whole run of "
                                    "them into a new trip."),
        Tone::Muted, header);
    intro->setObjectName(QStringLiteral("masterIntro"));
    // Measured at the list's width alone, not at widths nothing shows.
    column->addItem(new ui::TextLabelItem(intro));
    if (empty) {
        auto *none = toneLabel(QStringLiteral("Nothing here yet \u2014 add an item, or add one on any trip and it shows up."),
                               Tone::Ink, header);
        none->setObjectName(QStringLiteral("masterEmpty"));
        none->setAlignment(Qt::AlignCenter);
        column->addItem(new ui::TextLabelItem(none));
    }
    return header;
}

// Dropping an item where it was saves nothing. Otherwise the rebuild is still needed although the
// model has moved its row, because the first and last places may have changed hands.
void MasterInventoryScreen::onDragged(int from, int to)
{
    const int count = int(m_items.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    moveItem(from, to);
    rebuild();
    persistOrder();
}

// Makes a row of the kind the item needs and connects it once; the list may later bind it to other
// items through showRow. The handlers therefore ask the row for its item when pressed and capture
// neither the item nor the position.
QWidget *MasterInventoryScreen::rowFor(int position)
{
    ApiClient *api = &m_session->api();
    // The photo loader captures the API client and not the screen, so a thumbnail's download does
    // not depend on the page.
    const auto photo = [api](qint64 id, QWidget *parent) {
        return new PhotoThumb([api, id]() { return api->downloadMasterPhoto(id); }, 6, parent);
    };
    const PackingItem &item = m_items[size_t(position)];
    auto *row = new MasterRow(MasterRow::kindOf(item, m_selectMode, !m_targets.isEmpty()), photo, m_list->widget());
    // Every press acts on the item the row shows at the time.
    connect(row, &MasterRow::ticked, this, [this, row](bool ticked) {
        if (ticked)
            m_selection.insert(row->item().id());
        else
            m_selection.remove(row->item().id());
        updateChrome();
    });
    connect(row, &MasterRow::addPressed, this, [this, row] { quickAdd(row->item()); });
    connect(row, &MasterRow::upPressed, this, [this, row] { move(row->item().id(), -1); });
    connect(row, &MasterRow::downPressed, this, [this, row] { move(row->item().id(), +1); });
    connect(row, &MasterRow::editPressed, this, [this, row] {
        QPointer<MasterInventoryScreen> self(this);
        showMasterItemSheet(this, *m_session, [self]() -> QCoro::Task<> {
            if (self)
                co_await self->load();
        }, row->item());
    });
    connect(row, &MasterRow::removePressed, this, [this, row] { remove(row->item()); });
    // A new row is filled the same way as a reused one, so both show the same things.
    showRow(row, position);
    return row;
}

void MasterInventoryScreen::showRow(MasterRow *row, int position)
{
    const PackingItem &item = m_items[size_t(position)];
    // The tick comes from m_selection, so a row that scrolls out and returns, or is reused for
    // another item, shows the right state.
    row->bind(item, position == 0, position == int(m_items.size()) - 1, m_selection.contains(item.id()));
}

QCoro::Task<> MasterInventoryScreen::onReorder(int from, int to)
{
    const int count = int(m_items.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        co_return;
    moveItem(from, to);
    rebuild();
    co_await persistOrder();
}

// Swaps the item with the neighbour that step points to. It works from the id because positions
// shift with each move or load; an unknown id, or a step past either end, changes nothing and
// saves nothing.
QCoro::Task<> MasterInventoryScreen::move(qint64 itemId, int step)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [itemId](const PackingItem &item) { return item.id() == itemId; });
    if (found == m_items.end())
        co_return;
    const auto position = found - m_items.begin();
    const auto target = position + step;
    if (target < 0 || target >= qsizetype(m_items.size()))
        co_return;
    std::swap(m_items[size_t(position)], m_items[size_t(target)]);
    // The rows are made again for the new order; the current row (outlined while the list has the
    // focus) stays with its item.
    const int current = m_list->currentRow();
    rebuild();
    // The current row was read before the rebuild. If the item at 2 moves up to 1, a current row
    // of 2 becomes 1 and one of 1 becomes 2; any other stays.
    if (current == int(position))
        m_list->setCurrentRow(int(target));
    else if (current == int(target))
        m_list->setCurrentRow(int(position));
    co_await persistOrder();
}

// Sends the ids of the whole list in their present order, not just the change. Success needs no
// reload, since the screen already shows that order.
QCoro::Task<> MasterInventoryScreen::persistOrder()
{
    QPointer<MasterInventoryScreen> self(this);
    QList<qint64> ids;
    for (const PackingItem &item : m_items)
        ids.append(item.id());
    try {
        co_await m_session->api().reorderMaster(ids);
        co_return;
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        showError(self, failure);
    }
    // Reached only after a failure: loading again replaces the unsaved order with the server's. It
    // stands outside the handler because C++ allows no co_await in a catch block.
    co_await self->load();
}

// The item is taken by value, because the row it came from may show another item, or be gone, by
// the time the dialog is answered.
QCoro::Task<> MasterInventoryScreen::remove(PackingItem item)
{
    QPointer<MasterInventoryScreen> self(this);
    auto *dialog = new ui::Modal(this, ui::Modal::Kind::Dialog);
    dialog->setObjectName(QStringLiteral("removeMasterDialog"));
    dialog->setTitle(QStringLiteral("Remove from master list?"));
    dialog->setContent(toneLabel(QStringLiteral("\u201C") % item.name() %
                                 QStringLiteral("\u201D leaves your master inventory. Copies already on trips stay right "
                                                "where they are.")));
    dialog->addDismissAction(QStringLiteral("Keep"))->setObjectName(QStringLiteral("keepButton"));
    dialog->addAction(QStringLiteral("Remove"), true, ui::Modal::ActionStyle::Filled)->setObjectName(QStringLiteral("removeButton"));
    const std::optional<QVariant> answer = co_await dialog->run();
    if (!answer || !self || !ui::Navigator::isMounted(self))
        co_return;
    try {
        co_await m_session->api().deleteMasterItem(item.id());
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
        co_return;
    }
    // The list is fetched again rather than trimmed here, so the rows follow what the server
    // holds.
    if (self && ui::Navigator::isMounted(self))
        co_await self->load();
}

// Gives nothing when there are no targets or the sheet is closed without a choice, and the sole
// target without asking when there is just one. The sheet appears only for two or more.
QCoro::Task<std::optional<MasterInventoryScreen::TargetList>> MasterInventoryScreen::pickTargetList()
{
    if (m_targets.isEmpty())
        co_return std::nullopt;
    if (m_targets.size() == 1)
        co_return m_targets.first();
    // The answer is an index, so it is resolved against this copy: m_targets may be replaced, or
    // the screen destroyed, while the sheet is open.
    const QList<TargetList> targets = m_targets;
    auto *sheet = new ui::Modal(this, ui::Modal::Kind::Sheet);
    sheet->setObjectName(QStringLiteral("targetListSheet"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *heading = toneLabel(QStringLiteral("Add to which list?"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    column->addWidget(heading);
    QPointer<ui::Modal> guard(sheet);
    for (int i = 0; i < targets.size(); ++i) {
        auto *row = new QPushButton(ui::icon(QStringLiteral("checklist")), targets[i].name);
        row->setObjectName(QStringLiteral("targetListRow"));
        row->setFlat(true);
        connect(row, &QPushButton::clicked, sheet, [guard, i] {
            if (guard)
                guard->finish(i);
        });
        column->addWidget(row);
    }
    sheet->setContent(content);
    const std::optional<QVariant> chosen = co_await sheet->run();
    if (!chosen)
        co_return std::nullopt;
    const int index = chosen->toInt();
    if (index < 0 || index >= targets.size())
        co_return std::nullopt;
    co_return targets[index];
}

// Copies one item straight to a list, leaving the selection and the page as they are.
QCoro::Task<> MasterInventoryScreen::quickAdd(PackingItem item)
{
    QPointer<MasterInventoryScreen> self(this);
    const std::optional<TargetList> target = co_await pickTargetList();
    if (!target || !self)
        co_return;
    // The name is read while the screen is known to exist, so the message after the request has it
    // ready.
    const QString tripName = self->tripName();
    QList<qint64> ids;
    ids.append(item.id());
    try {
        co_await m_session->api().importMaster(target->id, ids);
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
        co_return;
    }
    if (self && ui::Navigator::isMounted(self))
        showInfo(self, QStringLiteral("Added \u201C") % item.name() % QStringLiteral("\u201D to ") % tripName);
}

// Copies the ticked items, then closes the page with true. After a failure the page stays open
// with its selection, so the user can try again.
QCoro::Task<> MasterInventoryScreen::addSelected()
{
    QPointer<MasterInventoryScreen> self(this);
    const std::optional<TargetList> target = co_await pickTargetList();
    if (!target || !self)
        co_return;
    QList<qint64> ids;
    // Walking m_items instead of the selection gives the arranged order, which a QSet does not
    // keep. In the list A, B, C, ticking C and then A sends A, C. Ticked ids no longer in the list
    // drop out here.
    for (const PackingItem &item : m_items) {
        if (m_selection.contains(item.id()))
            ids.append(item.id());
    }
    if (ids.isEmpty())
        co_return;
    try {
        co_await m_session->api().importMaster(target->id, ids);
    } catch (const std::exception &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
        co_return;
    }
    if (self && ui::Navigator::isMounted(self)) {
        if (ui::Navigator *nav = ui::Navigator::of(self))
            nav->popPage(self, QVariant(true));
    }
}
