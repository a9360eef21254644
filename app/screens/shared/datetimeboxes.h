#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

// "1:07 PM": the hour on a 12-hour clock (0 and 12 both read 12), two-digit minutes, AM or PM.
QString twelveHourLabel(const QTime &time);

// A date box and a time box under a bold heading, for one local date-time. It holds no value of
// its own: it shows the value it is given and reports a new local date-time text (to the
// minute) or none when cleared; the owner stores it and hands it back.
class DateTimeBoxes final : public QWidget
{
    Q_OBJECT

public:
    using ChangeHandler = std::function<void(std::optional<QString> value)>;
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *context, QDate initial, QDate first, QDate last)>;
    using TimePicker = std::function<QCoro::Task<std::optional<QTime>>(QWidget *context, QTime initial)>;
    using Clock = std::function<QDateTime()>;

    explicit DateTimeBoxes(const QString &label, QWidget *parent = nullptr);

    // Text as isoLocal writes it, or none.
    void setValue(const std::optional<QString> &value);
    void setOnChanged(ChangeHandler handler) { m_onChanged = std::move(handler); }

    // The platform pickers and the clock by default; tests put their own in.
    void setPickers(DatePicker datePicker, TimePicker timePicker);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // What the boxes show: "Date" and "Time" when there is no value.
    QString dateText() const;
    QString timeText() const;

    void pickDate();
    void pickTime();

private:
    QCoro::Task<> runDatePicker();
    QCoro::Task<> runTimePicker();
    void redraw();
    void report(const QDate &date, const QTime &time);

    std::optional<QDateTime> m_moment;
    ChangeHandler m_onChanged;
    DatePicker m_datePicker;
    TimePicker m_timePicker;
    Clock m_clock;

    QLabel *m_label = nullptr;
    QToolButton *m_clear = nullptr;
    QPushButton *m_dateBox = nullptr;
    QPushButton *m_timeBox = nullptr;
};
