/*
 * Shows one optional local date-time in two buttons and lets picker dialogs change either half. A
 * press runs a picker coroutine, which joins the picked half with the other half of the value, or
 * with the clock when there is none, and hands the result to report. Nothing on that path changes
 * m_moment: the handler's owner must call setValue for the boxes to show the new value.
 */
#include "app/screens/shared/datetimeboxes.h"

#include "app/core/dates.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QString twelveHourLabel(const QTime &time)
{
    // 13 % 12 gives 1, while 0 and 12 give 0 and are shown as 12, so 00:07 reads “12:07 AM”.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(hour) + u':' + QString::number(time.minute()).rightJustified(2, u'0')
        + (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

namespace {

QPushButton *box(const QString &iconName, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setIcon(ui::icon(iconName));
    // In a dialog a push button is auto-default, and Enter could then open a picker.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    return button;
}

} // namespace

DateTimeBoxes::DateTimeBoxes(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_datePicker([](QWidget *context, QDate initial, QDate first, QDate last) {
        return ui::pickDate(context, initial, first, last);
    })
    , m_timePicker([](QWidget *context, QTime initial) { return ui::pickTime(context, initial); })
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *heading = new QHBoxLayout;
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    heading->addWidget(m_label, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setIcon(ui::icon(QStringLiteral("close")));
    m_clear->setIconSize(QSize(16, 16));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(QStringLiteral("Clear"));
    heading->addWidget(m_clear);
    column->addLayout(heading);

    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    m_dateBox = box(QStringLiteral("calendar_today"), QStringLiteral("dateBox"), this);
    m_timeBox = box(QStringLiteral("schedule"), QStringLiteral("timeBox"), this);
    boxes->addWidget(m_dateBox, 3);
    boxes->addWidget(m_timeBox, 2);
    column->addLayout(boxes);

    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_onChanged)
            m_onChanged(std::nullopt);
    });
    connect(m_dateBox, &QPushButton::clicked, this, &DateTimeBoxes::pickDate);
    connect(m_timeBox, &QPushButton::clicked, this, &DateTimeBoxes::pickTime);
    // m_moment is still empty, so this hides the clear button and writes “Date” and “Time”.
    redraw();
}

// An empty text counts as no value. The change handler is not called, so the owner can call this
// from inside it without a loop.
void DateTimeBoxes::setValue(const std::optional<QString> &value)
{
    m_moment = value && !value->isEmpty() ? parseDateText(*value) : std::nullopt;
    redraw();
}

void DateTimeBoxes::setPickers(DatePicker datePicker, TimePicker timePicker)
{
    m_datePicker = std::move(datePicker);
    m_timePicker = std::move(timePicker);
}

QString DateTimeBoxes::dateText() const
{
    return m_moment ? fmtDate(m_moment) : QStringLiteral("Date");
}

QString DateTimeBoxes::timeText() const
{
    return m_moment ? twelveHourLabel(m_moment->time()) : QStringLiteral("Time");
}

void DateTimeBoxes::redraw()
{
    m_clear->setVisible(m_moment.has_value());
    m_dateBox->setText(dateText());
    m_timeBox->setText(timeText());
}

void DateTimeBoxes::pickDate()
{
    runDatePicker();
}

void DateTimeBoxes::pickTime()
{
    runTimePicker();
}

QCoro::Task<> DateTimeBoxes::runDatePicker()
{
    // The time of the press stands in for a missing time, not the time the picker closes.
    const QDateTime pressed = m_clock();
    // The value is captured at the press; a setValue while the picker is open does not alter the
    // half that is carried over.
    const std::optional<QDateTime> moment = m_moment;
    QPointer<DateTimeBoxes> self(this);
    // NOTE: the picker's arguments are built before the co_await: GCC 12 mishandles
    // temporaries made inside it.
    const QDate initial = moment ? moment->date() : pressed.date();
    const QDate first(2020, 1, 1);
    const QDate last(2035, 1, 1);
    // A copy, so that setPickers cannot replace the function while its coroutine is suspended.
    const DatePicker picker = m_datePicker;
    const std::optional<QDate> date = co_await picker(this, initial, first, last);
    // A deleted widget or a picker without a choice ends here, before any member is touched.
    if (!self || !date)
        co_return;
    report(*date, moment ? moment->time() : pressed.time());
}

QCoro::Task<> DateTimeBoxes::runTimePicker()
{
    const QDateTime pressed = m_clock();
    const std::optional<QDateTime> moment = m_moment;
    QPointer<DateTimeBoxes> self(this);
    const QTime initial = moment ? moment->time() : pressed.time();
    const TimePicker picker = m_timePicker;
    const std::optional<QTime> time = co_await picker(this, initial);
    if (!self || !time)
        co_return;
    // Without a value the day is read from the clock after the picker closes: opened at 23:59 and
    // closed at 00:01, it reports the new day.
    const QDate day = moment ? moment->date() : m_clock().date();
    report(day, *time);
}

// A time of 9:05:42, picked or carried over, is reported as 9:05:00.
void DateTimeBoxes::report(const QDate &date, const QTime &time)
{
    // Seconds are never kept.
    const QDateTime local(date, QTime(time.hour(), time.minute()));
    if (m_onChanged)
        m_onChanged(isoLocal(local));
}
