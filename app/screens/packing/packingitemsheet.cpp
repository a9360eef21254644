/*
 * Runs two sheets as coroutines that wait for the member's answer: one adds, edits or deletes a
 * packing item, the other picks who may see an item about to become private. Both build the same
 * viewers part over a list of user ids, which is changed while the sheet is open and read once it
 * closes. The item sheet talks to the server itself, the record first and then its photo, and ends
 * with the caller's reload. The privacy sheet sends nothing and hands the chosen ids back. Failed
 * saves and deletes are shown as messages, not thrown to the caller.
 */
#include "app/screens/packing/packingitemsheet.h"

#include "app/core/apiclient.h"
#include "app/screens/common/messages.h"
#include "app/screens/packing/itemform.h"
#include "app/screens/packing/viewerschecklist.h"
#include "app/screens/trip/tripcontext.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/modal.h"
#include "platform/ui/switch.h"
#include "platform/ui/switchrow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringBuilder>
#include <QVBoxLayout>

namespace {

// Shown by both sheets; "below" holds only while the viewers part stands under this text.
const QString kPrivateText = QStringLiteral("Hidden from the group \u2014 only you, plus anyone you tick below, can see this item.");
const QString kNoOthersText = QStringLiteral("No other members in this trip yet \u2014 Private means only you.");

QLabel *mutedText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // name() gives the colour as #rrggbb, so any alpha in the theme value is dropped.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme::muted).name()));
    return label;
}

QLabel *boldHeading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return label;
}

// The viewers part under the privacy switch: a checklist over the other members, or the note
// that there are none.
QWidget *viewersSection(const std::vector<Json> &members, QList<qint64> *viewers)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    // With nobody to tick, the id list stays as it was passed in.
    if (members.empty()) {
        column->addWidget(mutedText(kNoOthersText));
        return section;
    }
    column->addWidget(boldHeading(QStringLiteral("Who else can see it")));
    // The ticks come back through this bare pointer, so the caller's list has to outlive the
    // sheet.
    column->addWidget(new ViewersChecklist(members, viewers));
    return section;
}

// Result of a sheet closed by a deletion. It is a string so that it can't be taken for the bool of
// Save.
const QString kDeleted = QStringLiteral("deleted");

} // namespace

// listId counts only for a new item; an edit goes by the existing item's own id.
QCoro::Task<> showPackingItemSheet(QWidget *context, const TripContext &ctxIn, std::optional<qint64> listId,
                                   ReloadCallback reload, std::optional<PackingItem> existing)
{
    // A reference parameter may dangle once the coroutine has waited, so the context is copied
    // into its frame.
    const TripContext ctx = ctxIn;
    // The calling widget may be gone by the time the server answers; this turns null then.
    QPointer<QWidget> caller(context);
    ApiClient &api = ctx.api();

    // A copy of the item's viewers: ticks in a sheet that is then dismissed leave the item as it
    // was.
    auto viewers = std::make_shared<QList<qint64>>(existing ? existing->viewerUserIds() : QList<qint64>());
    bool privateFlag = existing && existing->isPrivate();

    auto *modal = new ui::Modal(context, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("packingItemSheet"));
    auto *form = new ItemForm(existing ? QStringLiteral("Edit item") : QStringLiteral("Add item"), existing,
                              ctx.session().platform());

    auto *privacy = new QWidget;
    auto *privacyColumn = new QVBoxLayout(privacy);
    privacyColumn->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    privacyColumn->addWidget(line);
    auto *privateRow = new ui::SwitchRow(QStringLiteral("Private"), kPrivateText);
    privateRow->setObjectName(QStringLiteral("privateSwitch"));
    privateRow->setChecked(privateFlag);
    privacyColumn->addWidget(privateRow);
    QWidget *viewerPart = viewersSection(otherMembersOf(ctx), viewers.get());
    viewerPart->setObjectName(QStringLiteral("viewersSection"));
    // Set by hand, as the switch got its state before the connection below was made.
    viewerPart->setVisible(privateFlag);
    privacyColumn->addWidget(viewerPart);
    // Only hides the checklist: ticks survive switching Private off and on again.
    QObject::connect(privateRow->switchButton(), &QAbstractButton::toggled, viewerPart, &QWidget::setVisible);
    form->insertSection(privacy);

    auto *save = modal->addAction(QStringLiteral("Save"), true, ui::Modal::ActionStyle::Filled);
    save->setObjectName(QStringLiteral("saveButton"));
    if (existing) {
        auto *remove = modal->addButton(QStringLiteral("Delete item"), ui::Modal::ActionStyle::Destructive);
        remove->setObjectName(QStringLiteral("deleteItemButton"));
        const qint64 itemId = existing->id();
        QPointer<ui::Modal> sheet(modal);
        QObject::connect(remove, &QPushButton::clicked, modal, [sheet, itemId, &api] {
            // The coroutine takes its values as parameters, which are copied into its frame.
            // Captures would live in this local lambda, which is gone when the handler returns at
            // the first wait.
            auto run = [](QPointer<ui::Modal> sheet, qint64 itemId, ApiClient &api) -> QCoro::Task<> {
                try {
                    co_await api.deletePackingItem(itemId);
                } catch (const std::exception &failure) {
                    // The sheet stays open with what was typed.
                    if (sheet)
                        showError(sheet, failure);
                    co_return;
                }
                // Ends the wait on the sheet below, which then skips saving and goes on to the
                // reload.
                if (sheet)
                    sheet->finish(kDeleted);
            };
            run(sheet, itemId, api);
        });
    }
    modal->setContent(form);

    const std::optional<QVariant> result = co_await modal->run();
    // The type is tested first because a non-empty string such as "deleted" also converts to true,
    // and a deleted item would then be saved again.
    const bool saved = result && result->typeId() == QMetaType::Bool && result->toBool();
    // The form goes with the sheet: read it before the next wait.
    const QString name = form->name();
    Json body = Json::object();
    std::optional<QString> photoName = form->photoName();
    std::optional<QString> photoPath = form->photoPath();
    if (saved && !name.isEmpty()) {
        privateFlag = privateRow->isChecked();
        body["name"] = name.toStdString();
        body["group_name"] = form->group().toStdString();
        // A new item leaves blank ones out; an existing item sends them empty, or clearing the
        // box would keep the stored value.
        if (existing || !form->detail().isEmpty())
            body["detail"] = form->detail().toStdString();
        if (existing || !form->owner().isEmpty())
            body["owner"] = form->owner().toStdString();
        // These four are sent for a new item too, blank or not.
        body["storage_location"] = form->storage().toStdString();
        body["serial_number"] = form->serial().toStdString();
        body["loaned_to"] = form->loanedTo().toStdString();
        body["notes"] = form->notes().toStdString();
        body["quantity"] = form->quantity();
        body["is_private"] = privateFlag;
        // Ids go out only with a private item. With 4 and 9 ticked and Private then switched off,
        // the body has is_private false and no viewer_user_ids.
        if (privateFlag) {
            Json ids = Json::array();
            for (qint64 id : *viewers)
                ids.push_back(id);
            body["viewer_user_ids"] = ids;
        }
    }

    if (saved && !name.isEmpty()) {
        try {
            std::optional<qint64> itemId;
            if (existing) {
                itemId = existing->id();
                co_await api.updatePackingItem(existing->id(), body);
            } else {
                const Json reply = co_await api.addPackingItem(listId.value_or(0), body);
                itemId = createdItemId(reply);
            }
            // The upload needs the item's id, which a new item has only after the reply. If the
            // upload fails, the record stays saved and just the error is shown.
            if (photoPath && itemId) {
                QByteArray data = photoBase64(*photoPath, *photoName);
                co_await api.uploadPackingPhoto(*itemId, std::move(data), *photoName);
            }
        } catch (const std::exception &failure) {
            if (caller)
                showError(caller, failure);
        }
    }
    // Runs after a save, a deletion, a failure or a dismissal alike. It stands outside the try, so
    // what it throws reaches the caller.
    if (reload)
        co_await reload();
}

QCoro::Task<std::optional<QList<qint64>>> showPackingPrivateShareSheet(QWidget *context, const TripContext &ctx,
                                                                        const PackingItem &item)
{
    // ctx and item are references, so both are used only before the wait; this list lives in the
    // frame and can be read after it.
    auto viewers = std::make_shared<QList<qint64>>(item.viewerUserIds());
    auto *modal = new ui::Modal(context, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("privateShareSheet"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 0);
    auto *title = new QLabel(QStringLiteral("Make \"") % item.name() % QStringLiteral("\" private"));
    title->setObjectName(QStringLiteral("privateShareTitle"));
    // Keeps an item name such as <b>Tent</b> from being shown as markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    column->addWidget(title);
    column->addWidget(mutedText(kPrivateText));
    column->addWidget(viewersSection(otherMembersOf(ctx), viewers.get()));
    modal->setContent(content);
    modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
    modal->addAction(QStringLiteral("Make private"), true, ui::Modal::ActionStyle::Filled)
        ->setObjectName(QStringLiteral("makePrivateButton"));

    const std::optional<QVariant> result = co_await modal->run();
    // No value means the sheet was closed without confirming. An empty list is a confirmed answer:
    // private, with no other viewers.
    if (!result)
        co_return std::nullopt;
    co_return *viewers;
}
