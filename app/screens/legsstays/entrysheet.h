#pragma once

#include "app/core/json.h"
#include "app/screens/legsstays/entrydraft.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class EntryAttachments;
class QPushButton;
class QVBoxLayout;
class QWidget;
namespace ui {
class TextField;
}

// The values a leg or stay sheet closes with.
namespace entrysheet {
inline constexpr char kSaved[] = "save";
inline constexpr char kDeleted[] = "deleted";
} // namespace entrysheet

// A one-line box of a leg or stay sheet: labelled, named "<key>Field", holding `text`, added to
// the end of the sheet's column and kept in `fields` under its key.
ui::TextField *addEntryField(QWidget *sheet, QHash<QString, ui::TextField *> &fields, const QString &key,
                             const QString &label, const QString &text);

// Shows `hint` in the empty field while it has the focus (the idle field shows its label there).
void setFieldHint(ui::TextField *field, const QString &hint);

// The sheet's "Save": closes its sheet with the save value.
QPushButton *entrySaveButton(QWidget *parent);
// The sheet's red "Delete" for an entry with an id: deletes it and closes the sheet. A failed
// delete leaves the sheet open and says nothing.
QPushButton *entryDeleteButton(const TripContext &trip, const QString &kind, qint64 itemId, QWidget *parent);

// The foot of a leg or stay sheet, below its links and documents: the connection notes of
// `service`, "Save", and "Delete" when the entry exists and has an id.
void addEntryFooter(QVBoxLayout *column, QWidget *sheet, const TripContext &trip, const QString &kind,
                    const QString &service, const EntryAttachments &attachments, bool existing);

// What the content gives once its sheet closed through "Save": the draft and the body, or none
// when its save condition does not hold.
using EntrySaveRequest = std::function<std::optional<std::pair<EntryDraft, Json>>()>;

// Shows `content` in a modal sheet over `context` and completes when the sheet has closed and
// its save (or the reload after a delete) has finished. A failed save shows on `context` while it
// is still shown.
QCoro::Task<> runEntrySheet(QWidget *context, QWidget *content, TripContext trip, EntrySaveRequest saveRequest);
