/*
 * Each function builds a Modal around its content, adds a cancelling and a confirming control,
 * suspends in run() and turns the answer into a plain result once it resumes. In the pickers the
 * value travels through finish(): the handlers read it from the editing widget and pass it on, and
 * the code after the wait converts it back. An absent answer is an ordinary outcome here, read as
 * false by confirm() and as nullopt by the pickers.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/icons.h"
#include "platform/ui/modal.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QToolButton>

namespace ui {

QCoro::Task<bool> confirm(QWidget *context, const QString &title, const QString &text,
                          const QString &confirmLabel, ConfirmStyle style)
{
    auto *modal = new Modal(context, Modal::Kind::Dialog);
    modal->setObjectName(QStringLiteral("confirmDialog"));
    modal->setTitle(title);
    // With an empty text no label is made, and the dialog has just its title and actions.
    if (!text.isEmpty()) {
        auto *label = new QLabel(text);
        label->setObjectName(QStringLiteral("confirmText"));
        // Markup characters in the text show literally instead of being interpreted by the label.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        modal->setContent(label);
    }
    modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = modal->addAction(confirmLabel, true,
                                style == ConfirmStyle::Destructive ? Modal::ActionStyle::Destructive
                                                                   : Modal::ActionStyle::Text);
    ok->setObjectName(QStringLiteral("confirmButton"));
    const auto answer = co_await modal->run();
    co_return answer && answer->toBool();
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, const QDate &initial, const QDate &first,
                                           const QDate &last)
{
    auto *modal = new Modal(context, Modal::Kind::Dialog);
    modal->setObjectName(QStringLiteral("datePicker"));
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setFirstDayOfWeek(Qt::Sunday);
    // QCalendarWidget colours weekends red by default; this format gives them the ordinary text
    // colour.
    QTextCharFormat weekend;
    weekend.setForeground(calendar->palette().color(QPalette::Text));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // These buttons are found by Qt's internal object names, so a lookup may find nothing; the
    // calendar then keeps its own arrows.
    if (auto *prev = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(icon(QStringLiteral("chevron_left"), Qt::white));
    if (auto *next = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(icon(QStringLiteral("chevron_right"), Qt::white));
    if (first.isValid())
        calendar->setMinimumDate(first);
    if (last.isValid())
        calendar->setMaximumDate(last);
    // The start date is moved to the nearest bound: with a range of 10 to 20 March, an initial 3
    // March opens on the 10th and 25 March on the 20th. An invalid bound leaves its side open.
    QDate start = initial.isValid() ? initial : QDate::currentDate();
    if (first.isValid() && start < first)
        start = first;
    if (last.isValid() && start > last)
        start = last;
    calendar->setSelectedDate(start);
    modal->setContent(calendar);
    modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = modal->addButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    QObject::connect(ok, &QPushButton::clicked, modal, [modal, calendar] { modal->finish(calendar->selectedDate()); });
    // Activating a day (a double click or Enter) answers at once, without OK.
    QObject::connect(calendar, &QCalendarWidget::activated, modal, [modal](QDate d) { modal->finish(d); });
    const auto answer = co_await modal->run();
    // The convertibility check keeps an answer that holds no date from coming back as an invalid
    // QDate.
    if (!answer || !answer->canConvert<QDate>())
        co_return std::nullopt;
    co_return answer->toDate();
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, const QTime &initial)
{
    auto *modal = new Modal(context, Modal::Kind::Dialog);
    modal->setObjectName(QStringLiteral("timePicker"));
    auto *edit = new QTimeEdit;
    edit->setObjectName(QStringLiteral("timeEdit"));
    edit->setDisplayFormat(QStringLiteral("h:mm AP"));
    // An invalid initial time opens the editor at 9:00 AM.
    edit->setTime(initial.isValid() ? initial : QTime(9, 0));
    modal->setContent(edit);
    modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = modal->addButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    QObject::connect(ok, &QPushButton::clicked, modal, [modal, edit] { modal->finish(edit->time()); });
    const auto answer = co_await modal->run();
    if (!answer || !answer->canConvert<QTime>())
        co_return std::nullopt;
    co_return answer->toTime();
}

} // namespace ui
