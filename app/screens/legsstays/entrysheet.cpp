/*
 * Builds the shared parts of the leg and stay sheets and runs such a sheet from opening to the
 * finished save. The buttons close the modal with a text value, and runEntrySheet picks its next
 * step from that value: reload after a delete, collect and send the entry after a save, nothing
 * otherwise. The delete request runs while the sheet is open, whereas the save request starts
 * after it has closed. That is why a failed save is reported on the widget that opened the sheet.
 */
#include "app/screens/legsstays/entrysheet.h"


#include "app/core/apiclient.h"
#include "app/core/money.h"
#include "app/screens/legsstays/entryattachments.h"
#include "app/screens/common/messages.h"
#include "app/screens/shared/syncplaceholderrow.h"
#include "app/theme.h"
#include "platform/ui/buttons.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"

#include "platform/ui/textfield.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Puts the hint in place once the field has swapped its label out on gaining the focus.
class HintFilter final : public QObject
{
public:
    // The field is the filter's parent, so the filter is destroyed with it and needs no other
    // owner.
    HintFilter(ui::TextField *field, QString hint)
        : QObject(field), m_field(field), m_hint(std::move(hint))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            QPointer<ui::TextField> field(m_field);
            const QString hint = m_hint;
            // The zero timer runs once the current focus event has been handled, so the hint is
            // written after the field's own placeholder change. By then the field may have lost
            // the focus, been filled or been destroyed, hence the fresh checks.
            QTimer::singleShot(0, this, [field, hint] {
                if (field && field->lineEdit()->hasFocus() && field->text().isEmpty())
                    field->lineEdit()->setPlaceholderText(hint);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ui::TextField *m_field;
    QString m_hint;
};

// The button is held weakly because the sheet can be closed while the request is under way. The
// other arguments are copies that last as long as the coroutine.
QCoro::Task<> deleteEntry(QPointer<QPushButton> button, TripContext trip, QString kind, qint64 itemId)
{
    try {
        co_await trip.api().deleteItem(trip.tripId(), kind, itemId);
    } catch (const std::exception &) {
        // The sheet stays open for another try; the delete says nothing.
        co_return;
    }
    if (!button)
        co_return;
    // Closing with kDeleted makes runEntrySheet reload the trip; this function does not reload it
    // itself.
    if (ui::Modal *modal = ui::Modal::of(button))
        modal->finish(QString::fromLatin1(entrysheet::kDeleted));
}

} // namespace

// The sheet must already have its layout. The object name matters beyond styling: the key "cost"
// gives "costField", the name the Save button searches for.
ui::TextField *addEntryField(QWidget *sheet, QHash<QString, ui::TextField *> &fields, const QString &key,
                             const QString &label, const QString &text)
{
    auto *field = new ui::TextField(label, sheet);
    field->setObjectName(key + u"Field");
    field->setText(text);
    sheet->layout()->addWidget(field);
    fields.insert(key, field);
    return field;
}

void setFieldHint(ui::TextField *field, const QString &hint)
{
    field->lineEdit()->installEventFilter(new HintFilter(field, hint));
}

QPushButton *entrySaveButton(QWidget *parent)
{
    auto *save = ui::filledButton(QStringLiteral("Save"), parent);
    save->setObjectName(QStringLiteral("saveButton"));
    ui::Modal::markAsAction(save);
    // The cost box is looked up at click time, so the button may be created before or after it. A
    // sheet without such a box closes without this check.
    QObject::connect(save, &QPushButton::clicked, save, [save, parent] {
        // A cost with no cents is refused before the sheet closes, so what was typed stays.
        if (auto *cost = parent ? parent->findChild<ui::TextField *>(QStringLiteral("costField")) : nullptr;
            cost && readAmount(cost->text()).outOfRange) {
            showError(save, amountOutOfRangeText());
            return;
        }
        if (ui::Modal *modal = ui::Modal::of(save))
            modal->finish(QString::fromLatin1(entrysheet::kSaved));
    });
    return save;
}

QPushButton *entryDeleteButton(const TripContext &trip, const QString &kind, qint64 itemId, QWidget *parent)
{
    auto *button = ui::textButton(QStringLiteral("Delete"), parent);
    button->setObjectName(QStringLiteral("deleteButton"));
    button->setProperty("variant", QStringLiteral("destructive"));
    ui::Modal::markAsAction(button);
    QObject::connect(button, &QPushButton::clicked, button, [button, trip, kind, itemId] {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // being awaited. Its std::exception failures are caught inside deleteEntry.
        deleteEntry(button, trip, kind, itemId);
    });
    return button;
}

QCoro::Task<> runEntrySheet(QWidget *context, QWidget *content, TripContext trip, EntrySaveRequest saveRequest)
{
    // The opener may be destroyed while the sheet is open or the save is running, so it is tracked
    // rather than kept as a bare pointer.
    QPointer<QWidget> opener(context);
    auto *modal = new ui::Modal(context, ui::Modal::Kind::Sheet);
    modal->setContent(content);
    const std::optional<QVariant> closed = co_await modal->run();
    if (!closed)
        co_return;
    const QString outcome = closed->toString();
    // The entry is already deleted on the server at this point, so only the trip has to be fetched
    // again.
    if (outcome == QLatin1String(entrysheet::kDeleted)) {
        co_await trip.reload();
        co_return;
    }
    if (outcome != QLatin1String(entrysheet::kSaved))
        co_return;
    // NOTE: the sheet's content is still readable here and gone after the next co_await.
    auto request = saveRequest();
    if (!request)
        co_return;
    try {
        co_await saveEntry(std::move(request->first), std::move(request->second));
    } catch (const std::exception &failure) {
        // The opener can still exist without being the page on show; the error appears only if it
        // is mounted.
        if (opener && ui::Navigator::isMounted(opener))
            showError(opener, failure);
    }
}

void addEntryFooter(QVBoxLayout *column, QWidget *sheet, const TripContext &trip, const QString &kind,
                    const QString &service, const EntryAttachments &attachments, bool existing)
{
    const Json connections(trip.connections());
    // The reload callback outlives this call, so it captures its own copy of the context instead
    // of the caller's reference.
    const TripContext reloadContext = trip;
    column->addWidget(new SyncPlaceholderRow(
        trip.api(), trip.tripId(), connections, [reloadContext]() { return reloadContext.reload(); }, service, sheet));

    column->addWidget(entrySaveButton(sheet));
    if (existing) {
        // An existing record can still lack an id, and without one there is nothing to address a
        // delete to, so the button is left out.
        if (const auto id = attachments.itemId())
            column->addWidget(entryDeleteButton(trip, kind, *id, sheet));
    }
}
