/*
 * Shows one month as a heading above a single painted widget, instead of one widget per day.
 * DayGrid derives its geometry from its width and uses the same cell rectangles for painting and
 * for finding the day under the pointer. It asks its MonthGrid owner for the month, the weekday
 * offset and each day's look, and it emits taps through the owner's dayTapped signal. Looks are
 * not cached, so a repaint picks up whatever the day rules answer at that moment.
 */
#include "app/screens/calendar/monthgrid.h"

#include "app/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kHeaderHeight = 26;
// Seven cells of 64 make 448 pixels; in a wider widget the cells stop growing and the block is
// centred.
constexpr int kMaxCell = 64;
constexpr int kCellMargin = 2;
constexpr qreal kCellRadius = 10;
constexpr qreal kInsideOpacity = 0.85;
constexpr qreal kOutsideOpacity = 0.25;

const char *const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Starts on Monday and must stay in step with leadingBlanks(), which counts from Monday too.
const char16_t WeekdayInitials[] = u"MTWTFSS";

// The weekday initials and the day cells of one month, painted; a click or Enter on a day taps it.
class DayGrid final : public QWidget
{
public:
    explicit DayGrid(MonthGrid *owner) : QWidget(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("dayGrid"));
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, Qt sends move events only while a button is held, and the hover
        // highlight would not follow the pointer.
        setMouseTracking(true);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layouts consult heightForWidth() for a widget whose size policy carries this flag; the
        // grid needs it because cells are square and follow the width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Rounds up to whole weeks. A 31-day month starting on Saturday has 5 blanks, so 36 cells give
    // (36 + 6) / 7 = 6 rows, while 28 days starting on Monday give 4.
    int rows() const
    {
        const int cells = m_owner->leadingBlanks() + m_owner->month().daysInMonth();
        return (cells + 6) / 7;
    }

    // A width of 350 gives cells of 50 and a width of 700 is capped at 64. The lower bound keeps
    // the side positive in a very narrow widget.
    static int cellSide(int width) { return qBound(1, width / 7, kMaxCell); }

    // Gives an empty rectangle for a day the month does not have. For example, at width 350 with 2
    // leading blanks, day 15 has index 16, which is column 2 and row 2, so its cell starts at x
    // 100 and y 26 + 100 = 126.
    QRect cellRect(int day) const
    {
        if (day < 1 || day > m_owner->month().daysInMonth())
            return {};
        const int side = cellSide(width());
        const int index = m_owner->leadingBlanks() + day - 1;
        const int left = (width() - side * 7) / 2;
        return QRect(left + (index % 7) * side, kHeaderHeight + (index / 7) * side, side, side);
    }

    // Returns 0 over the weekday header, the blank cells and the side margins; callers treat 0 as
    // no day.
    int dayAt(const QPoint &pos) const
    {
        for (int day = 1; day <= m_owner->month().daysInMonth(); ++day) {
            if (cellRect(day).contains(pos))
                return day;
        }
        return 0;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return kHeaderHeight + rows() * cellSide(width); }
    QSize sizeHint() const override { return {7 * 44, heightForWidth(7 * 44)}; }
    QSize minimumSizeHint() const override { return {7 * 28, heightForWidth(7 * 28)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int side = cellSide(width());
        const int left = (width() - side * 7) / 2;

        QFont initials = font();
        initials.setBold(true);
        p.setFont(initials);
        p.setPen(QColor::fromRgba(theme::muted));
        for (int col = 0; col < 7; ++col)
            p.drawText(QRect(left + col * side, 0, side, kHeaderHeight), Qt::AlignCenter,
                       QString(QChar(WeekdayInitials[col])));

        QFont number = font();
        number.setBold(true);
        p.setFont(number);
        const QDate first = m_owner->month();
        for (int day = 1; day <= first.daysInMonth(); ++day) {
            const QDate date(first.year(), first.month(), day);
            const MonthGrid::DayLook look = m_owner->lookOf(date);
            // The margin on each side leaves a 4-pixel gap between neighbouring boxes. Hit testing
            // uses the full cell, so the gap still belongs to a day.
            const QRectF box = QRectF(cellRect(day)).adjusted(kCellMargin, kCellMargin, -kCellMargin, -kCellMargin);
            // A day with a stop colour keeps it under the pointer; the hover tint appears only on
            // unfilled days.
            if (look.fill.isValid()) {
                p.setPen(Qt::NoPen);
                p.setBrush(look.fill);
                p.drawRoundedRect(box, kCellRadius, kCellRadius);
            } else if (day == m_hover) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(45, 42, 38, 15));
                p.drawRoundedRect(box, kCellRadius, kCellRadius);
            }
            // Drawn after the fill so that the ring stays visible on coloured days. The 1-pixel
            // inset keeps the 2-pixel pen within the box.
            if (hasFocus() && day == m_focusDay) {
                p.setPen(QPen(QColor::fromRgba(theme::ink), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kCellRadius, kCellRadius);
            }
            p.setPen(look.text);
            p.drawText(box, Qt::AlignCenter, QString::number(day));
            if (look.dot) {
                // The dot scales with the cell but never gets smaller than 2: a side of 64 gives
                // about 2.9, while 44 and below give 2.
                const qreal radius = qMax<qreal>(2, side / 22.0);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawEllipse(QPointF(box.center().x(), box.bottom() - side * 0.16), radius, radius);
            }
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int day = dayAt(event->position().toPoint());
        // Repaints only when the pointer crosses into another day, not on every move.
        if (day != m_hover) {
            m_hover = day;
            setCursor(day ? Qt::PointingHandCursor : Qt::ArrowCursor);
            update();
        }
    }

    void leaveEvent(QEvent *) override
    {
        m_hover = 0;
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The day is the one under the pointer at release. Remembering it lets the arrow keys
        // carry on from there.
        if (const int day = dayAt(event->position().toPoint())) {
            m_focusDay = day;
            tap(day);
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // The first focus starts at day 1; later ones return to the day last used.
        if (m_focusDay == 0)
            m_focusDay = 1;
        update();
        QWidget::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int last = m_owner->month().daysInMonth();
        int step = 0;
        switch (event->key()) {
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Right: step = 1; break;
        case Qt::Key_Up: step = -7; break;
        case Qt::Key_Down: step = 7; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            tap(qMax(m_focusDay, 1));
            return;
        default:
            // Other keys go to the base class, which leaves them unaccepted so that a parent
            // widget can handle them.
            QWidget::keyPressEvent(event);
            return;
        }
        // Movement stops at the ends of the month: in a 30-day month, Down on day 28 gives 35 and
        // lands on 30, and Up on day 3 gives -4 and lands on 1.
        m_focusDay = qBound(1, qMax(m_focusDay, 1) + step, last);
        update();
    }

private:
    void tap(int day)
    {
        const QDate first = m_owner->month();
        Q_EMIT m_owner->dayTapped(QDate(first.year(), first.month(), day));
    }

    MonthGrid *m_owner;
    // Day under the pointer, or 0 for none.
    int m_hover = 0;
    // Day the keyboard acts on; 0 until the grid first gets focus or a click.
    int m_focusDay = 0;
};

} // namespace

// Any day of the month may be passed, as the date is reduced to the first. heading() and DayGrid
// read the month and the rules, so both are set in the initialiser list before the body uses them.
MonthGrid::MonthGrid(const QDate &month, DayRules rules, QWidget *parent)
    : ui::Card(parent), m_month(month.year(), month.month(), 1), m_rules(std::move(rules))
{
    setObjectName(QStringLiteral("monthGrid"));
    auto *title = new QLabel(heading());
    title->setObjectName(QStringLiteral("monthHeading"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty("role", QStringLiteral("heading"));
    addWidget(title);
    m_grid = new DayGrid(this);
    addWidget(m_grid);
}

QString MonthGrid::heading() const
{
    // QDate counts months from 1 and the table from 0. The month must be valid, since an invalid
    // date reports month 0.
    return QLatin1StringView(MonthNames[m_month.month() - 1]) + u' ' + QString::number(m_month.year());
}

// Qt numbers Monday 1 and Sunday 7, so a month starting on Monday has no blanks and one starting
// on Sunday has 6.
int MonthGrid::leadingBlanks() const
{
    return m_month.dayOfWeek() - 1;
}

// Each rule may be left empty: the day then counts as inside the trip, has no colour or has no
// dot.
MonthGrid::DayLook MonthGrid::lookOf(const QDate &day) const
{
    DayLook look;
    const bool inside = m_rules.inTrip ? m_rules.inTrip(day) : true;
    const std::optional<QColor> color = m_rules.colorFor ? m_rules.colorFor(day) : std::nullopt;
    // Only this branch sets the fill; paintEvent() reads an invalid fill as an uncoloured day.
    if (color && color->isValid()) {
        look.fill = *color;
        look.fill.setAlphaF(inside ? kInsideOpacity : kOutsideOpacity);
        look.text = Qt::white;
    } else {
        look.text = QColor::fromRgba(inside ? theme::ink : theme::muted);
    }
    look.dot = m_rules.hasPlans && m_rules.hasPlans(day);
    return look;
}

QRect MonthGrid::cellRect(const QDate &day) const
{
    if (day.year() != m_month.year() || day.month() != m_month.month())
        return {};
    // The cast holds because the constructor stores a DayGrid in m_grid. The rectangle is in that
    // grid's coordinates, not the card's.
    return static_cast<DayGrid *>(m_grid)->cellRect(day.day());
}
