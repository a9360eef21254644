/*
 * Shows the trip's shopping items as a list of reusable cards and sends the changes made to them.
 * rebuild sorts the context's items into m_shown and gives the model one row for each, and the
 * list's callbacks then find a row's item in m_shown by its index, so the two must stay in step. A
 * card's buttons start coroutines that pack a request and pass it to send, which reloads the trip
 * on success. The reload comes back to rebuild through graphReplaced, or through refresh when the
 * generation has not moved. Coroutines may outlive the screen, so they check a QPointer after
 * waiting.
 */
#include "app/screens/shopping/shoppingscreen.h"

#include "app/core/apiclient.h"
#include "app/core/appuser.h"
#include "app/core/money.h"
#include "app/core/numbertext.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/shopping/shoppingcard.h"
#include "app/screens/shopping/shoppingrecords.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "platform/ui/buttons.h"
#include "platform/ui/card.h"
#include "platform/ui/chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/longlist.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/textfield.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStringBuilder>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

using namespace shopping;

namespace {

Q_LOGGING_CATEGORY(lcShopping, "roamwell.shopping")

constexpr int kMaxContentWidth = 720;
// Room under the last card so that the floating button never covers it.
constexpr int kFloatingButtonClearance = 80;
// Serves both as the section of the picked-up rows and, through the heading factory, as the text
// of their heading.
const QString kPickedUpSection = QStringLiteral("Picked up");

QLabel *sheetTitle(const QString &text)
{
    auto *title = plainLabel(text, QStringLiteral("sheetTitle"));
    // NOTE: the theme's style sheet sets label fonts, so sizes go through a style sheet too.
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    return title;
}

// Made without a parent. Callers add their fields and button through body->layout(), then hand the
// whole body to the modal.
QWidget *sheetBody(QWidget *title)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(title);
    return body;
}

// Appends below what the body already holds, so the order of calls is the order on the sheet. The
// field is returned so that the caller can read its text once the sheet closes.
ui::TextField *sheetField(QWidget *body, const QString &label, const QString &objectName, const QString &text)
{
    auto *field = new ui::TextField(label);
    field->setObjectName(objectName);
    field->setText(text);
    body->layout()->addWidget(field);
    return field;
}

} // namespace

// The list and its model must exist before the rebuild at the end, which fills both. The clock is
// a function rather than a stored date, so a screen left open past midnight still offers the
// current day.
ShoppingScreen::ShoppingScreen(TripContext ctx, QWidget *parent)
    : ui::Page(parent)
    , m_ctx(std::move(ctx))
    , m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("shoppingScreen"));
    setTitle(QStringLiteral("Shopping"));
    setTitleBottom(tripHomeBarBottom());

    auto *fab = new QPushButton(ui::icon(QStringLiteral("add")), QStringLiteral("Add item"));
    fab->setObjectName(QStringLiteral("addItemButton"));
    connect(fab, &QPushButton::clicked, this, [this] { showItemSheet(std::nullopt); });
    setFloatingButton(fab);

    m_model = new ui::RecordListModel(this);
    m_list = new ui::LongList;
    m_list->setObjectName(QStringLiteral("shoppingList"));
    m_list->setMaximumContentWidth(kMaxContentWidth);
    // The spacing after the last card and the room for the button, as in a plain column.
    m_list->setFooterSpace(12 + kFloatingButtonClearance);
    m_list->setRowFactory([this](const QModelIndex &index) -> QWidget * {
        // The row is checked against m_shown because the index comes from the model, which is a
        // separate list. A row beyond the items gets no card.
        return size_t(index.row()) < m_shown.size() ? card(m_shown[size_t(index.row())]) : nullptr;
    });
    // A card shows another item of its shape, unless it is busy with a receipt of its own.
    m_list->setRowKind([this](const QModelIndex &index) {
        return size_t(index.row()) < m_shown.size()
                   ? QVariant::fromValue(ShoppingCard::shapeOf(m_shown[size_t(index.row())], m_ctx))
                   : QVariant();
    });
    m_list->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        // The cast holds because the row factory above makes nothing but ShoppingCards.
        auto *card = static_cast<ShoppingCard *>(row);
        if (card->isBusy())
            return false;
        card->setItem(m_shown[size_t(index.row())]);
        return true;
    });
    m_list->setHeadingFactory([](const QString &section) -> QWidget * {
        // The heading keeps the spacing of a column item from the first card under it.
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 12);
        auto *heading = plainLabel(section, QStringLiteral("pickedUpHeading"));
        column->addWidget(heading);
        return box;
    });
    m_list->setModel(m_model);
    setBody(m_list);

    setRefreshHandler([this] { return refresh(); });
    // The context may have no source. The screen is then still filled by the rebuild below, but no
    // signal redraws it later.
    if (auto *source = m_ctx.source())
        connect(source, &TripGraphSource::graphReplaced, this, [this] { rebuild(); });
    rebuild();
}

// Runs at construction and after reloads, and works from the context's current items alone. The
// header is made anew each time, because the empty-list card inside it comes and goes with the
// items.
void ShoppingScreen::rebuild()
{
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(mutedLabel(QStringLiteral(
                                     "Things to get ready for this trip \u2014 shared with the whole group. Anyone can add an "
                                     "item, and anyone can pick one up. Picking up with a cost copies it into the Budget under "
                                     "whoever picked it up."),
                                 QStringLiteral("introText")));

    const std::vector<Json> items = m_ctx.shopping();
    // The card for an empty list sits in the header, so the model's rows stand for items and
    // nothing else.
    if (items.empty()) {
        auto *empty = new ui::Card;
        empty->setObjectName(QStringLiteral("emptyCard"));
        empty->addWidget(plainLabel(QStringLiteral("Nothing on the list yet. Tap Add item to start the get-ready list."),
                                    QStringLiteral("emptyText")));
        column->addWidget(empty);
    }
    m_list->setHeader(header);

    // To pick up first, then those picked up under their heading; each row made again whenever
    // its record changed.
    std::vector<Json> shown;
    QList<ui::RecordListModel::Row> rows;
    // Two passes over the same items keep their given order within each group: A picked, B open, C
    // picked, D open comes out as B, D, A, C.
    for (const bool picked : {false, true}) {
        for (const Json &item : items) {
            if (isPickedUp(item) != picked)
                continue;
            // An item without an id gets a negative key from its place in the list: -1 at place 0,
            // -3 at place 2. The extra 1 keeps the first one off 0, and as shown grows with each
            // row, no two of these keys are equal.
            const qint64 key = pickInt(item, {"id"}).value_or(-qint64(shown.size()) - 1);
            rows.append({key, picked ? kPickedUpSection : QString(), QByteArray::fromStdString(item.dump())});
            shown.push_back(item);
        }
    }
    // Replaced before the model's rows, because the list's callbacks look items up in m_shown by
    // row. The other way round, a callback run by setRows would read the old items.
    m_shown = std::move(shown);
    m_model->setRows(std::move(rows));
}

// Each action works on the item the card passes in, not on the one given here, since the card may
// be showing another item by the time it is pressed. The tasks returned by the actions are
// dropped: a QCoro task starts at once and runs on without its handle.
QWidget *ShoppingScreen::card(const Json &item)
{
    ShoppingCard::Actions actions;
    actions.pickUp = [this](const Json &shown) { showPickupSheet(shown); };
    actions.unpick = [this](const Json &shown) { unpick(shown); };
    actions.edit = [this](const Json &shown) { showItemSheet(shown); };
    actions.toggleSharing = [this](const Json &shown) { toggleSharing(shown); };
    actions.remove = [this](const Json &shown) { deleteItem(shown); };
    // Made inside the list, so that the filled card is not moved and styled again whole.
    auto *card = new ShoppingCard(ShoppingCard::shapeOf(item, m_ctx), m_ctx, std::move(actions), m_list->widget());
    card->setItem(item);
    return card;
}

QCoro::Task<> ShoppingScreen::refresh()
{
    QPointer<ShoppingScreen> self(this);
    // Copied into the coroutine's frame, since m_ctx goes away with the screen if that is closed
    // during the reload.
    const TripContext ctx = m_ctx;
    // Taken before the wait, so that the comparison afterwards tells whether this reload brought a
    // new graph.
    const quint64 before = ctx.generation();
    co_await ctx.reload();
    // A completed load redraws through graphReplaced; redraw here only when none came.
    if (self && ui::Navigator::isMounted(self) && ctx.generation() == before)
        rebuild();
}

// The request is taken by value so that it stays in this coroutine's frame until it finishes;
// whatever its lambda captured is then still there after each wait. An exception thrown by the
// request comes out at the co_await and ends here, with no reload.
QCoro::Task<> ShoppingScreen::send(std::function<QCoro::Task<>()> request)
{
    QPointer<ShoppingScreen> self(this);
    try {
        co_await request();
    } catch (const std::exception &failure) {
        qCDebug(lcShopping) << "shopping request failed";
        if (self && ui::Navigator::isMounted(self))
            showError(self, failure);
        co_return;
    }
    // The screen may have been closed while the request ran, and refresh reads its members, so it
    // is called on a live screen only.
    if (self)
        co_await refresh();
}

// Sends the opposite of the item's present state: "share" for a private item, "dont_share" for
// anything else, including an item with no override at all.
QCoro::Task<> ShoppingScreen::toggleSharing(Json item)
{
    Json body = Json::object();
    body["share_override"] = isPrivate(item) ? "share" : "dont_share";
    // The context and the id are copied into the request, here and in the actions below, so that
    // it needs nothing from the screen while it runs.
    const TripContext ctx = m_ctx;
    const qint64 id = idOf(item);
    auto request = [ctx, id, body]() { return ctx.api().updateShoppingItem(ctx.tripId(), id, body); };
    co_await send(request);
}

QCoro::Task<> ShoppingScreen::deleteItem(Json item)
{
    const TripContext ctx = m_ctx;
    const qint64 id = idOf(item);
    auto request = [ctx, id]() { return ctx.api().deleteShoppingItem(ctx.tripId(), id); };
    co_await send(request);
}

QCoro::Task<> ShoppingScreen::unpick(Json item)
{
    const TripContext ctx = m_ctx;
    const qint64 id = idOf(item);
    auto request = [ctx, id]() { return ctx.api().unpickShopping(ctx.tripId(), id); };
    co_await send(request);
}

// One sheet serves for adding and for editing: with an existing item its fields start filled and
// the save updates that id, without one they start blank with a quantity of 1 and the save creates
// an item. Closing the sheet any other way than by Save, or saving a blank name, sends nothing.
QCoro::Task<> ShoppingScreen::showItemSheet(std::optional<Json> existing)
{
    QPointer<ShoppingScreen> self(this);
    const Json empty = Json::object();
    // Lets the fields below be filled the same way in both cases. Both objects live in the
    // coroutine's frame, so the reference holds across the wait.
    const Json &item = existing ? *existing : empty;

    auto *body = sheetBody(sheetTitle(existing ? QStringLiteral("Edit item") : QStringLiteral("Add item")));
    auto *name = sheetField(body, QStringLiteral("What to get"), QStringLiteral("nameField"),
                            pickStr(item, {"name"}).value_or(QString()));
    auto *quantity = sheetField(body, QStringLiteral("Quantity"), QStringLiteral("quantityField"),
                                QString::number(pickInt(item, {"quantity"}).value_or(1)));
    quantity->setInputHints(Qt::ImhDigitsOnly);
    auto *category = sheetField(body, QStringLiteral("Category (optional)"), QStringLiteral("categoryField"),
                                pickStr(item, {"category"}).value_or(QString()));
    category->lineEdit()->setPlaceholderText(QStringLiteral("Food, Airfare, Ski Passes\u2026"));
    auto *note = sheetField(body, QStringLiteral("Note (optional)"), QStringLiteral("noteField"),
                            pickStr(item, {"note"}).value_or(QString()));
    auto *save = ui::filledButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("saveButton"));
    ui::Modal::markAsAction(save);
    body->layout()->addWidget(save);

    auto *modal = new ui::Modal(this, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("shoppingItemSheet"));
    modal->setContent(body);
    QPointer<ui::Modal> sheet(modal);
    // finish(true) is the answer the check after run() looks for. With the modal as context
    // object, the connection ends when the modal is destroyed.
    connect(save, &QPushButton::clicked, modal, [sheet] {
        if (sheet)
            sheet->finish(true);
    });

    // The fields are children of the sheet's body and may be destroyed with it while the coroutine
    // waits. They share that one parent and go together, so testing nameBox below speaks for all
    // four.
    QPointer<ui::TextField> nameBox(name), quantityBox(quantity), categoryBox(category), noteBox(note);
    const auto answer = co_await modal->run();
    // The type is tested before the value because QVariant turns other types into a bool too: a
    // number such as 5 would read as true.
    if (!answer || answer->userType() != QMetaType::Bool || !answer->toBool() || !self || !nameBox)
        co_return;
    const QString typedName = nameBox->text().trimmed();
    if (typedName.isEmpty())
        co_return;

    // All four entries are sent on an edit as well, so a category or note the user cleared goes
    // out as an empty string. A quantity that parseInteger rejects becomes 1.
    Json record = Json::object();
    record["name"] = typedName.toStdString();
    record["quantity"] = parseInteger(quantityBox->text().trimmed()).value_or(1);
    record["category"] = categoryBox->text().trimmed().toStdString();
    record["note"] = noteBox->text().trimmed().toStdString();

    const TripContext ctx = m_ctx;
    std::function<QCoro::Task<>()> request;
    if (existing) {
        const qint64 id = idOf(*existing);
        request = [ctx, id, record]() { return ctx.api().updateShoppingItem(ctx.tripId(), id, record); };
    } else {
        // Wrapped in a coroutine of its own so that both branches fit the one request type,
        // whatever createShoppingItem's task yields. Its captures live in the lambda object, which
        // send keeps until the request is done.
        request = [ctx, record]() -> QCoro::Task<> { co_await ctx.api().createShoppingItem(ctx.tripId(), record); };
    }
    co_await send(request);
}

// The item is taken by value because its id is read again after the sheet closes, when the card
// that passed it may be gone. The fields start from what the item already records, so the sheet
// can also correct an earlier pick-up.
QCoro::Task<> ShoppingScreen::showPickupSheet(Json item)
{
    QPointer<ShoppingScreen> self(this);

    QString who;
    // A name recorded on the item wins over the signed-in user's; with neither, the field starts
    // blank.
    if (const auto named = presentText(item, "picked_up_by_name"))
        who = *named;
    else if (const auto &user = m_ctx.session().user())
        who = user->displayName;
    QString cost;
    // An item with no amount leaves the field blank, while an amount of 0 shows as "0.00". The
    // text has no dollar sign because the field puts its own "$ " in front.
    if (const auto cents = pickInt(item, {"amount_cents"}))
        cost = centsText(*cents);
    const QString date = presentText(item, "picked_up_date").value_or(m_today().toString(QStringLiteral("yyyy-MM-dd")));

    QString itemName = pickStr(item, {"name"}).value_or(QString());
    if (itemName.isEmpty())
        itemName = QStringLiteral("item");
    auto *body = sheetBody(sheetTitle(QStringLiteral("Picked up: ") % itemName));
    body->layout()->addWidget(plainLabel(
        QStringLiteral("With a cost, this copies into the Budget as one expense under this name. Add the receipt on the "
                       "item when you save."),
        QStringLiteral("pickupHelp")));
    auto *whoField = sheetField(body, QStringLiteral("Who picked it up"), QStringLiteral("whoField"), who);
    auto *costField = sheetField(body, QStringLiteral("How much it cost ($)"), QStringLiteral("costField"), cost);
    costField->setPrefixText(QStringLiteral("$ "));
    costField->setInputHints(Qt::ImhFormattedNumbersOnly);
    auto *dateField = sheetField(body, QStringLiteral("Date (YYYY-MM-DD)"), QStringLiteral("dateField"), date);
    auto *save = ui::filledButton(QStringLiteral("Save pick-up"));
    save->setObjectName(QStringLiteral("savePickupButton"));
    ui::Modal::markAsAction(save);
    body->layout()->addWidget(save);

    auto *modal = new ui::Modal(this, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("pickupSheet"));
    modal->setContent(body);
    QPointer<ui::Modal> sheet(modal);
    connect(save, &QPushButton::clicked, modal, [sheet] {
        if (sheet)
            sheet->finish(true);
    });

    QPointer<ui::TextField> whoBox(whoField), costBox(costField), dateBox(dateField);
    const auto answer = co_await modal->run();
    // As in the item sheet: go on only after Save, with both the screen and the fields still
    // there.
    if (!answer || answer->userType() != QMetaType::Bool || !answer->toBool() || !self || !whoBox)
        co_return;

    const TypedAmount amount = readAmount(costBox->text());
    // An amount out of range stops the whole pick-up, so nothing is sent and the item stays as it
    // was.
    if (amount.outOfRange) {
        if (ui::Navigator::isMounted(self))
            showError(self, QStringLiteral("The cost is not a usable amount."));
        co_return;
    }
    Json pickup = Json::object();
    pickup["picked_up_by_name"] = whoBox->text().trimmed().toStdString();
    // When the text gives no amount the entry is left out, rather than sent as 0.
    if (amount.cents)
        pickup["amount_cents"] = *amount.cents;
    pickup["date"] = dateBox->text().trimmed().toStdString();

    const TripContext ctx = m_ctx;
    const qint64 id = idOf(item);
    auto request = [ctx, id, pickup]() { return ctx.api().pickupShopping(ctx.tripId(), id, pickup); };
    co_await send(request);
}

QWidget *createShoppingScreen(const TripContext &context)
{
    return new ShoppingScreen(context);
}
