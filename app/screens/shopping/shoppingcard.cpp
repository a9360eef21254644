/*
 * Shows one shopping item as a card with its menu, pick-up buttons and receipts. shapeOf() works
 * out which optional parts an item needs, the constructor builds those parts without any item
 * data, and setItem() fills them in, so a card can be filled again with another item of the same
 * shape. Buttons and menu entries hand the current m_item to the owner's actions. Receipts go
 * through an UploadBox whose handlers call the server and, after adding or removing a file, reload
 * the trip.
 */
#include "app/screens/shopping/shoppingcard.h"

#include "app/core/apiclient.h"
#include "app/screens/shared/opendocument.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/shared/sectionheading.h"
#include "app/screens/shared/uploadbox.h"
#include "app/screens/shopping/shoppingrecords.h"
#include "app/session.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "platform/ui/buttons.h"
#include "platform/ui/chip.h"
#include "platform/ui/icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStringBuilder>
#include <QToolButton>

using namespace shopping;

namespace {

// The colour of a picked-up item (its bag icon and the tint of its pick-up box).
constexpr QRgb kPickedColor = 0xFF14B8A6;
const QString kSeparator = QStringLiteral("  \u2022  ");

const engine::AppContext &platformOf(const TripContext &ctx)
{
    // NOTE: tests may run without a platform; the receipt box then offers nothing to pick from.
    static const engine::AppContext none;
    const engine::AppContext *platform = ctx.session().platform();
    return platform ? *platform : none;
}

// Gathers the parts of the detail line in display order, leaving out the absent ones. Both
// shapeOf() and setItem() use it, so the label exists exactly when there is text for it, as long
// as card and item agree in shape.
QStringList detailsOf(const Json &item, const TripContext &ctx)
{
    QStringList details;
    if (const auto category = presentText(item, "category"))
        details.append(*category);
    if (const auto note = presentText(item, "note"))
        details.append(*note);
    if (const auto addedBy = ctx.addedByLabel(item))
        details.append(*addedBy);
    return details;
}

} // namespace

// These three facts fix which widgets a card has. setItem() neither adds nor removes parts, so an
// item whose shape has changed needs a card built for the new shape.
ShoppingCard::Shape ShoppingCard::shapeOf(const Json &item, const TripContext &ctx)
{
    return Shape{isPickedUp(item), isPrivate(item), !detailsOf(item, ctx).isEmpty()};
}

// Labels that depend on the item stay empty here. setItem() must run before the user can act on
// the card, because the actions pass on m_item.
ShoppingCard::ShoppingCard(const Shape &shape, const TripContext &ctx, Actions actions, QWidget *parent)
    : ui::Card(parent)
    , m_ctx(ctx)
    , m_actions(std::move(actions))
{
    setObjectName(shape.picked ? QStringLiteral("pickedItemCard") : QStringLiteral("itemCard"));

    // Every part is made inside the card, so that the filled card's parts are not moved and
    // styled again one by one.
    // Header: status icon, title, "Only me" chip, menu.
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto *status = new QLabel(header);
    status->setObjectName(QStringLiteral("statusIcon"));
    status->setPixmap(ui::iconPixmap(QStringLiteral("shopping_bag"), 24,
                                     QColor::fromRgba(shape.picked ? kPickedColor : theme::primary), devicePixelRatioF()));
    headerRow->addWidget(status);
    m_title = plainLabel(QString(), QStringLiteral("itemTitle"), nullptr, header);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::ExtraBold);
    // A picked-up item has its title struck out. This is part of the shape, so setItem() does not
    // touch the font.
    titleFont.setStrikeOut(shape.picked);
    m_title->setFont(titleFont);
    headerRow->addWidget(m_title, 1);
    if (shape.onlyMe) {
        auto *chip = new ui::Chip(QStringLiteral("Only me"), QStringLiteral("lock"), header);
        chip->setObjectName(QStringLiteral("onlyMeChip"));
        chip->setIconSize(14);
        headerRow->addWidget(chip);
    }
    auto *menuButton = new QToolButton(header);
    menuButton->setObjectName(QStringLiteral("itemMenuButton"));
    menuButton->setIcon(ui::icon(QStringLiteral("more_vert")));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setAutoRaise(true);
    auto *menu = new QMenu(menuButton);
    menu->setObjectName(QStringLiteral("itemMenu"));
    QAction *edit = menu->addAction(QStringLiteral("Edit item"));
    edit->setObjectName(QStringLiteral("editItemAction"));
    // The item is read when the entry is chosen, not when the card is built, so the action gets
    // the item last given to setItem().
    connect(edit, &QAction::triggered, this, [this] { m_actions.edit(m_item); });
    // The text depends on whether the item is private, so setItem() sets it.
    m_share = menu->addAction(QString());
    m_share->setObjectName(QStringLiteral("shareAction"));
    connect(m_share, &QAction::triggered, this, [this] { m_actions.toggleSharing(m_item); });
    QAction *remove = menu->addAction(QStringLiteral("Delete item"));
    remove->setObjectName(QStringLiteral("deleteItemAction"));
    connect(remove, &QAction::triggered, this, [this] { m_actions.remove(m_item); });
    menuButton->setMenu(menu);
    headerRow->addWidget(menuButton);
    addWidget(header);

    // Without details no label is made, and setItem() tests the pointer before using it. The
    // pick-up box below works the same way.
    if (shape.details) {
        m_details = mutedLabel(QString(), QStringLiteral("detailLine"), this);
        addWidget(m_details);
    }

    if (shape.picked) {
        m_pickupBox = plainLabel(QString(), QStringLiteral("pickupBox"), nullptr, this);
        addWidget(m_pickupBox);
    }
    auto *buttons = new QWidget(this);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    if (shape.picked) {
        auto *editPickup = ui::outlinedButton(QStringLiteral("Edit pick-up"), QStringLiteral("edit"), buttons);
        editPickup->setObjectName(QStringLiteral("editPickupButton"));
        // Editing a pick-up runs the same action as the first "Pick this up"; the owner can tell
        // the two apart by the item it receives.
        connect(editPickup, &QPushButton::clicked, this, [this] { m_actions.pickUp(m_item); });
        auto *undo = ui::outlinedButton(QStringLiteral("Un-pick"), QStringLiteral("undo"), buttons);
        undo->setObjectName(QStringLiteral("unpickButton"));
        connect(undo, &QPushButton::clicked, this, [this] { m_actions.unpick(m_item); });
        buttonRow->addWidget(editPickup);
        buttonRow->addWidget(undo);
    } else {
        auto *pick = ui::filledButton(QStringLiteral("Pick this up"), buttons);
        pick->setIcon(ui::icon(QStringLiteral("shopping_bag")));
        pick->setObjectName(QStringLiteral("pickUpButton"));
        connect(pick, &QPushButton::clicked, this, [this] { m_actions.pickUp(m_item); });
        buttonRow->addWidget(pick);
    }
    buttonRow->addStretch();
    addWidget(buttons);

    // Receipts.
    addWidget(sectionHeading(QStringLiteral("Receipt"), this));
    auto *note = mutedLabel(QStringLiteral("Snap or upload the receipt \u2014 it is saved here and in the trip Documents."),
                            QStringLiteral("receiptNote"), this);
    QFont noteFont = note->font();
    noteFont.setPixelSize(13);
    note->setFont(noteFont);
    addWidget(note);

    m_receipts = new UploadBox(platformOf(m_ctx), this);
    // Each handler reads the item the card shows when it starts, and keeps it to its end.
    m_receipts->setOnAdd([this](QString fileName, QByteArray bytes, std::optional<QString> mime) -> QCoro::Task<> {
        // The context and the id are copied before the first wait. The card may show another item,
        // or be gone, when the upload ends, so nothing after a co_await may use this or m_item.
        const TripContext ctx = m_ctx;
        const qint64 itemId = idOf(m_item);
        co_await ctx.api().uploadShoppingDocument(ctx.tripId(), itemId, fileName, bytes.toBase64(), mime);
        // Reached only if the upload succeeded; an exception leaves the handler before it and goes
        // to the upload box.
        co_await ctx.reload();
    });
    m_receipts->setOnOpen([this](DocEntry entry) -> QCoro::Task<> {
        const TripContext ctx = m_ctx;
        const qint64 itemId = idOf(m_item);
        engine::ServiceRegistry *services = platformOf(ctx).services;
        // Checked before any download starts. Throwing is how a handler tells the upload box to
        // stop, and the message names the file concerned.
        if (!services) {
            const QString text = u"Could not open " % entry.name % u" (opening files is not available on this device)";
            throw DocumentOpenError(text.toStdString());
        }
        const Json docId = entry.id;
        // The download is wrapped in a function that owns copies of all it needs, so it does not
        // depend on the card when it is called.
        auto fetch = [ctx, itemId, docId]() { return ctx.api().downloadShoppingDocument(ctx.tripId(), itemId, docId); };
        co_await openDocumentBytes(*services, entry.name, fetch);
    });
    m_receipts->setOnRemove([this](DocEntry entry) -> QCoro::Task<> {
        const TripContext ctx = m_ctx;
        const qint64 itemId = idOf(m_item);
        // As with adding, the trip is reloaded only after the server has accepted the removal.
        co_await ctx.api().deleteShoppingDocument(ctx.tripId(), itemId, entry.id);
        co_await ctx.reload();
    });
    addWidget(m_receipts);
}

// Counts only the receipt box's own actions; a running edit, share or pick-up does not make the
// card busy.
bool ShoppingCard::isBusy() const
{
    return m_receipts->isBusy();
}

// Fills the existing widgets from the item and keeps a copy for the actions and receipt handlers.
// The item should have the shape the card was built for: details or pick-up data without a
// matching label are not shown.
void ShoppingCard::setItem(const Json &item)
{
    m_item = item;
    QString name = pickStr(item, {"name"}).value_or(QString());
    // A missing name and an empty one both end up as "Item".
    if (name.isEmpty())
        name = QStringLiteral("Item");
    // The count shows from 2 upwards: "Milk" with quantity 3 becomes "Milk ×3", while 1, 0 or no
    // quantity leaves "Milk".
    const qint64 quantity = pickInt(item, {"quantity"}).value_or(1);
    if (quantity >= 2)
        name += QStringLiteral(" \u00D7") % QString::number(quantity);
    m_title->setText(name);
    // The entry names what choosing it will do, so it is the opposite of the present state.
    m_share->setText(isPrivate(item) ? QStringLiteral("Share with the group") : QStringLiteral("Don't share (only me)"));
    if (m_details)
        m_details->setText(detailsOf(item, m_ctx).join(kSeparator));
    if (m_pickupBox) {
        // The line grows part by part, and an absent amount or date takes its separator with it.
        // With only a name and a date it reads "Picked up by Ann", the separator, then the date;
        // without a name it says "someone".
        QString text = QStringLiteral("Picked up by ") % presentText(item, "picked_up_by_name").value_or(QStringLiteral("someone"));
        if (const auto cents = pickInt(item, {"amount_cents"}))
            text += kSeparator % money(*cents);
        if (const auto date = presentText(item, "picked_up_date"))
            text += kSeparator % *date;
        // A missing key and an explicit null both mean that no expense is linked.
        const auto expense = item.find("expense_id");
        if (expense != item.end() && !expense->is_null())
            text += QStringLiteral("\nIn the Budget as one linked expense.");
        m_pickupBox->setText(text);
    }
    // The list starts empty and is handed over in any case, so an item without documents clears
    // the receipts of the item shown before.
    QList<DocEntry> documents;
    const auto docs = item.find("documents");
    if (docs != item.end()) {
        for (const Json &record : asMapList(*docs))
            documents.append(DocEntry::fromJson(record));
    }
    m_receipts->setDocuments(std::move(documents));
}
