#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

class QWidget;

namespace ui {

enum class ConfirmStyle { Normal, Destructive };

// Asks a yes-or-no question: true from the confirming button, false from "Cancel" or when the
// dialog is dismissed. Title and text are shown as plain text.
QCoro::Task<bool> confirm(QWidget *context, const QString &title, const QString &text,
                          const QString &confirmLabel, ConfirmStyle style = ConfirmStyle::Normal);

// A calendar limited to [first, last], opened on `initial` (moved into the range); nothing when
// dismissed or cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, const QDate &initial, const QDate &first,
                                           const QDate &last);

// An hour-and-minute choice opened on `initial`; nothing when dismissed or cancelled.
QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, const QTime &initial);

} // namespace ui
