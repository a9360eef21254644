/*
 * Runs two modal sheets over the master inventory: one adds or edits a single item, the other
 * copies several items into a packing list. Both are coroutines that wait for the sheet, send the
 * result to the server and then await the caller's reload, if one was given. The widget they were
 * opened from is watched through a QPointer, because it may be gone when a reply arrives. The
 * session is held by reference throughout, so it must outlive the whole run.
 */
#include "app/screens/inventory/masteritemsheet.h"

#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/screens/common/messages.h"
#include "app/screens/packing/itemform.h"
#include "app/session.h"
#include "app/theme.h"
#include "platform/ui/modal.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/buttons.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringBuilder>
#include <QVBoxLayout>

#include <chrono>

// Shows the quantity only from 2 upwards: "Socks" with 3 gives "Socks ×3", while 1, zero or no
// quantity gives the bare name. A record without a name is shown as "Item".
QString masterTitleOf(const PackingItem &item)
{
    const QString name = pickStr(item.raw(), {"name"}).value_or(QStringLiteral("Item"));
    const auto quantity = pickInt(item.raw(), {"quantity"});
    if (quantity && *quantity >= 2)
        return name % QStringLiteral(" \u00D7") % QString::number(*quantity);
    return name;
}

// Whether an existing item is given decides both the form's heading and the request: an update of
// that item, or the creation of a new one.
QCoro::Task<> showMasterItemSheet(QWidget *context, Session &session, std::function<QCoro::Task<>()> reload,
                                  std::optional<PackingItem> existing)
{
    QPointer<QWidget> caller(context);
    ApiClient &api = session.api();
    auto *modal = new ui::Modal(context, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("masterItemSheet"));
    auto *form = new ItemForm(existing ? QStringLiteral("Edit master item") : QStringLiteral("Add to master"), existing,
                              session.platform());
    modal->setContent(form);
    modal->addAction(QStringLiteral("Save"), true, ui::Modal::ActionStyle::Filled)->setObjectName(QStringLiteral("saveButton"));

    const std::optional<QVariant> result = co_await modal->run();
    const QString name = form->name();
    // A sheet closed without saving, or saved with an empty name, ends here: nothing is sent and
    // the reload does not run.
    if (!result || !result->toBool() || name.isEmpty())
        co_return;
    Json body = Json::object();
    // Texts are sent even when empty, so a field cleared during an edit reaches the server as an
    // empty string and is not left out.
    body["name"] = name.toStdString();
    body["group_name"] = form->group().toStdString();
    body["detail"] = form->detail().toStdString();
    body["owner"] = form->owner().toStdString();
    body["storage_location"] = form->storage().toStdString();
    body["serial_number"] = form->serial().toStdString();
    body["loaned_to"] = form->loanedTo().toStdString();
    body["notes"] = form->notes().toStdString();
    body["quantity"] = form->quantity();
    // The photo's details are read before the first request, so nothing after it needs the form.
    const std::optional<QString> photoName = form->photoName();
    const std::optional<QString> photoPath = form->photoPath();

    try {
        std::optional<qint64> itemId;
        if (existing) {
            itemId = existing->id();
            co_await api.updateMasterItem(existing->id(), body);
        } else {
            const Json reply = co_await api.createMasterItem(body);
            // The new id may sit in a nested item or at the top: {"item": {"id": 5}} and {"id": 5}
            // both give 5. The object test comes first because find is meant for objects.
            const auto it = reply.is_object() ? reply.find("item") : reply.end();
            if (reply.is_object() && it != reply.end() && it->is_object())
                itemId = pickInt(*it, {"id"});
            else
                itemId = pickInt(reply, {"id"});
        }
        // The photo is a second request addressed by item id, so it can only follow the save, and
        // it is left out when the reply gave no id.
        if (photoPath && itemId) {
            QByteArray data = photoBase64(*photoPath, *photoName);
            co_await api.uploadMasterPhoto(*itemId, std::move(data), *photoName);
        }
    } catch (const std::exception &failure) {
        if (caller)
            showError(caller, failure);
    }
    // This also runs after a failure, since the item may already be saved when the upload of its
    // photo fails.
    if (reload)
        co_await reload();
}

namespace {

QString importSubtitleOf(const PackingItem &item)
{
    QStringList parts;
    if (const auto detail = pickStr(item.raw(), {"detail"}))
        parts.append(*detail);
    if (const auto stored = pickStr(item.raw(), {"storage_location", "storageLocation"}))
        parts.append(QStringLiteral("Stored: ") % *stored);
    return parts.join(QStringLiteral("  \u2022  "));
}

} // namespace

// Fetches the master list before any sheet opens, so a failed request or an empty list ends in a
// message instead. The reload runs only after a successful import.
QCoro::Task<> showMasterImportSheet(QWidget *context, qint64 listId, std::function<QCoro::Task<>()> reload,
                                    Session &session)
{
    QPointer<QWidget> caller(context);
    ApiClient &api = session.api();
    std::vector<PackingItem> items;
    try {
        const Json reply = co_await api.masterItems();
        for (const Json &element : reply) {
            if (!element.is_object())
                throw MalformedReplyError(QStringLiteral("The master inventory came back in a form the app cannot read."));
            items.emplace_back(element);
        }
    } catch (const std::exception &failure) {
        if (caller)
            showError(caller, failure);
        co_return;
    }
    // The sheet needs a living parent, and the caller may have gone during the request.
    if (!caller)
        co_return;
    if (items.empty()) {
        ui::showSnackBar(caller,
                         QStringLiteral("Your master inventory is empty \u2014 add items on any trip and they land there "
                                        "automatically."),
                         std::chrono::seconds(4));
        co_return;
    }

    // The tick handlers and this coroutine share the set, so it lives as long as whichever of them
    // lasts longest.
    auto selection = std::make_shared<QSet<qint64>>();
    auto *modal = new ui::Modal(context, ui::Modal::Kind::Sheet);
    modal->setObjectName(QStringLiteral("masterImportSheet"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 20, 16, 20);
    auto *title = new QLabel(QStringLiteral("Add from Master Inventory"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    column->addWidget(title);
    auto *intro = new QLabel(QStringLiteral("In your arranged order \u2014 tick a whole run of things that travel together."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    // The button is made before the rows because their handlers capture it; its count of 0 matches
    // the empty selection.
    auto *import = modal->addAction(QStringLiteral("Import 0 item(s)"), true, ui::Modal::ActionStyle::Filled);
    import->setObjectName(QStringLiteral("importButton"));
    import->setEnabled(false);
    for (const PackingItem &item : items) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("importRow"));
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 2, 0, 2);
        rowColumn->setSpacing(0);
        auto *box = new QCheckBox(ui::literalText(masterTitleOf(item)));
        box->setObjectName(QStringLiteral("importBox"));
        rowColumn->addWidget(box);
        if (const QString subtitle = importSubtitleOf(item); !subtitle.isEmpty()) {
            auto *line = new QLabel(subtitle);
            line->setObjectName(QStringLiteral("importLine"));
            line->setTextFormat(Qt::PlainText);
            line->setContentsMargins(24, 0, 0, 0);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme::muted).name()));
            rowColumn->addWidget(line);
        }
        // The handler keeps only the id, so it does not refer to the item list held by this
        // coroutine.
        const qint64 id = item.id();
        // The button is the connection's context object, so Qt drops the handler when the button
        // is destroyed and the captured pointer is not used after that.
        QObject::connect(box, &QCheckBox::toggled, import, [selection, id, import](bool ticked) {
            if (ticked)
                selection->insert(id);
            else
                selection->remove(id);
            import->setText(QStringLiteral("Import %1 item(s)").arg(selection->size()));
            import->setEnabled(!selection->isEmpty());
        });
        column->addWidget(row);
    }
    modal->setContent(content);

    const std::optional<QVariant> result = co_await modal->run();
    if (!result || selection->isEmpty())
        co_return;
    QList<qint64> ids;
    // The ids are gathered in list order, not in the order of ticking, which the set does not
    // record. This keeps the arranged order the sheet's introduction speaks of.
    for (const PackingItem &item : items) {
        if (selection->contains(item.id()))
            ids.append(item.id());
    }
    try {
        co_await api.importMaster(listId, ids);
    } catch (const std::exception &failure) {
        if (caller)
            showError(caller, failure);
        co_return;
    }
    if (reload)
        co_await reload();
}
